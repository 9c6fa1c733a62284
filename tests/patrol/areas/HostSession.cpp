/*
 * Runs a patrol session against a simulated host and collects what both sides saw. The constructor
 * starts the simulator first, because the line settings need its pty path or telnet port, and then
 * fills in the access point and the log-in fields. A test adds places by name, which records their
 * tree indexes, and hands a body to Run, which logs in on the session thread, marks the host's
 * command list and calls the body. Commands and events can be read back afterwards, and the
 * destructor stops the line's reader before the simulator.
 */
#include "HostSession.h"

#include <gtest/gtest.h>

#include <atomic>

#include "patrol/PatrolSession.h"
#include "platform/Cp932.h"
#include "platform/Settings.h"
#include "store/Item.h"
#include "store/ItemRecord.h"

namespace linetest {

// Copies the text and the place's title instead of keeping the view or the pointer, so a record
// stays valid after the caller's buffer or the item is gone. A null place is recorded with an
// empty title.
void RecordingNavigatorDocument::StoreOpeningText(std::string_view text, CItem* place, int skipHead, int skipTail) {
  std::lock_guard<std::mutex> lock(mutex_);
  openings_.push_back({std::string(text), place ? place->m_szTitle : "", skipHead, skipTail});
}

// The password is recorded even when saveResult is false, so a test can make the save fail and
// still see what was offered.
bool RecordingNavigatorDocument::OnServicePasswordChanged(const std::string& password) {
  std::lock_guard<std::mutex> lock(mutex_);
  passwords_.push_back(password);
  return saveResult;
}

// Returns a copy made under the lock, so the caller can walk it while another thread goes on
// recording.
std::vector<StoredOpening> RecordingNavigatorDocument::Openings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return openings_;
}

std::vector<std::string> RecordingNavigatorDocument::Passwords() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return passwords_;
}

std::string Utf8(const std::string& sjis) { return qv::Cp932ToUtf8(sjis); }

// Returned by value, so a test can alter its own world before handing it to HostSession. Each
// named reference is finished with before the next forum or patio is added, so nothing here
// depends on earlier entries staying where they are in memory.
nifsim::World StandardWorld() {
  nifsim::World w;
  w.user(kUserId, kPassword).setHandle("テスト太郎");
  w.user("XYZ00001", "other-1");
  w.user("QRS00002", "other-2");
  nifsim::Forum& pc = w.forum("FPCUG", "パソコン通信フォーラム").member(kUserId, "テスト太郎");
  pc.openingLine("ようこそパソコン通信フォーラムへ");
  pc.room(1, "雑談");
  pc.room(2, "質問").setMode('P');
  pc.room(3, "お知らせ").setReadOnly();
  pc.library(1, "ソフト");
  pc.library(2, "データ");
  w.forum("FQUIET", "静かなフォーラム").member(kUserId).menuAtEntry(false).room(1, "雑談");
  w.forum("FGUEST", "ゲストのフォーラム").guestLine("ゲストの案内").room(1, "雑談");
  w.forum("FNEW", "改名フォーラム").member(kUserId).oldShort("FOLD").room(1, "雑談");
  nifsim::Forum& paged = w.forum("FPAGE", "長いフォーラム").member(kUserId);
  for (int i = 0; i < 7; ++i) paged.openingLine("案内の行");
  paged.paging(nifsim::PagerStyle::More, 2, true);
  nifsim::Forum& tsu = w.forum("FTSU", "続きのフォーラム").member(kUserId);
  for (int i = 0; i < 5; ++i) tsu.openingLine("案内の行");
  tsu.paging(nifsim::PagerStyle::Tsuzuki, 2, true);
  w.forum("FNOLIB", "ライブラリのないフォーラム").member(kUserId).room(1, "雑談");

  nifsim::Patio& own = w.patio(kUserId, "").openingLine("自分のパティオ");
  own.room(1, "部屋一");
  own.room(2, "部屋二");
  w.patio("XYZ00001", "ppw-1").openingLine("よそのパティオ").room(1, "部屋一");
  w.patio("QRS00002", "ppw-2").needsAgreement().openingLine("同意のパティオ").room(1, "部屋一");
  w.homeParty(kUserId, "").openingLine("自分のホームパーティ");
  w.homeParty("XYZ00001", "hpw-1").openingLine("よそのホームパーティ");
  w.weeklyNotice("お知らせ一");
  w.clipCategory(1, "経済").askDelete = true;
  w.clipCategory(2, "政治");
  return w;
}

namespace {

nifsim::SimOptions Options(Front front) {
  nifsim::SimOptions o;
  o.telnet = front == Front::Telnet;
  // One pty line is asked for with either front, since the constructor reads ptyPath(0) in both
  // cases.
  o.ptyLines = 1;
  o.bound = std::chrono::seconds(60);
  return o;
}

}  // namespace

