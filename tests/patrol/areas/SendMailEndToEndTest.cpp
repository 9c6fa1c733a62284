// Whole patrols that send the reserved mail to the simulated host, over a
// pseudo-terminal and over loopback Telnet: text mails, forwards, a long
// mail, an absence notice and a binary mail over B Plus; the faults that
// must leave a mail reserved; the sent-mail log read into the send-log place
// and unread mail cancelled. Checked against the host's transcript and sent
// box and the lists read back from disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "PatrolHarness.h"
#include "line/NifLine.h"
#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"
#include "patrol/PatrolContext.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "store/ComposedDocument.h"
#include "store/Dates.h"
#include "store/ItemArray.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using patroltest::PatrolHarness;
using qvtest::Sjis;
using Lines = std::vector<std::string>;

// Also the name of the user's folder under the data folder, from which CompositionPath builds its
// paths.
constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";
// Positions in the place tree, passed to the document's list calls. Start checks the one for the
// send log before a test relies on it.
constexpr int kReceived = 2;
constexpr int kOutgoing = 3;
constexpr int kSendLog = 13;  // the send-log place of a new user's tree
constexpr UINT IDS_DESTINATION_MALFORMED = 1050;
constexpr UINT IDS_CANCEL_AMBIGUOUS = 1096;
constexpr UINT IDS_CANCEL_FAILED = 1097;
constexpr UINT IDS_UNEXPECTED_PROMPT = 1101;
// Besides being compared with events, this number is loaded as a text by DestinationsLeftEvents,
// which needs a "%1" in it.
constexpr UINT IDS_DESTINATIONS_LEFT = 1102;
constexpr UINT IDS_MAIL_NOT_SENT = 64710;

// Chooses both the kind of line the simulator offers, in Start, and the way the patrol connects to
// it, in Run; the two must agree.
enum class Front { pty, telnet };

// A composition whose rows are its file's lines.
class FileComposition : public ComposedDocument {
 public:
  // Splits at CR LF. "a\r\nb" gives "a", then the rest "b" although no line end follows; a final
  // CR LF adds no empty row, and an empty file gives none. Rows are appended, so a second call on
  // the same object would add to the first.
  void OpenFromFile(const std::string& path) override {
    const std::string text = qvtest::ReadFileBytes(path);
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      rows.push_back(text.substr(at, end - at));
      at = end + 2;
    }
  }
  int GetRowCount() const override { return static_cast<int>(rows.size()); }
  std::vector<std::string> GetRowSnapshot() const override { return rows; }
  bool IsEmpty() const override { return rows.empty(); }
  std::vector<std::string> rows;
};

// As 13 is odd, i * 13 modulo 256 runs through all 256 byte values before it repeats, so the
// upload contains every control byte and every byte with the high bit set, and a transfer that
// alters one of them shows in the comparison.
std::string UploadBytes() {
  std::string bytes;
  for (int i = 0; i < 2500; ++i) bytes += static_cast<char>((i * 13) & 0xff);
  return bytes;
}

// Counts from 1, so Numbered(271) ends with "row 271" and has exactly 271 rows.
Lines Numbered(int n) {
  Lines rows;
  for (int i = 1; i <= n; ++i) rows.push_back("row " + std::to_string(i));
  return rows;
}

// A list read back from disk into an object of its own, apart from the one the document works
// with.
struct Stored {
  std::unique_ptr<CItemArray> list = std::make_unique<CItemArray>();
  // Starts at 1, as the indexes handed out for new entries are expected to be above 0. Of several
  // entries with one title the first is returned, and -1 means none.
  int Find(const std::string& title) const {
    for (int i = 1; i < list->GetCount(); ++i)
      if (list->GetTitle(i) == title) return i;
    return -1;
  }
  std::string Body(int i) const {
    std::string text;
    list->GetBodyText(&text, i);
    return text;
  }
};

