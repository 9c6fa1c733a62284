#include "TestSupport.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace nifsim::test {

Watchdog::Watchdog(std::chrono::seconds limit) {
  t_ = std::thread([this, limit] {
    std::unique_lock<std::mutex> lock(m_);
    if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
      std::fprintf(stderr, "watchdog: the test ran longer than %lld s\n", static_cast<long long>(limit.count()));
      std::abort();
    }
  });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(m_);
    done_ = true;
  }
  cv_.notify_all();
  t_.join();
}

TranscriptOnFailure::~TranscriptOnFailure() {
  if (::testing::Test::HasFailure()) std::cerr << "host transcript:\n" << sim_.transcript().dump();
}

void ExpectGolden(const std::string& name, const std::string& actual) {
  std::string path = std::string(NIFSIM_GOLDEN_DIR) + "/" + name + ".txt";
  std::ifstream in(path, std::ios::binary);
  std::ostringstream golden;
  if (in) golden << in.rdbuf();
  if (in && golden.str() == actual) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/nifsim-golden";
  mkdir(dir.c_str(), 0755);
  std::string out = dir + "/" + name + ".txt";
  std::ofstream(out, std::ios::binary) << actual;
  ADD_FAILURE() << (in ? "transcript differs from " : "no golden file ") << path << "; actual written to " << out
                << "\n--- actual ---\n"
                << actual;
}

World BaseWorld() {
  World w;
  w.clock = DateTime{1997, 5, 1, 21, 0, 0};
  w.user("ABC12345", "pw-1").setHandle("テスト太郎").loggedOutAt({1997, 4, 30, 22, 15, 7});
  w.user("XYZ00001", "pw-x").setHandle("パティオ主");

  Forum& pc = w.forum("FPCUG", "パソコン通信フォーラム");
  pc.member("ABC12345", "テスト太郎").openingLine("パソコン通信フォーラムへようこそ。");
  pc.room(1, "雑談の部屋").counts(120, 3);
  pc.room(2, "お知らせ").setReadOnly().setMode('P').counts(12, 0);
  pc.room(12, "十二番会議室").counts(5, 1);
  pc.library(1, "通信ソフト").counts(42, 2);
  pc.library(2, "画像").counts(7, 0).setMark('*');

  w.forum("FQUIET", "静かなフォーラム").member("ABC12345").menuAtEntry(false).openingLine("本日の連絡はありません。");
  w.forum("FNEW", "新しいフォーラム").guestLine("ゲストの方へ: 入会すると全部屋が読めます。");
  w.forum("NEWSHORT", "改名したフォーラム").oldShort("OLDSHORT").member("ABC12345").menuAtEntry(false);
  Forum& paged = w.forum("FPAGE", "長いフォーラム").member("ABC12345").menuAtEntry(false);
  paged.paging(PagerStyle::More, 2, true);
  for (const char* l : {"一行目", "二行目", "三行目", "四行目"}) paged.openingLine(l);
  Forum& tz = w.forum("FTSUZU", "続きのフォーラム").member("ABC12345").menuAtEntry(false);
  tz.paging(PagerStyle::Tsuzuki, 2, true);
  for (const char* l : {"その一", "その二", "その三"}) tz.openingLine(l);

  w.patio("ABC12345", "own").room(1, "身内の部屋").counts(10, 1);
  Patio& other = w.patio("XYZ00001", "ppw").openingLine("XYZ00001 のパティオです。");
  other.room(1, "会議室").setMode('P').counts(3, 0);
  w.patio("AGR00001", "apw").needsAgreement().room(1, "談話室");

  w.homeParty("ABC12345", "").openingLine("わたしのホームパーティです。");
  w.homeParty("XYZ00001", "hpw").openingLine("XYZ00001 のホームパーティです。");

  w.clipCategory(1, "経済");
  w.clipCategory(2, "スポーツ").askDelete = true;

  ForumListCategory& pcs = w.forumList.category("パソコン");
  pcs.entry("パソコン通信フォーラム", "FPCUG", {"パソコン通信の話題全般。", "初心者歓迎。", "例会あり。"});
  pcs.entry("静かなフォーラム", "FQUIET", {"静かに語る場所です。"});
  w.forumList.category("空の分野");
  w.forumList.pageLines = 3;
  return w;
}

}  // namespace nifsim::test