HostSession::HostSession(nifsim::World world, int settleMs, int timeoutMs, Front front) {
  sim = std::make_unique<nifsim::Sim>(std::move(world), Options(front));
  qv::Settings::App().WriteString("Settings", "ComDevice1", sim->ptyPath(0));
  CAccessPoint ap;
  ap.m_nLine = ACCESS_LINE_SERIAL;
  ap.m_nPort = 1;
  ap.m_nBaudRate = 38400;
  ap.m_nCdAlwaysOn = 1;
  ap.m_nRoute = 5;
  ap.m_strPhoneNumber = "0312345678";
  ap.m_strAPName = "pty";
  // Telnet overrides the line type and the name set above and adds the address; the serial values
  // stay in place. The port is asked of the running simulator, not fixed here.
  if (front == Front::Telnet) {
    ap.m_nLine = ACCESS_LINE_TELNET;
    ap.m_strTelnetName = "127.0.0.1";
    ap.m_strTelnetPort = std::to_string(sim->telnetPort());
    ap.m_strAPName = "telnet";
  }
  h.line().SetAccessPoint(ap);
  h.doc.settings.idleTimeMs = settleMs;
  h.doc.settings.timeoutMs = timeoutMs;
  h.doc.dataFolder = dir.path() + "/";
  h.line().LoadSettings();
  h.context().settleTime = settleMs;
  CPatrolContext::CopyField(h.context().userId, sizeof h.context().userId, kUserId);
  CPatrolContext::CopyField(h.context().password, sizeof h.context().password, kPassword);
  h.context().timeDivisor = 20;
  // The empty name stands for the root at index 0. Without this entry, a Place with parent ""
  // would fail the test in Index.
  names_[""] = 0;
}

HostSession::~HostSession() {
  // The reader goes first so that it is not still working on a line whose other end has been shut
  // down.
  h.line().StopReader();
  sim->stop();
}

// With a forum at index 5, the four sub-places are entered as 6 to 9. This holds only while
// AddForum creates them directly after the forum and in this order. Reusing a name redirects it to
// the newer forum.
int HostSession::Forum(const std::string& name, const char* shortName, const char* title) {
  const int index = h.doc.tree.AddForum(0, shortName, qvtest::Sjis(title).c_str());
  names_[name] = index;
  // The sub-places in the order AddForum makes them.
  names_[name + "/notices"] = index + 1;
  names_[name + "/board"] = index + 2;
  names_[name + "/mes"] = index + 3;
  names_[name + "/lib"] = index + 4;
  return index;
}

int HostSession::Place(const std::string& name, const std::string& parent, int kind, int number, const char* id,
                       const char* title, const char* password) {
  // An unknown parent is reported by Index as a test failure, and the place then lands under the
  // root because Index returns 0.
  const int index = h.doc.tree.AddItem(Index(parent), number, 0, id, qvtest::Sjis(title).c_str(), kind, 0, FILETIME{},
                                       password, "", 0, 0);
  names_[name] = index;
  return index;
}

int HostSession::Index(const std::string& name) const {
  auto it = names_.find(name);
  if (it == names_.end()) {
    ADD_FAILURE() << "no place " << name;
    return 0;
  }
  return it->second;
}

CItem* HostSession::Item(const std::string& name) { return h.doc.tree.GetAt(Index(name)); }

CItemRecord HostSession::Record(const std::string& name, const char* handle) {
  CItemRecord record;
  record.m_nIndex = Index(name);
  record.m_pItem = Item(name);
  CPatrolContext::CopyField(record.m_szText, sizeof record.m_szText, qvtest::Sjis(handle).c_str());
  return record;
}

bool HostSession::Run(const std::function<void(CPatrolSession&)>& body, int ms) {
  std::atomic<bool> loggedIn{false};
  // A timeout of zero or less becomes 3000 ms. Both values are read here, before the session
  // starts, and captured by copy, so changes a test made after construction still take effect.
  const int timeout = h.doc.settings.timeoutMs > 0 ? static_cast<int>(h.doc.settings.timeoutMs) : 3000;
  const int settle = h.context().settleTime.load();
  h.StartSession([&, timeout, settle](CPatrolSession& s) {
    s.GetContext()->timeout = timeout;
    s.GetContext()->settleTime = settle;
    // Returning early leaves loggedIn false, which makes Run report the failed log-in and return
    // false without calling the body.
    if (s.Connect() != PATROL_DONE || s.Login() != PATROL_DONE) return;
    // The banner and the terminal options, as the patrol driver has them.
    const std::string top = qvtest::Sjis("\n＞");
    s.WaitFor(qvtest::Sjis("＞"), TRUE);
    for (const char* option : {"SET FF OFF\r", "SET MEN OFF\r", "SET PAG OFF\r", "SET DLM ON\r"}) {
      s.SendCommand(option, FALSE);
      s.WaitFor(top);
    }
    // The results of the waits above are not looked at one by one; this check stops the body from
    // running on a session that has already failed.
    if (s.GetResult() != 0) return;
    loggedIn = true;
    // Marking here keeps the log-in and the four SET commands out of CommandsSinceMark.
    Mark();
    body(s);
  });
  const bool ended = h.JoinSession(ms);
  EXPECT_TRUE(loggedIn.load()) << "the log-in did not reach the top menu";
  return ended && loggedIn.load();
}

std::vector<std::string> HostSession::CommandsSinceMark() const {
  std::vector<std::string> all = sim->commandLines();
  // The mark is clamped to the list's size, so a mark past the end gives an empty list instead of
  // an invalid range.
  return std::vector<std::string>(all.begin() + static_cast<long>(std::min(mark_, all.size())), all.end());
}

std::vector<UINT> HostSession::Events() const { return h.doc.EventIds(); }

std::vector<std::pair<UINT, std::string>> HostSession::EventTexts() const {
  std::vector<std::pair<UINT, std::string>> out;
  for (const Event& e : h.doc.events) out.emplace_back(e.id, Utf8(e.argument));
  return out;
}

}  // namespace linetest