class SendBase : public ::testing::Test {
 protected:
  // World settings must be made before the move into the simulator, and a test calls this before
  // it adds mails or runs a patrol. The fixed clock keeps the host's date the same on every run.
  void Start(nifsim::World world) {
    world.clock = nifsim::DateTime{2026, 12, 27, 5, 6, 7};
    world.network.route = 5;
    // Exactly one way in is opened: Telnet, or a single pseudo-terminal line.
    nifsim::SimOptions options;
    options.telnet = front == Front::telnet;
    options.ptyLines = front == Front::pty ? 1 : 0;
    options.bound = nifsim::Millis(60000);
    sim = std::make_unique<nifsim::Sim>(std::move(world), options);
    dump = std::make_unique<nifsim::TranscriptOnFailure>(*sim);
    h.frame->Line().Context().timeDivisor = 20;
    // Makes the document read compositions through FileComposition, which understands the CR LF
    // files that Compose writes.
    h.doc->SetComposedDocumentFactory([] { return std::make_unique<FileComposition>(); });
    // Guards the fixed index kSendLog against a change in the default tree. A failure here returns
    // from Start alone; the test body goes on, already marked as failed.
    ASSERT_EQ(h.Tree().GetKind(kSendLog), KIND_MAIL_SEND_LOG);
  }
  // Connects anew on each call, so a test can run several patrols against the same simulated host
  // and compare what each one added.
  int Run() {
    if (front == Front::pty) h.UseRealLine(sim->ptyPath(0), 5);
    else h.UseTelnet("127.0.0.1", sim->telnetPort());
    return h.Run(true, 45000);
  }
  // The composition file of an outgoing entry.
  std::string CompositionPath(int number) const {
    // Built from the entry's number, not its index in the list: number 7 gives "~C000007.MSG".
    char name[32];
    std::snprintf(name, sizeof name, "~C%06d.MSG", number);
    return h.dataFolder + "/" + kUser + "/" + name;
  }
  // Fills in both halves of an outgoing text mail, the list entry and the composition file, with a
  // line count that matches the rows. Saving and releasing the list is left to the caller.
  void Compose(CItemArray* list, int index, const std::string& to, const std::string& title, const Lines& rows,
               const std::string& name = "") {
    list->SetUserID(index, to);
    list->SetTitle(index, title.c_str());
    list->SetName(index, name.c_str());
    list->SetLineCount(index, static_cast<int>(rows.size()));
    list->SetReservation(index, ENTRY_RSV_MAIL);
    std::string text;
    // Each row gets its CR LF, the last one too, which is the form OpenFromFile splits without
    // adding an empty row.
    for (const std::string& r : rows) text += r + "\r\n";
    // The temporary stream is destroyed at the end of this statement, so the file is closed and
    // complete before a patrol opens it.
    std::ofstream(CompositionPath(list->GetNumber(index)), std::ios::binary) << text;
  }
  // The document reserves the entry first, which gives it an index and a number; only then can
  // Compose fill it in and name the file. The list is saved before it is released, and the index
  // is returned for the checks after the patrol.
  int NewMail(const std::string& to, const std::string& title, const Lines& rows, const std::string& name = "") {
    CNifDoc::NewMailRequest r;
    r.destinations = to;
    r.title = title;
    r.treeIndex = kOutgoing;
    const int index = h.doc->ReserveNewMail(r);
    EXPECT_GT(index, 0);
    CItemArray* list = h.doc->OpenPlaceListAt(kOutgoing);
    Compose(list, index, to, title, rows, name);
    h.doc->SavePlaceList(list);
    h.doc->ReleasePlaceList(list);
    return index;
  }
  // Follows the same steps as NewMail, but points the entry at an existing file by its path and
  // writes no composition.
  int BinaryMail(const std::string& to, const std::string& title, const std::string& path) {
    CNifDoc::NewMailRequest r;
    r.binary = TRUE;
    r.destinations = to;
    r.title = title;
    r.treeIndex = kOutgoing;
    const int index = h.doc->ReserveNewMail(r);
    EXPECT_GT(index, 0);
    CItemArray* list = h.doc->OpenPlaceListAt(kOutgoing);
    EXPECT_EQ(list->GetKind(index), KIND_BINARY_MAIL_TO_SEND);
    list->SetUserID(index, to);
    list->SetTitle(index, title.c_str());
    list->SetName(index, "");
    list->SetFilePath(index, path);
    // Of the three content bits named in the last argument, binary is the one that is set.
    list->SetFlagBits(index, CONTENT_BINARY, CONTENT_BINARY | CONTENT_NAPLPS | CONTENT_JPEG);
    list->SetReservation(index, ENTRY_RSV_MAIL);
    h.doc->SavePlaceList(list);
    h.doc->ReleasePlaceList(list);
    return index;
  }
  // A received mail, with a stored body when it is gone from the host.
  int Received(const char* key, const char* title, bool gone, const Lines& body = {}) {
    CItemArray* list = h.doc->OpenOrCreatePlaceListAt(kReceived);
    CItem item;
    item.m_nKind = KIND_RECEIVED_MAIL;
    // A mail gone from the host is stored without a key, so the key argument has no effect then.
    // With no key to name, a forward of it cannot use the host's own forward command and has to
    // carry the stored body.
    std::snprintf(item.m_szKey, sizeof item.m_szKey, "%s", gone ? "" : key);
    item.SetTitle(title);
    item.m_dwFlags = gone ? ITEM_GONE : 0;
    CItemRecord rec;
    rec.m_nIndex = 0;
    rec.m_pItem = &item;
    // Names the four fields filled in above, the ones AppendItem is to take from the item.
    rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_KEY | ITEM_FIELD_TITLE | ITEM_FIELD_FLAGS;
    const int index = list->AppendItem(&rec);
    if (!body.empty()) {
      EXPECT_EQ(list->OpenDataFile(), 0);
      // The position has to be taken before the write, because it marks where the body begins; the
      // write then returns its size. Offset, size and line count go into the entry together so
      // that the body can be found again.
      const int offset = list->GetDataPosition();
      const int size = list->WriteDataLines(body);
      list->CloseDataFile();
      list->SetBodyOffset(index, offset);
      list->GetAt(index)->m_nSize = size;
      list->SetLineCount(index, static_cast<int>(body.size()));
    }
    h.doc->SavePlaceList(list);
    h.doc->ReleasePlaceList(list);
    return index;
  }
  // Reserves the forward from an entry of the received list and keeps the title the document gave
  // it, passing that title back through Compose. The rows are the note written above the forwarded
  // mail.
  int Forward(int receivedIndex, const std::string& to, const Lines& rows, bool keepSubject) {
    const int index = h.doc->ReserveForwardMail(kReceived, receivedIndex);
    EXPECT_GT(index, 0);
    CItemArray* list = h.doc->OpenPlaceListAt(kOutgoing);
    Compose(list, index, to, list->GetTitle(index), rows);
    // Written in both cases, on or off, so the entry does not depend on how the reservation left
    // this bit.
    list->SetFlagBits(index, keepSubject ? 0x10 : 0, 0x10);
    h.doc->SavePlaceList(list);
    h.doc->ReleasePlaceList(list);
    return index;
  }
  // Saves the document's list, then loads the file into a separate object, so the checks see what
  // survives on disk. The path is fetched while the list is still held, and the pointer is not
  // used after the release.
  Stored Load(int treeIndex) {
    CItemArray* list = h.doc->OpenPlaceListAt(treeIndex);
    const std::string path = list->GetIndexPath();
    h.doc->SavePlaceList(list);
    h.doc->ReleasePlaceList(list);
    Stored s;
    EXPECT_EQ(s.list->Load(path, nullptr), 1) << path;
    return s;
  }
  // The host's command lines from the first "MAIL" on, up to the mail list or "BYE".
  Lines MailLines(size_t from = 0) const {
    // Passing the number of commands seen so far as from selects the next patrol. When no "MAIL"
    // follows, first is the end and the result is empty.
    const Lines all = sim->commandLines();
    auto first = std::find(all.begin() + static_cast<long>(from), all.end(), "MAIL");
    return Lines(first, std::find_if(first, all.end(), [](const std::string& l) { return l == "BYE" || l == "LIS"; }));
  }
  // Event 1102 matched by its text after the destination.
  int DestinationsLeftEvents() const {
    // The destination replaces "%1" and varies, so only the fixed text behind it is compared with
    // the end of each event. The size test comes first, since the subtraction would wrap around
    // for an event shorter than that text.
    const std::string text = qv::LoadString(IDS_DESTINATIONS_LEFT);
    const std::string tail = text.substr(text.find("%1") + 2);
    int n = 0;
    for (const std::string& e : h.EventTexts())
      n += e.size() >= tail.size() && e.compare(e.size() - tail.size(), tail.size(), tail) == 0;
    return n;
  }
  // Returns a copy, so a box taken before a later patrol does not change with it.
  std::vector<nifsim::SentMail> SentBox() { return sim->world()->findUser(kUser)->sentBox; }

