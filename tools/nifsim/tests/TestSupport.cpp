/*
 * Gives the tests a time limit, golden-text comparison, child processes and a ready-made world.
 * The watchdog's thread and its destructor meet over done_, guarded by m_. In Child, readLine
 * carries bytes beyond the current line over in buffer_, and wait sets reaped_ so that the
 * destructor does not signal a pid that has already been collected.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace nifsim::test {

Watchdog::Watchdog(std::chrono::seconds limit) {
  t_ = std::thread([this, limit] {
    std::unique_lock<std::mutex> lock(m_);
    // The predicate covers false wake-ups and also a test that finished before this thread began
    // to wait.
    if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
      std::fprintf(stderr, "watchdog: the test ran longer than %lld s\n", static_cast<long long>(limit.count()));
      // Ends the whole program, since a stuck test thread cannot be made to return from here.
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
  // The thread uses this object's members, so it must be finished before they go; destroying a
  // joinable std::thread would also terminate the program.
  t_.join();
}

void ExpectGolden(const std::string& name, const std::string& actual) {
  std::string path = std::string(NIFSIM_GOLDEN_DIR) + "/" + name + ".txt";
  std::ifstream in(path, std::ios::binary);
  std::ostringstream golden;
  if (in) golden << in.rdbuf();
  // A missing file fails even when the actual text is empty, because the stream itself is checked
  // too.
  if (in && golden.str() == actual) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/nifsim-golden";
  // The result is ignored, as the directory usually exists from an earlier mismatch.
  mkdir(dir.c_str(), 0755);
  std::string out = dir + "/" + name + ".txt";
  std::ofstream(out, std::ios::binary) << actual;
  ADD_FAILURE() << (in ? "transcript differs from " : "no golden file ") << path << "; actual written to " << out
                << "\n--- actual ---\n"
                << actual;
}

Child::Child(const std::vector<std::string>& argv, int stdinFd, int stdoutFd) {
  int pipefd[2] = {-1, -1};
  // If no pipe can be made, nothing is started: pid_ and out_ stay -1, wait returns -1 and
  // readLine returns an empty string.
  if (stdoutFd < 0 && pipe2(pipefd, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    int in = stdinFd >= 0 ? stdinFd : open("/dev/null", O_RDONLY);
    int out = stdoutFd >= 0 ? stdoutFd : pipefd[1];
    // The copies made by dup2 do not carry close-on-exec, so descriptors 0 to 2 survive execv
    // while originals opened with O_CLOEXEC disappear.
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output inherited
    // from the test program; the parent sees status 127.
    _exit(127);
  }
  // The parent must drop its write end, or reading would never reach end of file after the child
  // exits.
  if (pipefd[1] >= 0) close(pipefd[1]);
  out_ = pipefd[0];
}

Child::~Child() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGTERM);
    // A result of -1 with reaped_ still false means SIGTERM had no effect within 3 seconds.
    // SIGKILL cannot be ignored, so the blocking waitpid after it is expected to return.
    if (wait(3000) < 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (out_ >= 0) close(out_);
}

std::string Child::readLine(int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    // Complete lines are served from the buffer before any read. A blank line also comes back as
    // an empty string, and a last piece without a line end stays in buffer_.
    size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0 || out_ < 0) return "";
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return "";
    char buf[512];
    ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return "";
    buffer_.append(buf, static_cast<size_t>(n));
  }
}

int Child::wait(int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!reaped_ && pid_ > 0) {
    int st = 0;
    // Polls every 10 ms because waitpid has no timeout of its own. Once the child is reaped, later
    // calls skip the loop and return the saved status.
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      // Death by signal is reported the way shells do it: SIGTERM, signal 15, gives 143.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

// Tests depend on these exact names, counts and lines, so a change here can alter many expected
// dialogues. The entries differ on purpose: forums with and without the member ABC12345, read-only
// and marked rooms, and patios with different passwords.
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
  // Four opening lines here and three in FTSUZU both exceed the 2 given to paging, one by an even
  // and one by an odd remainder.
  for (const char* l : {"一行目", "二行目", "三行目", "四行目"}) paged.openingLine(l);
  Forum& tz = w.forum("FTSUZU", "続きのフォーラム").member("ABC12345").menuAtEntry(false);
  tz.paging(PagerStyle::Tsuzuki, 2, true);
  for (const char* l : {"その一", "その二", "その三"}) tz.openingLine(l);

  w.patio("ABC12345", "own").room(1, "身内の部屋").counts(10, 1);
  Patio& other = w.patio("XYZ00001", "ppw").openingLine("XYZ00001 のパティオです。");
  other.room(1, "会議室").setMode('P').counts(3, 0);
  // AGR00001 owns a patio although no user of that name is added above.
  w.patio("AGR00001", "apw").needsAgreement().room(1, "談話室");

  w.homeParty("ABC12345", "").openingLine("わたしのホームパーティです。");
  w.homeParty("XYZ00001", "hpw").openingLine("XYZ00001 のホームパーティです。");

  w.clipCategory(1, "経済");
  w.clipCategory(2, "スポーツ").askDelete = true;

  ForumListCategory& pcs = w.forumList.category("パソコン");
  pcs.entry("パソコン通信フォーラム", "FPCUG", {"パソコン通信の話題全般。", "初心者歓迎。", "例会あり。"});
  pcs.entry("静かなフォーラム", "FQUIET", {"静かに語る場所です。"});
  // A category without entries, next to one whose first entry has as many description lines as
  // pageLines.
  w.forumList.category("空の分野");
  w.forumList.pageLines = 3;
  return w;
}

}  // namespace nifsim::test