  PatrolHarness h;
  std::unique_ptr<nifsim::Sim> sim;
  // Declared after sim and therefore destroyed before it, which matters because it is built on the
  // simulator object.
  std::unique_ptr<nifsim::TranscriptOnFailure> dump;
  Front front = Front::pty;
};

class SendPatrol : public SendBase, public ::testing::WithParamInterface<Front> {
 protected:
  // Set in the constructor, so the front is known before the test body calls Start.
  SendPatrol() { front = GetParam(); }
};

// One mail under the key LIST0001, which a forward can name, and one correspondent, XYZ00001, with
// a two-line absence notice. Tests that are not about the notice clear it before they start.
nifsim::World SendWorld() {
  nifsim::World w;
  nifsim::User& u = w.user(kUser, kPassword);
  u.mail("x", "Listed mail", false).lastMail().setKey("LIST0001").fromId("XYZ00001");
  u.absenceNotices["XYZ00001"] = {Sjis("12/31まで旅行中です"), "Back in January"};
  return w;
}

TEST_P(SendPatrol, TextForwardLongAndBinaryMailGoOutAndAreKept) {
  qvtest::Watchdog watchdog("send mail", std::chrono::seconds(90));
  Start(SendWorld());
  // Two sources for forwards: one still on the host under its key, the other present only as a
  // stored body.
  const int listed = Received("LIST0001", "Listed mail", false);
  const int gone = Received("GONE0001", "Gone mail", true, {"old one", "old two"});
  const std::string upload = h.dir.path() + "/data.bin";
  std::ofstream(upload, std::ios::binary) << UploadBytes();

  const int text = NewMail("ABC01234,XYZ00001,taro@example.jp", "Hello", {"line one", "line two"}, "Taro");
  const int fwd = Forward(listed, "ABC01234", {"fwd note"}, true);
  const int fwdGone = Forward(gone, "ABC01234", {"see below"}, false);
  // One row past the 270 that still go out without the long-mail command, so "MEXP" is expected
  // before this mail's "COM".
  const int longMail = NewMail("ABC01234", "Long", Numbered(271));
  const int binary = BinaryMail("ABC01234", "Binary", upload);
  std::string goneTitle;
  {
    // The title of a forward is made by the document, so it is read here, before the patrol, and
    // used in the expected "SUB:" line.
    CItemArray* list = h.doc->OpenPlaceListAt(kOutgoing);
    goneTitle = list->GetTitle(fwdGone);
    h.doc->ReleasePlaceList(list);
  }
  ASSERT_EQ(Run(), PATROL_DONE);

  // The mails go out in the order they were reserved. An empty line follows the last destination
  // and "1" closes each mail. The listed mail is forwarded by key with just the note, while the
  // gone one is composed anew, its stored lines following the note.
  Lines expected = {"MAIL",
                    "COM",
                    "SUB:Hello",
                    "FROM:Taro",
                    "line one",
                    "line two",
                    "/POST",
                    "ABC01234",
                    "XYZ00001",
                    "INET:taro@example.jp",
                    "",
                    "1",
                    "FOR LIST0001",
                    "fwd note",
                    "/POST",
                    "ABC01234",
                    "",
                    "",
                    "1",
                    "COM",
                    "SUB:" + goneTitle,
                    "see below",
                    "old one",
                    "old two",
                    "/POST",
                    "ABC01234",
                    "",
                    "1",
                    "MEXP",
                    "COM",
                    "SUB:Long"};
  for (const std::string& r : Numbered(271)) expected.push_back(r);
  for (const char* l :
       {"/POST", "ABC01234", "", "1", "UPL TYPE:BIN PROT:BPL", "data.bin", "ABC01234", "", "Binary", "1"})
    expected.push_back(l);
  EXPECT_EQ(MailLines(), expected);

  // The host's sent box: one mail per recipient, the file's bytes for the binary one.
  const std::vector<nifsim::SentMail> box = SentBox();
  // Three copies of the text mail at 0 to 2, then one each for the listed forward at 3, the gone
  // forward at 4, the long mail at 5 and the binary one at 6.
  ASSERT_EQ(box.size(), 7u);
  EXPECT_EQ(box[0].to, "ABC01234");
  EXPECT_EQ(box[2].to, "INET:taro@example.jp");
  EXPECT_EQ(box[0].lines, (Lines{"line one", "line two"}));
  EXPECT_EQ(box[3].forwardOf, "LIST0001");
  EXPECT_EQ(box[4].lines, (Lines{"see below", "old one", "old two"}));
  EXPECT_EQ(box[6].fileName, "data.bin");
  EXPECT_EQ(box[6].content, UploadBytes());

  Stored out = Load(kOutgoing);
  struct Want {
    int index;
    int kind;
    int lines;
  };
  // The line counts show what was stored: 1 for the forward by key, which holds the note alone,
  // and 3 for the gone mail, its note plus the two old lines. That one also ends as an ordinary
  // sent mail, not as a forwarded one.
  for (const Want& w : {Want{text, KIND_SENT_MAIL, 2}, Want{fwd, KIND_FORWARDED_MAIL, 1},
                        Want{fwdGone, KIND_SENT_MAIL, 3}, Want{longMail, KIND_SENT_MAIL, 271}}) {
    SCOPED_TRACE(w.index);
    EXPECT_EQ(out.list->GetKind(w.index), w.kind);
    EXPECT_EQ(out.list->GetReservation(w.index), ENTRY_RSV_NO_STATE);
    EXPECT_TRUE(out.list->GetFlags(w.index) & ITEM_READ);
    EXPECT_EQ(out.list->GetLineCount(w.index), w.lines);
    EXPECT_TRUE(IsFileTimeSet(out.list->GetTime(w.index)));
    // The composition is deleted once the mail is sent; from then on the text lives in the list's
    // own body, checked below.
    EXPECT_FALSE(qv::File::Exists(CompositionPath(out.list->GetNumber(w.index))));
  }
  EXPECT_EQ(out.Body(text), "line one\r\nline two\r\n");
  EXPECT_EQ(out.Body(fwdGone), "see below\r\nold one\r\nold two\r\n");
  EXPECT_EQ(out.list->GetKind(binary), KIND_SENT_BINARY_MAIL);
  EXPECT_EQ(out.list->GetReservation(binary), ENTRY_RSV_NO_STATE);

  // The absence notice: a child of the text mail with the host's text.
  const int notice = out.list->GetFirstChild(text);
  ASSERT_GT(notice, 0);
  EXPECT_EQ(out.list->GetKind(notice), KIND_ABSENCE_NOTICE);
  EXPECT_EQ(out.list->GetTitle(notice), Sjis("不在通知"));
  const std::string noticeText = out.Body(notice);
  // rfind with position 0 tests for a prefix: the stored text must open with the ID of the absent
  // recipient.
  EXPECT_EQ(noticeText.rfind("XYZ00001" + Sjis("不在通知："), 0), 0u) << noticeText;
  EXPECT_NE(noticeText.find("Back in January\r\n"), std::string::npos) << noticeText;
  EXPECT_EQ(out.list->GetLineCount(notice), 3);

  // A second patrol sends nothing.
  const size_t before = sim->commandLines().size();
  ASSERT_EQ(Run(), PATROL_DONE);
  const Lines again = sim->commandLines();
  EXPECT_EQ(std::count(again.begin() + static_cast<long>(before), again.end(), "COM"), 0);
  EXPECT_EQ(SentBox().size(), 7u);
}

TEST_P(SendPatrol, DestinationsTheHostDidNotAskForGoByAnotherRound) {
  qvtest::Watchdog watchdog("edit rounds", std::chrono::seconds(60));
  nifsim::World w = SendWorld();
  // The host takes a single destination when the mail is posted, so of the three one goes with the
  // post and each of the other two needs its own "EDI" round. No empty line ends the list here, as
  // the host never asks for a second destination.
  w.findUser(kUser)->mailDestinationLimit = 1;
  w.findUser(kUser)->absenceNotices.clear();
  Start(std::move(w));
  const int text = NewMail("ABC01234,XYZ00002,taro@example.jp", "Rounds", {"body"});
  ASSERT_EQ(Run(), PATROL_DONE);
  const Lines expected = {"MAIL", "COM", "SUB:Rounds", "body", "/POST", "ABC01234", "1",
                          "EDI",  "2",   "XYZ00002",   "1",    "EDI",   "2",        "INET:taro@example.jp",
                          "1"};
  EXPECT_EQ(MailLines(), expected);
  EXPECT_EQ(SentBox().size(), 3u);
  EXPECT_EQ(DestinationsLeftEvents(), 0);
  EXPECT_EQ(Load(kOutgoing).list->GetKind(text), KIND_SENT_MAIL);
}

TEST_P(SendPatrol, ADestinationListSpoiledAfterTheCheckIsNotSent) {
  qvtest::Watchdog watchdog("spoiled destinations", std::chrono::seconds(60));
  Start(SendWorld());
  const int text = NewMail("ABC01234", "Hello", {"line one"});
  if (front == Front::pty) h.UseRealLine(sim->ptyPath(0), 5);
  else h.UseTelnet("127.0.0.1", sim->telnetPort());
  // The list changes between the check before the patrol and the sending.
  const auto send = h.steps.SendReservedMail;
  h.steps.SendReservedMail = [&](CPatrolSession& s, CItemRecord* r) {
    CItemArray* list = h.doc->OpenPlaceListAt(kOutgoing);
    // The literal is split because a hex escape takes every hex digit that follows: unsplit,
    // \x010123 would be read as one character. The result has eight characters, the length of a
    // proper ID, so the control character alone makes it malformed.
    list->SetUserID(text,
                    "ABC\x01"
                    "0123");
    h.doc->ReleasePlaceList(list);
    return send(s, r);
  };
  ASSERT_EQ(h.Run(true, 45000), PATROL_DONE);
  // The refusal is reported and the patrol still ends normally. No composing was begun, and the
  // entry remains a mail to send with its reservation.
  EXPECT_TRUE(h.HasEvent(IDS_DESTINATION_MALFORMED));
  const Lines lines = sim->commandLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "COM"), 0);
  Stored out = Load(kOutgoing);
  EXPECT_EQ(out.list->GetReservation(text), ENTRY_RSV_MAIL);
  EXPECT_EQ(out.list->GetKind(text), KIND_MAIL_TO_SEND);
}

TEST_P(SendPatrol, LongMailCommandOnlyPastTheLimitOrWhenTheCheckAskedForIt) {
  qvtest::Watchdog watchdog("long mail", std::chrono::seconds(60));
  nifsim::World w = SendWorld();
  w.findUser(kUser)->absenceNotices.clear();
  Start(std::move(w));
  // Exactly at the limit: 270 rows go out without "MEXP", where the test above sends it for 271.
  NewMail("ABC01234", "Limit", Numbered(270));
  ASSERT_EQ(Run(), PATROL_DONE);
  Lines lines = MailLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "MEXP"), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "SUB:Limit"), 1);

  // The check before the patrol found a long mail: the first mail asks for it, once.
  NewMail("ABC01234", "Short one", {"a"});
  NewMail("ABC01234", "Short two", {"b"});
  // Stands in for the result of the check before the patrol, so neither of the one-row mails is
  // itself a reason for "MEXP".
  h.doc->m_nLongMail = 1;
  const size_t before = sim->commandLines().size();
  ASSERT_EQ(Run(), PATROL_DONE);
  lines = MailLines(before);
  // Stops the test before the fixed positions below are read from a list that is too short.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "MEXP");
  EXPECT_EQ(lines[2], "COM");
  // Two mails went out but the command appears once, so the request must be cleared after the
  // first of them.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "MEXP"), 1);
}

// Faults of one patrol that must leave a mail reserved with its composition;
// the next patrol, the fault gone, sends it once.
struct SendFault {
  // Becomes part of the test's name, so it may hold letters, digits and underscores only.
  const char* name;
  // Applied to the world before the simulator starts, while simFault is applied to the running
  // simulator. A null entry skips that stage.
  std::function<void(nifsim::World&)> fault;
  std::function<void(nifsim::Sim&)> simFault;
  // Switches the fault off between the two patrols; null for the lost line, where the second
  // patrol must succeed without it.
  std::function<void(nifsim::World&)> mend;
  int result;     // of the first patrol
  UINT event;     // reported by it; 0 none
  // False only for the failed upload: there the text mail has already gone out when the binary one
  // fails. The binary mail stays reserved in all the rows.
  bool textKept;  // the text mail stays reserved after it
};

// The first two faults end the patrol with an error result. The other two let it finish with
// PATROL_DONE, so the event is the sign that something was not sent.
const SendFault kSendFaults[] = {
    {"silence_after_the_text", [](nifsim::World& w) { w.findUser(kUser)->mailSilentAfterPost = true; }, nullptr,
     [](nifsim::World& w) { w.findUser(kUser)->mailSilentAfterPost = false; }, PATROL_TIMEOUT, 0, true},
    {"line_lost_at_the_post", nullptr,
     [](nifsim::Sim& sim) { sim.faults().add(nifsim::FaultRule::OnCommand("^/POST$").drop()); }, nullptr,
     PATROL_LINE_LOST, 0, true},
    {"unknown_question", [](nifsim::World& w) { w.findUser(kUser)->mailUnknownQuestion = true; }, nullptr,
     [](nifsim::World& w) { w.findUser(kUser)->mailUnknownQuestion = false; }, PATROL_DONE, IDS_UNEXPECTED_PROMPT,
     true},
    {"failed_upload",
     [](nifsim::World& w) { w.bplus.faults = {nifsim::BPlusFault::Fail(2, "EHost disk trouble").inTransfer(1)}; },
     nullptr, [](nifsim::World& w) { w.bplus.faults.clear(); }, PATROL_DONE, IDS_MAIL_NOT_SENT, false},
};

// The parameter holds an index into kSendFaults instead of the row itself, which lets the table be
// combined with both fronts.
class SendFaults : public SendBase, public ::testing::WithParamInterface<std::tuple<Front, int>> {
 protected:
  SendFaults() { front = std::get<0>(GetParam()); }
};

TEST_P(SendFaults, KeepTheMailReservedUntilItWentOut) {
  const SendFault& f = kSendFaults[std::get<1>(GetParam())];
  qvtest::Watchdog watchdog(f.name, std::chrono::seconds(60));
  nifsim::World w = SendWorld();
  w.findUser(kUser)->absenceNotices.clear();
  if (f.fault) f.fault(w);
  Start(std::move(w));
  // The shortest time-out allowed, so that the silent host is given up well inside the watchdog's
  // limit.
  h.doc->m_nTimeout = CPatrolContext::kMinTimeout;
  if (f.simFault) f.simFault(*sim);
  const std::string upload = h.dir.path() + "/data.bin";
  std::ofstream(upload, std::ios::binary) << UploadBytes();
  const int text = NewMail("ABC01234", "Hello", {"line one"});
  const int binary = BinaryMail("ABC01234", "Binary", upload);
  int textNumber = 0;
  {
    CItemArray* list = h.doc->OpenPlaceListAt(kOutgoing);
    // Kept because the composition's file name is derived from it, and the file is looked for
    // after each of the two patrols.
    textNumber = list->GetNumber(text);
    h.doc->ReleasePlaceList(list);
  }

  EXPECT_EQ(Run(), f.result);
  if (f.event) {
    EXPECT_TRUE(h.HasEvent(f.event));
  }
  {
    // This scope ends before the second patrol, so the copy loaded here cannot be mistaken for the
    // later state.
    Stored out = Load(kOutgoing);
    EXPECT_EQ(out.list->GetReservation(text) == ENTRY_RSV_MAIL, f.textKept);
    EXPECT_EQ(out.list->GetKind(text), f.textKept ? KIND_MAIL_TO_SEND : KIND_SENT_MAIL);
    // The composition must exist exactly as long as the text mail is still to be sent, since the
    // next patrol needs it to send the mail again.
    EXPECT_EQ(qv::File::Exists(CompositionPath(textNumber)), f.textKept);
    EXPECT_EQ(out.list->GetReservation(binary), ENTRY_RSV_MAIL);
    EXPECT_EQ(out.list->GetKind(binary), KIND_BINARY_MAIL_TO_SEND);
    // The list must still point at a pending entry, as the binary mail at least is waiting.
    EXPECT_GE(out.list->m_nFirstPending.load(), 1);
  }

  if (f.mend) f.mend(*sim->world());
  ASSERT_EQ(Run(), PATROL_DONE);
  Stored out = Load(kOutgoing);
  EXPECT_EQ(out.list->GetKind(text), KIND_SENT_MAIL);
  EXPECT_EQ(out.list->GetKind(binary), KIND_SENT_BINARY_MAIL);
  EXPECT_FALSE(qv::File::Exists(CompositionPath(textNumber)));
  const std::vector<nifsim::SentMail> box = SentBox();
  // Exactly one: a mail interrupted in the first patrol and sent in the second must not reach the
  // host's box twice.
  EXPECT_EQ(std::count_if(box.begin(), box.end(), [](const auto& m) { return m.subject == "Hello"; }), 1);
  EXPECT_EQ(std::count_if(box.begin(), box.end(), [](const auto& m) { return m.subject == "Binary"; }), 1);
}

// Two fronts times four faults make eight tests. The range follows the size of the table, so a new
// row is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Faults, SendFaults,
                         ::testing::Combine(::testing::Values(Front::pty, Front::telnet),
                                            ::testing::Range(0, static_cast<int>(std::size(kSendFaults)))),
                         [](const auto& info) {
                           // Joins front and fault, as in "pty_line_lost_at_the_post".
                           return std::string(std::get<0>(info.param) == Front::pty ? "pty_" : "telnet_") +
                                  kSendFaults[std::get<1>(info.param)].name;
                         });

// Dates are month and day without a year. An empty readAt means the recipient has not read the
// mail yet.
nifsim::SentMail Sent(const char* to, const char* subject, const char* date, const char* readAt = "",
                      bool deleted = false) {
  nifsim::SentMail m;
  m.to = to;
  m.subject = subject;
  m.date = date;
  m.readAt = readAt;
  m.deleted = deleted;
  return m;
}

TEST_P(SendPatrol, SentLogIsReadThenUpdatedAndCompacted) {
  qvtest::Watchdog watchdog("sent log", std::chrono::seconds(60));
  nifsim::World w = SendWorld();
  nifsim::User& u = *w.findUser(kUser);
  u.sentBox = {Sent("ABC01234", "First", "12/20", "12/21 09:30"), Sent("XYZ00001", "Second", "12/22"),
               Sent("XYZ00002", "Third", "12/23", "", true)};
  u.sentBox[0].name = "Yamada";
  Start(std::move(w));
  h.Reserve(kSendLog, 1);
  // Asks for the sent log on the host to be compacted once it has been read, which shows as one
  // "CON SDL" after the "SDL".
  h.Tree().SetFlagBits(kSendLog, PLACE_COMPACT_AFTER_FETCH, PLACE_COMPACT_AFTER_FETCH);
  ASSERT_EQ(Run(), PATROL_DONE);
  Lines lines = sim->commandLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "SDL"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "CON SDL"), 1);
  EXPECT_EQ(sim->world()->findUser(kUser)->sentLogCompactions, 1);
  {
    Stored log = Load(kSendLog);
    const int first = log.Find("First"), second = log.Find("Second"), third = log.Find("Third");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_GT(third, 0);
    // Appended last pair first.
    EXPECT_LT(third, second);
    EXPECT_LT(second, first);
    EXPECT_EQ(log.list->GetKind(first), KIND_SEND_STATUS);
    EXPECT_EQ(log.list->GetUserID(first), "ABC01234");
    EXPECT_EQ(log.list->GetName(first), "Yamada");
    // The expected time goes through the same parser in its mode without a year, so the test does
    // not have to fix which year is filled in.
    EXPECT_EQ(qv::CompareFileTime(log.list->GetTime(first), ParseDateText("12/20", DATE_TEXT_NO_YEAR)), 0);
    EXPECT_EQ(qv::CompareFileTime(log.list->GetAt(first)->m_time2, ParseDateText("12/21 09:30", DATE_TEXT_NO_YEAR)), 0);
    // m_time2 holds the time of reading, so it stays unset for a mail nobody has read.
    EXPECT_FALSE(IsFileTimeSet(log.list->GetAt(second)->m_time2));
    // The mail marked deleted on the host is kept in the log but flagged as gone.
    EXPECT_TRUE(log.list->GetFlags(third) & ITEM_GONE);
    EXPECT_FALSE(log.list->GetFlags(second) & ITEM_GONE);
  }
  // The second mail is read meanwhile; it was reserved for cancelling.
  sim->world()->findUser(kUser)->sentBox[1].readAt = "12/27 01:00";
  {
    CItemArray* list = h.doc->OpenPlaceListAt(kSendLog);
    list->SetReservation(list->FindByTitleAndTime("Second", ParseDateText("12/22", DATE_TEXT_NO_YEAR)),
                         ENTRY_RSV_DELETE);
    h.doc->SavePlaceList(list);
    h.doc->ReleasePlaceList(list);
  }
  // Since the mail has been read in the meantime, this patrol stores the time of reading and drops
  // the reservation instead of cancelling; no "CAN" command may appear in either patrol.
  ASSERT_EQ(Run(), PATROL_DONE);
  Stored log = Load(kSendLog);
  int entries = 0;
  for (int i = 1; i < log.list->GetCount(); ++i) entries += log.list->GetKind(i) == KIND_SEND_STATUS;
  EXPECT_EQ(entries, 3);  // nothing doubled; the one compacted away on the host stays here
  const int second = log.Find("Second");
  EXPECT_TRUE(IsFileTimeSet(log.list->GetAt(second)->m_time2));
  EXPECT_EQ(log.list->GetReservation(second), ENTRY_RSV_NO_STATE);
  lines = sim->commandLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("CAN ", 0) == 0; }), 0);
}

TEST_P(SendPatrol, SentLogWithABadFirstLineStopsThePatrol) {
  qvtest::Watchdog watchdog("bad sent log", std::chrono::seconds(60));
  nifsim::World w = SendWorld();
  w.findUser(kUser)->sentBox = {Sent("ABC01234", "First", "12/20")};
  w.findUser(kUser)->sentLogBadDate = true;
  Start(std::move(w));
  h.Reserve(kSendLog, 1);
  // An unreadable date in the log ends the patrol with an error, and nothing of that reading is
  // stored.
  EXPECT_EQ(Run(), PATROL_UNEXPECTED);
  EXPECT_EQ(Load(kSendLog).Find("First"), -1);
}

// Two pairs of one key each keep an entry of their own: a matched entry
// matches no other pair of the same reading.
TEST_P(SendPatrol, SentLogPairsOfOneKeyEachKeepTheirOwnEntry) {
  qvtest::Watchdog watchdog("sent log twins", std::chrono::seconds(60));
  nifsim::World w = SendWorld();
  w.findUser(kUser)->sentBox = {Sent("XYZ00001", "Twice", "12/25"), Sent("XYZ00001", "Twice", "12/25"),
                                Sent("ABC01234", "Other", "12/26")};
  Start(std::move(w));
  // Returns how many entries are titled "Twice" and how many of those have a time of reading, and
  // checks on the way that the log holds three entries in all.
  auto twins = [this] {
    Stored log = Load(kSendLog);
    std::vector<int> found;
    int all = 0;
    for (int i = 1; i < log.list->GetCount(); ++i) {
      all += log.list->GetKind(i) == KIND_SEND_STATUS;
      if (log.list->GetTitle(i) == "Twice") found.push_back(i);
    }
    EXPECT_EQ(all, 3);
    int read = 0;
    for (int i : found) read += IsFileTimeSet(log.list->GetAt(i)->m_time2);
    return std::make_pair(found.size(), read);
  };
  h.Reserve(kSendLog, 1);
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(twins(), std::make_pair(size_t{2}, 0));

  // From here the two pairs differ in nothing but the time of reading. If both could match the
  // same entry, the unread one might overwrite the time just stored, or the count of read entries
  // would be wrong.
  sim->world()->findUser(kUser)->sentBox[1].readAt = "12/27 01:00";
  h.Reserve(kSendLog, 1);
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_EQ(twins(), std::make_pair(size_t{2}, 1)) << "the read one is kept, the other is not read over it";
}

TEST_P(SendPatrol, CancellingDeletesOneMatchAndKeepsTheRest) {
  qvtest::Watchdog watchdog("cancel", std::chrono::seconds(60));
  nifsim::World w = SendWorld();
  // One situation per recipient: ABC01234 has two mails with different subjects, XYZ00001 two that
  // cannot be told apart, XYZ00009 one whose subject differs from the entry's, and QQQ00001 one
  // already read.
  w.findUser(kUser)->sentBox = {
      Sent("ABC01234", "Keep", "12/24"),    Sent("ABC01234", "Cancel me", "12/24"),
      Sent("XYZ00001", "Twice", "12/25"),   Sent("XYZ00001", "Twice", "12/25"),
      Sent("XYZ00009", "Nomatch", "12/26"), Sent("QQQ00001", "Read one", "12/20", "12/21 10:00")};
  Start(std::move(w));
  struct Entry {
    const char* to;
    const char* title;
    const char* date;
  };
  std::vector<int> index;
  {
    CItemArray* list = h.doc->OpenOrCreatePlaceListAt(kSendLog);
    for (const Entry& e : {Entry{"ABC01234", "Cancel me", "12/24"}, Entry{"XYZ00001", "Twice", "12/25"},
                           Entry{"XYZ00009", "Other", "12/26"}, Entry{"QQQ00001", "Read one", "12/20"}}) {
      CItem item;
      item.m_nKind = KIND_SEND_STATUS;
      item.SetTitle(e.title);
      item.m_strUserID = e.to;
      item.m_time = ParseDateText(e.date, DATE_TEXT_NO_YEAR);
      CItemRecord rec;
      rec.m_nIndex = 0;
      rec.m_pItem = &item;
      rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_TITLE | ITEM_FIELD_USER_ID | ITEM_FIELD_TIME;
      index.push_back(list->AppendItem(&rec));
      // The delete reservation alone marks the entry for cancelling; its recipient, title and date
      // are what the host's mails are matched against.
      list->SetReservation(index.back(), ENTRY_RSV_DELETE);
    }
    h.doc->SavePlaceList(list);
    h.doc->ReleasePlaceList(list);
  }
  ASSERT_EQ(Run(), PATROL_DONE);
  const Lines all = sim->commandLines();
  const auto from = std::find(all.begin(), all.end(), "CAN ABC01234");
  // For ABC01234 the second mail is picked and confirmed with "1". For the ambiguous pair and for
  // the missing subject an empty line leaves the list without a choice.
  const Lines expected = {"CAN ABC01234", "2", "", "1", "", "CAN XYZ00001", "", "CAN XYZ00009", "", "CAN QQQ00001"};
  // Must hold before the range below is built, as the iterator would otherwise run past the end of
  // the commands.
  ASSERT_GE(std::distance(from, all.end()), static_cast<long>(expected.size()));
  EXPECT_EQ(Lines(from, from + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(h.EventCount(IDS_CANCEL_AMBIGUOUS), 1);
  // Two failures: the entry whose subject is not on the host, and the one whose mail was already
  // read.
  EXPECT_EQ(h.EventCount(IDS_CANCEL_FAILED), 2);

  const std::vector<nifsim::SentMail> box = SentBox();
  EXPECT_TRUE(box[1].deleted);
  EXPECT_FALSE(box[0].deleted || box[2].deleted || box[3].deleted || box[4].deleted);
  Stored log = Load(kSendLog);
  EXPECT_TRUE(log.list->GetFlags(index[0]) & ITEM_GONE);
  EXPECT_EQ(log.list->GetReservation(index[0]), ENTRY_RSV_NO_STATE);
  // The ambiguous and the unmatched entry keep their reservations, while the read one loses its
  // own, as it can no longer be cancelled.
  EXPECT_EQ(log.list->GetReservation(index[1]), ENTRY_RSV_DELETE);
  EXPECT_EQ(log.list->GetReservation(index[2]), ENTRY_RSV_DELETE);
  EXPECT_EQ(log.list->GetReservation(index[3]), ENTRY_RSV_NO_STATE);
  // The first entry is done, so the first pending one is now the ambiguous pair's, and the place
  // itself stays marked as having work left.
  EXPECT_EQ(log.list->m_nFirstPending.load(), index[1]);
  EXPECT_TRUE(h.Tree().GetFlags(kSendLog) & PLACE_HAS_PENDING);
}

// Each SendPatrol test runs once over the pseudo-terminal and once over Telnet, with the front as
// the suffix of its name.
INSTANTIATE_TEST_SUITE_P(Fronts, SendPatrol, ::testing::Values(Front::pty, Front::telnet),
                         [](const auto& info) { return info.param == Front::pty ? "pty" : "telnet"; });

}  // namespace
