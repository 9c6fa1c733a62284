// Whole patrols against the simulated host's mail box, over a pseudo-terminal
// and over loopback Telnet: the list into the received-mail place, reading
// Internet, MIME and forwarded mail, an attachment over B Plus, a deletion,
// and the mails the host no longer lists; checked against the host's
// transcript and the index and body files read back from disk.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "store/Assist.h"
#include "store/ItemArray.h"
#include "store/PathNames.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using patroltest::PatrolHarness;
using Lines = std::vector<std::string>;

// The one account of the simulated world. Its mailbox is looked up by this ID again when a test
// changes or checks the host's side.
constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";
constexpr int kReceived = 2;  // the received-mail place's tree index
// The event a test expects when an attachment did not arrive, whether the host broke off the
// transfer or the line dropped.
constexpr UINT IDS_ATTACHMENT_NOT_RECEIVED = 64700;

// The way into the host. Start builds the matching side of the simulator from it and Run connects
// through the same one, so it has to be set before Start.
enum class Front { pty, telnet };

// 3000 bytes that step by 7 modulo 256. As 7 is odd, each run of 256 bytes holds every byte value
// once, so control bytes and bytes with the high bit set all cross the transfer. The function
// gives the same bytes at each call, which lets the tests compare a received file with a fresh
// copy.
std::string AttachmentBytes() {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 7) & 0xff);
  return bytes;
}

// The host's box: three new mails (Internet, MIME, forwarded with a
// uuencoded block), a binary mail and a mail that a folder holds, and 20
// mails the store knows already; 25 lines over three pages.
nifsim::World MailWorld() {
  nifsim::World w;
  nifsim::User& u = w.user(kUser, kPassword);
  // Pages of 10 lines make the dialogue predictable: the 25 list lines come as 10, 10 and 5, so a
  // patrol answers two page prompts after "LIS".
  u.mailPagerForced = true;
  u.mailPageLines = 10;
  // The order of the mails matters. The fault table reaches the MIME mail as mailbox[1], and the
  // new mails are expected in the store in the reverse of this order.
  u.mail("x", "Internet mail").lastMail().setKey("INET0001").fromId("GATE0001");
  u.lastMail().internet = true;
  // Six body lines. With the host's header line they make the line count of 7 that the first test
  // expects.
  for (const char* l : {"Received: by gate", "Date: Thu, 30 Apr 1998", "Subject: hi",
                        "From: Taro Yamada <taro@example.jp>", "", "hello"})
    u.lastMail().line(l);
  u.mail("山田", "MIME mail").lastMail().setKey("MIME0001").fromId("YMD00001");
  // Twelve body lines, 13 with the header. That is more than one page of 10, so reading this mail
  // takes one empty answer to a page prompt.
  for (const char* l :
       {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"XYZ\"", "", "--XYZ", "Content-Type: text/plain",
        "", "part one", "--XYZ", "Content-Type: application/octet-stream", "", "AAAA", "--XYZ--"})
    u.lastMail().line(l);
  u.mail("佐藤", "Forwarded mail").lastMail().setKey("FWD00001").fromId("STO00001");
  u.lastMail().forwarded = true;
  // A begin line and an end line around the data: this is what has to set ITEM_HAS_UUENCODE on the
  // stored entry.
  for (const char* l : {"see attached", "begin 644 a.txt", "#86)C", "`", "end"}) u.lastMail().line(l);
  u.mail("bin", "Binary mail").lastMail().setKey("BIN00001").attach("a.bin", AttachmentBytes());
  u.mail("folder", "Filed mail").lastMail().setKey("FOLDER01");
  for (int i = 1; i <= 20; ++i) {
    char key[16];
    // Start writes the same keys into the store with the same format. The two loops must stay
    // alike, or the fillers would count as new mail.
    std::snprintf(key, sizeof key, "FILL%04d", i);
    u.mail("filler", "Filler").lastMail().setKey(key);
  }
  return w;
}

// Appends one received-mail entry to a place's list and returns what AppendItem returns. A reserve
// of -1 means that nothing is reserved.
int AddEntry(CItemArray* list, const char* key, const char* title, int reserve, DWORD flags = 0) {
  CItem item;
  item.m_nKind = KIND_RECEIVED_MAIL;
  std::snprintf(item.m_szKey, sizeof item.m_szKey, "%s", key);
  std::snprintf(item.m_szTitle, sizeof item.m_szTitle, "%s", title);
  item.m_nReserve = reserve;
  item.m_dwFlags = flags;
  CItemRecord rec;
  rec.m_nIndex = 0;
  rec.m_pItem = &item;
  // The mask names the five fields filled in above. A further field set in this helper needs its
  // bit here as well.
  rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_KEY | ITEM_FIELD_TITLE | ITEM_FIELD_RESERVE | ITEM_FIELD_FLAGS;
  return list->AppendItem(&rec);
}

// A place's list read back from disk, apart from the lists the document holds, so that the checks
// see what was really saved.
struct Stored {
  std::unique_ptr<CItemArray> list = std::make_unique<CItemArray>();
  // Gives the first entry with this title, or -1. The search starts at 1 because index 0 is the
  // list's head, so a found entry is always greater than 0. For "Filler", which 19 entries share,
  // it gives the first of them.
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

// Holds the simulated host, the patrol harness and the two prepared mail places. A test calls
// Start once, may then change reservations or add faults, and calls Run once for each patrol.
class MailPatrolBase : public ::testing::Test {
 protected:
  // Takes over the world, starts the simulator on it and then fills the store. Changes to the
  // world have to be made before this call, faults on the running simulator after it.
  void Start(nifsim::World world) {
    world.clock = nifsim::DateTime{2026, 12, 27, 5, 6, 7};
    world.network.route = 5;
    nifsim::SimOptions options;
    options.telnet = front == Front::telnet;
    // Just one front is opened: the pseudo-terminal gets a single line, and Telnet runs without
    // any.
    options.ptyLines = front == Front::pty ? 1 : 0;
    options.bound = nifsim::Millis(60000);
    sim = std::make_unique<nifsim::Sim>(std::move(world), options);
    // Refers to the simulator, so it can be made only after it.
    dump = std::make_unique<nifsim::TranscriptOnFailure>(*sim);
    h.frame->Line().Context().timeDivisor = 20;
    down = h.dir.path() + "/down";
    qv::File::CreateFolder(down);
    h.doc->m_strDownPath = down;
    h.Reserve(kReceived, 1, 0x10);  // read all

    // An opened list is filled, saved and released again. The patrol and Load both depend on the
    // saved state, so the save must come before the release.
    CItemArray* received = h.doc->OpenOrCreatePlaceListAt(kReceived);
    ASSERT_NE(received, nullptr);
    for (int i = 1; i <= 20; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "FILL%04d", i);
      // Entry 5 gets a title of its own, though the host calls that mail "Filler" too. The tests
      // can so find the one mail reserved for deletion by its title, even after its key is no
      // longer of use.
      AddEntry(received, key, i == 5 ? "Deleted filler" : "Filler", i == 5 ? ENTRY_RSV_DELETE : -1);
    }
    AddEntry(received, "BIN00001", "Binary mail", ENTRY_RSV_DOWNLOAD, CONTENT_BINARY);
    // No mail in MailWorld has this key, so a complete listing must mark the entry as gone. With
    // the 20 fillers and the binary mail it makes 22 known entries.
    AddEntry(received, "GONE0001", "Gone here", -1);
    // Read while the list is still open; Load uses the path after the list has been released.
    receivedPath = received->GetIndexPath();
    h.doc->SavePlaceList(received);
    h.doc->ReleasePlaceList(received);

    // The folder becomes the last place of the tree, and the sort test finds it there by
    // GetPlaceCount() - 1.
    const int folder = h.doc->InsertMailFolder(1);
    ASSERT_GE(folder, 0);
    CItemArray* filed = h.doc->OpenOrCreatePlaceListAt(folder);
    ASSERT_NE(filed, nullptr);
    // FOLDER01 is in the host's box and GONE0002 is not. The pair shows that the listing is
    // compared with the folders too, not just with the received-mail place.
    AddEntry(filed, "FOLDER01", "Filed mail", -1);
    AddEntry(filed, "GONE0002", "Gone from the folder", -1);
    folderPath = filed->GetIndexPath();
    h.doc->SavePlaceList(filed);
    h.doc->ReleasePlaceList(filed);
  }
  // Runs one patrol and returns its end. The line is set up anew at each call, so a test can
  // patrol a second time against the same host and the same store.
  int Run() {
    if (front == Front::pty) {
      h.UseRealLine(sim->ptyPath(0), 5);
    } else {
      h.UseTelnet("127.0.0.1", sim->telnetPort());
    }
    return h.Run(true, 45000);
  }
  // The host's command lines from the last "MAIL" up to "BYE".
  Lines MailLines() const {
    // The transcript grows over all patrols of a test, which is why the search goes from the back.
    // The base() of a reverse iterator lies one past its element, so prev steps back onto "MAIL"
    // itself: from {"MAIL", "LIS", "BYE"} the result is {"MAIL", "LIS"}. Without any "MAIL" both
    // ends are all.end() and the result is empty.
    const Lines all = sim->commandLines();
    auto last = std::find(all.rbegin(), all.rend(), "MAIL");
    auto from = last == all.rend() ? all.end() : std::prev(last.base());
    auto to = std::find(from, all.end(), "BYE");
    return Lines(from, to);
  }
  // Reads an index file into a list of its own. A load that fails is recorded with the path, but
  // the test goes on.
  static Stored Load(const std::string& path) {
    Stored s;
    EXPECT_EQ(s.list->Load(path, nullptr), 1) << path;
    return s;
  }
  // The file name the patrol is expected to give the host for the download. It is made from the
  // entry's title by the store's own function, so it follows the document's setting for short
  // names.
  std::string BinaryName() const { return MakeFileNameSafe("Binary mail", h.doc->m_bShortFileNames != FALSE); }

  // Members are destroyed in reverse order: the transcript dump goes before the simulator it
  // refers to, and the harness goes last.
  PatrolHarness h;
  std::unique_ptr<nifsim::Sim> sim;
  std::unique_ptr<nifsim::TranscriptOnFailure> dump;
  std::string down, receivedPath, folderPath;
  Front front = Front::pty;
};

class MailPatrol : public MailPatrolBase, public ::testing::WithParamInterface<Front> {
 protected:
  // Runs before the test body, so Start already sees the chosen front.
  MailPatrol() { front = GetParam(); }
};

TEST_P(MailPatrol, ListsReadsReceivesAndDeletes) {
  qvtest::Watchdog watchdog("mail patrol", std::chrono::seconds(55));
  Start(MailWorld());
  ASSERT_EQ(Run(), PATROL_DONE);

  // The whole dialogue in order. Two empty lines turn the list's pages, then the walk follows the
  // store: the deletion at entry FILL0005 with its confirming "1", the download, and the new mails
  // in the order they were appended. Only the MIME mail, with 13 lines, needs an empty line for a
  // second page; each read mail ends with "SAV".
  const Lines expected = {"MAIL",
                          "LIS",
                          "",
                          "",
                          "DEL FILL0005",
                          "1",
                          "DOW BIN00001 PROT:BPL",
                          BinaryName(),
                          "2",
                          "REA FWD00001",
                          "SAV",
                          "REA MIME0001",
                          "",
                          "SAV",
                          "REA INET0001",
                          "SAV"};
  EXPECT_EQ(MailLines(), expected);

  Stored r = Load(receivedPath);
  // The three new mails, appended last listed first.
  const int inet = r.Find("Internet mail"), mime = r.Find("MIME mail"), fwd = r.Find("Forwarded mail");
  // These are fatal because the indexes are used in all the checks that follow.
  ASSERT_GT(inet, 0);
  ASSERT_GT(mime, 0);
  ASSERT_GT(fwd, 0);
  EXPECT_LT(fwd, mime);
  EXPECT_LT(mime, inet);
  EXPECT_EQ(r.list->GetCount(), 27);  // the head, the welcome mail, 22 known and 3 new

  // For Internet mail the name and the address come from the "From:" line of the body, not from
  // the sender ID GATE0001 of the host.
  EXPECT_EQ(r.list->GetName(inet), "Taro Yamada");
  EXPECT_EQ(r.list->GetUserID(inet), "taro@example.jp");
  EXPECT_EQ(r.list->GetLineCount(inet), 7);
  EXPECT_NE(r.Body(inet).find("From: Taro Yamada <taro@example.jp>\r\n\r\nhello"), std::string::npos);

  EXPECT_EQ(r.list->GetUserID(mime), "YMD00001");
  EXPECT_TRUE(r.list->GetFlags(mime) & ITEM_HAS_MIME);
  // A mail with MIME parts keeps its boundary in the file path field, with the two leading
  // hyphens.
  EXPECT_EQ(r.list->GetFilePath(mime), "--XYZ");
  EXPECT_EQ(r.list->GetLineCount(mime), 13);  // the page break is not a line

  EXPECT_TRUE(r.list->GetFlags(fwd) & ITEM_HAS_UUENCODE);
  EXPECT_FALSE(r.list->GetFlags(fwd) & ITEM_HAS_MIME);
  EXPECT_EQ(r.list->GetUserID(fwd), "STO00001");
  // The header of the forwarded mail stands first; the "回送" line is not kept.
  EXPECT_EQ(r.Body(fwd).rfind("  3 ", 0), 0u) << r.Body(fwd);
  SYSTEMTIME st;
  // The host's clock is set to 2026 in Start, so the year 1998 shows that the time belongs to the
  // mail and not to the patrol.
  ASSERT_TRUE(qv::FileTimeToSystemTime(r.list->GetTime(fwd), &st));
  EXPECT_EQ(st.wYear, 1998);
  EXPECT_EQ(st.wHour, 12);
  // A mail that was read has its reservation cleared and a body stored.
  for (int i : {inet, mime, fwd}) {
    EXPECT_EQ(r.list->GetReservation(i), -1) << i;
    EXPECT_EQ(r.list->GetKind(i), KIND_RECEIVED_MAIL);
    EXPECT_GT(r.list->GetSize(i), 0);
  }

  // The attachment: the host's bytes, the path in the entry, the reservation gone.
  const int bin = r.Find("Binary mail");
  ASSERT_GT(bin, 0);
  EXPECT_EQ(r.list->GetReservation(bin), -1);
  const std::string path = r.list->GetFilePath(bin);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(qvtest::ReadFileBytes(path), AttachmentBytes());

  // The deleted mail is gone on the host and marked so here; its entry stays.
  const int deleted = r.Find("Deleted filler");
  ASSERT_GT(deleted, 0);
  EXPECT_TRUE(r.list->GetFlags(deleted) & ITEM_GONE);
  EXPECT_EQ(r.list->GetReservation(deleted), -1);
  {
    // The block lets go of the handle to the host's world before the second patrol runs.
    auto world = sim->world();
    const auto& box = world->findUser(kUser)->mailbox;
    EXPECT_TRUE(std::none_of(box.begin(), box.end(), [](const auto& m) { return m.key == "FILL0005"; }));
  }

  // What the host no longer lists: gone, key cleared; what it lists keeps its key.
  const int gone = r.Find("Gone here");
  EXPECT_TRUE(r.list->GetFlags(gone) & ITEM_GONE);
  EXPECT_EQ(r.list->GetKey(gone), "");
  // ITEM_LISTED must not outlast the patrol: it is expected to be clear even on entries the host
  // did list.
  EXPECT_FALSE(r.list->GetFlags(r.Find("Filler")) & (ITEM_GONE | ITEM_LISTED));
  Stored f = Load(folderPath);
  EXPECT_EQ(f.list->GetKey(f.Find("Filed mail")), "FOLDER01");
  EXPECT_FALSE(f.list->GetFlags(f.Find("Filed mail")) & (ITEM_GONE | ITEM_LISTED));
  EXPECT_TRUE(f.list->GetFlags(f.Find("Gone from the folder")) & ITEM_GONE);
  EXPECT_EQ(f.list->GetKey(f.Find("Gone from the folder")), "");

  // A second patrol lists again and asks for nothing.
  ASSERT_EQ(Run(), PATROL_DONE);
  // The deletion leaves 24 lines, 10, 10 and 4, so the list still takes two page prompts. No
  // reservation is left, hence no command after them.
  EXPECT_EQ(MailLines(), (Lines{"MAIL", "LIS", "", ""}));
}

TEST_P(MailPatrol, TheSortAfterTheFirstPassFilesNewMailByTheRules) {
  qvtest::Watchdog watchdog("mail sort patrol", std::chrono::seconds(55));
  Start(MailWorld());
  // Mail from YMD goes to the folder; a rule for old mail moves nothing old.
  auto rule = std::make_unique<CAssist>();
  // A part of the ID is enough for the rule: "YMD" is to match the sender YMD00001.
  rule->m_strID = "YMD";
  // A rule names its folder by the place's link number, not by its index in the tree.
  rule->m_nFolder = h.doc->GetPlaceLinkNumber(h.doc->GetPlaceCount() - 1);
  h.doc->m_assistRules.push_back(std::move(rule));
  auto old = std::make_unique<CAssist>();
  // The title fits the fillers the store knew before the patrol. They must stay where they are, as
  // the sort is for mail that came in with this patrol.
  old->m_strTitle = "Filler";
  old->m_nFolder = h.doc->GetPlaceLinkNumber(h.doc->GetPlaceCount() - 1);
  h.doc->m_assistRules.push_back(std::move(old));
  ASSERT_EQ(Run(), PATROL_DONE);

  Stored r = Load(receivedPath);
  EXPECT_EQ(r.Find("MIME mail"), -1);
  EXPECT_GT(r.Find("Internet mail"), 0);
  EXPECT_GT(r.Find("Filler"), 0);
  // One less than the 27 of the patrol without rules: the MIME mail was moved, not copied.
  EXPECT_EQ(r.list->GetCount(), 26);
  Stored f = Load(folderPath);
  const int mime = f.Find("MIME mail");
  ASSERT_GT(mime, 0);
  EXPECT_EQ(f.list->GetUserID(mime), "YMD00001");
  // The body must have come along with the entry into the folder's own files.
  EXPECT_NE(f.Body(mime).find("part one"), std::string::npos);
  EXPECT_EQ(f.list->GetCount(), 4);  // the head, the two of before and the mail filed now
}

TEST_P(MailPatrol, ReadMailIsReservedForDeletionAndASkippedMailWaitsOnePatrol) {
  qvtest::Watchdog watchdog("mail delete after read", std::chrono::seconds(55));
  Start(MailWorld());
  // Replaces the reservation made in Start, and has to come before the first Run.
  h.Reserve(kReceived, 1, 0x10 | 0x40);  // read all, delete at the next patrol
  {
    CItemArray* received = h.doc->OpenPlaceListAt(kReceived);
    ASSERT_NE(received, nullptr);
    const int i = received->FindByKey("FILL0005");
    // Sets the one flag and leaves the others alone, as the same bit stands for both the mask and
    // the value.
    received->SetFlagBits(i, PATROL_SKIP_ONCE, PATROL_SKIP_ONCE);
    h.doc->SavePlaceList(received);
    h.doc->ReleasePlaceList(received);
  }
  ASSERT_EQ(Run(), PATROL_DONE);
  Lines first = MailLines();
  EXPECT_EQ(std::count(first.begin(), first.end(), "DEL FILL0005"), 0);
  {
    Stored r = Load(receivedPath);
    const int skipped = r.Find("Deleted filler");
    // The skip uses up the flag but not the reservation, so the next patrol deletes the mail.
    EXPECT_EQ(r.list->GetReservation(skipped), ENTRY_RSV_DELETE);
    EXPECT_FALSE(r.list->GetFlags(skipped) & PATROL_SKIP_ONCE);
    // After reading, the reservation turns into one for deletion. The body is already stored, so
    // deleting on the host loses nothing here.
    for (const char* t : {"Internet mail", "MIME mail", "Forwarded mail"}) {
      EXPECT_EQ(r.list->GetReservation(r.Find(t)), ENTRY_RSV_DELETE) << t;
      EXPECT_GT(r.list->GetSize(r.Find(t)), 0) << t;
    }
    // The mark must not lie beyond the first entry that still waits, here the skipped one, which
    // stands before the new mails. It is at least 1 because index 0 is the head.
    EXPECT_GE(r.list->m_nFirstPending.load(), 1);
    EXPECT_LE(r.list->m_nFirstPending.load(), skipped);
  }
  ASSERT_EQ(Run(), PATROL_DONE);
  const Lines second = MailLines();
  // Exactly one "DEL" for each: the skipped filler and the three mails read by the patrol before.
  for (const char* del : {"DEL FILL0005", "DEL FWD00001", "DEL MIME0001", "DEL INET0001"})
    EXPECT_EQ(std::count(second.begin(), second.end(), del), 1) << del;
  Stored r = Load(receivedPath);
  for (const char* t : {"Deleted filler", "Internet mail", "MIME mail", "Forwarded mail"}) {
    EXPECT_EQ(r.list->GetReservation(r.Find(t)), -1) << t;
    EXPECT_TRUE(r.list->GetFlags(r.Find(t)) & ITEM_GONE) << t;
  }
}

TEST_P(MailPatrol, AReservedMailTheHostNoLongerHasIsMarkedGoneAndTheWalkGoesOn) {
  qvtest::Watchdog watchdog("mail gone on the host", std::chrono::seconds(55));
  nifsim::World w = MailWorld();
  // Nothing unread: the banner gives no reason to list.
  for (auto& m : w.findUser(kUser)->mailbox) m.unread = false;
  Start(std::move(w));
  {
    CItemArray* received = h.doc->OpenPlaceListAt(kReceived);
    ASSERT_NE(received, nullptr);
    // Reserves a mail whose key the host does not have, so the refusal comes in answer to "REA".
    received->SetReservation(received->FindByKey("GONE0001"), ENTRY_RSV_READ);
    h.doc->SavePlaceList(received);
    h.doc->ReleasePlaceList(received);
  }
  ASSERT_EQ(Run(), PATROL_DONE);
  const Lines lines = MailLines();
  // Without a listing nothing can be compared, so the gone mark checked below has to come from the
  // host's answer to the read.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "LIS"), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "REA GONE0001"), 1);
  Stored r = Load(receivedPath);
  const int gone = r.Find("Gone here");
  EXPECT_TRUE(r.list->GetFlags(gone) & ITEM_GONE);
  EXPECT_EQ(r.list->GetReservation(gone), -1);
  EXPECT_EQ(r.list->GetSize(gone), 0);
  // The download after it still ran.
  EXPECT_EQ(r.list->GetReservation(r.Find("Binary mail")), -1);
  // A second patrol asks for nothing more: it does not even enter the mail.
  const size_t before = sim->commandLines().size();
  ASSERT_EQ(Run(), PATROL_DONE);
  const Lines all = sim->commandLines();
  EXPECT_EQ(std::count(all.begin() + static_cast<long>(before), all.end(), "MAIL"), 0);
}

TEST_P(MailPatrol, AFailedTransferKeepsTheReservationUntilTheNextPatrol) {
  qvtest::Watchdog watchdog("mail transfer failing", std::chrono::seconds(55));
  nifsim::World w = MailWorld();
  // The fault is tied to the first transfer. The second patrol's transfer is another one and gets
  // through.
  w.bplus.faults = {nifsim::BPlusFault::Fail(4, "EHost disk trouble").inTransfer(1)};
  Start(std::move(w));
  // A transfer the host breaks off does not end the patrol. Just the event and the kept
  // reservation tell of it.
  ASSERT_EQ(Run(), PATROL_DONE);
  EXPECT_TRUE(h.HasEvent(IDS_ATTACHMENT_NOT_RECEIVED));
  {
    Stored r = Load(receivedPath);
    const int bin = r.Find("Binary mail");
    EXPECT_EQ(r.list->GetReservation(bin), ENTRY_RSV_DOWNLOAD);
    // No path is entered for a file that did not arrive whole.
    EXPECT_EQ(r.list->GetFilePath(bin), "");
    // The walk went on to the mails after it.
    EXPECT_EQ(r.list->GetReservation(r.Find("MIME mail")), -1);
  }
  ASSERT_EQ(Run(), PATROL_DONE);
  Stored r = Load(receivedPath);
  const int bin = r.Find("Binary mail");
  EXPECT_EQ(r.list->GetReservation(bin), -1);
  EXPECT_EQ(qvtest::ReadFileBytes(r.list->GetFilePath(bin)), AttachmentBytes());
}

// Faults of the host's mail dialogue, one run each: what is stored and what
// stays reserved.
struct MailFault {
  // Becomes part of the test's name, so it can hold only letters, digits and underscores.
  const char* name;
  // Changes the world before the simulator takes it over. Either function may be null.
  std::function<void(nifsim::World&)> world;
  // Adds faults to the running simulator, after Start and before the patrol.
  std::function<void(nifsim::Sim&)> sim;
  int result;            // the patrol's end; 1 when any
  int newEntries;        // of the three new mails, how many were added
  // False where the listing broke off: an incomplete list does not prove that a mail is gone.
  bool goneMarked;       // unlisted mail marked gone
  Lines stillReserved;   // titles that keep ENTRY_RSV_READ
  Lines read = {};       // titles read and cleared
  int deleteState = -1;  // of the mail reserved for deletion
};

// Both runs that break the second list line keep the one entry parsed before it, and nothing is
// read or deleted. A line lost later keeps what the walk had finished: with the cut in MIME0001
// the deletion and the forwarded mail are done, and the two mails from there on stay reserved.
const MailFault kFaults[] = {
    {"list_line_cut_short",
     nullptr,
     [](nifsim::Sim& sim) { sim.faults().add(nifsim::FaultRule::OnCommand("^LIS$").replace("MIME0001", "MIME")); },
     PATROL_UNEXPECTED,
     1,
     false,
     {"Internet mail"},
     {},
     ENTRY_RSV_DELETE},
    {"key_with_a_lower_case_letter",
     [](nifsim::World& w) { w.findUser(kUser)->mailbox[1].key = "MIMe0001"; },
     nullptr,
     PATROL_UNEXPECTED,
     1,
     false,
     {"Internet mail"},
     {},
     ENTRY_RSV_DELETE},
    {"line_lost_in_the_middle_of_a_mail",
     nullptr,
     [](nifsim::Sim& sim) { sim.faults().add(nifsim::FaultRule::OnCommand("^REA MIME0001$").drop(120)); },
     PATROL_LINE_LOST,
     3,
     true,
     {"MIME mail", "Internet mail"}},
    {"body_line_longer_than_the_capture",
     [](nifsim::World& w) {
       // Index 6 is the line "part one", so the long line stands inside the first MIME part and
       // the boundary lines around it stay whole.
       w.findUser(kUser)->mailbox[1].body.insert(w.findUser(kUser)->mailbox[1].body.begin() + 6,
                                                 std::string(60000, 'x'));
     },
     nullptr,
     PATROL_DONE,
     3,
     true,
     {},
     {"MIME mail", "Internet mail"}},
    {"line_lost_before_the_delete_question",
     nullptr,
     [](nifsim::Sim& sim) { sim.faults().add(nifsim::FaultRule::OnCommand("^DEL FILL0005$").drop()); },
     PATROL_LINE_LOST,
     3,
     true,
     {"Forwarded mail", "MIME mail", "Internet mail"},
     {},
     ENTRY_RSV_DELETE},
    {"a_key_listed_twice_makes_one_entry",
     [](nifsim::World& w) { w.findUser(kUser)->mailbox[1].key = "INET0001"; },
     nullptr,
     PATROL_DONE,
     2,
     true,
     {},
     {"Internet mail", "Forwarded mail"}},
    {"text_before_the_header",
     nullptr,
     [](nifsim::Sim& sim) { sim.faults().add(nifsim::FaultRule::OnCommand("^REA FWD00001$").inject("junk")); },
     1,
     3,
     true,
     {"Forwarded mail", "MIME mail", "Internet mail"}},
};

class MailFaults : public MailPatrolBase, public ::testing::WithParamInterface<std::tuple<Front, int>> {
 protected:
  // The parameter is a pair: the front, and the row of kFaults.
  MailFaults() { front = std::get<0>(GetParam()); }
};

TEST_P(MailFaults, KeepWhatWasParsedAndWhatIsReserved) {
  const MailFault& f = kFaults[std::get<1>(GetParam())];
  qvtest::Watchdog watchdog(f.name, std::chrono::seconds(55));
  nifsim::World w = MailWorld();
  // Unpaged: the "BYE" after a stop would only answer the host's page prompt.
  w.findUser(kUser)->mailPagerForced = false;
  if (f.world) f.world(w);
  Start(std::move(w));
  if (f.sim) f.sim(*sim);
  const int result = Run();
  // A row with 1 leaves the end open, and only the store is checked.
  if (f.result != 1) {
    EXPECT_EQ(result, f.result);
  }
  if (f.result == PATROL_UNEXPECTED) {
    EXPECT_TRUE(h.HasEvent(1118));
  }
  Stored r = Load(receivedPath);
  int added = 0;
  // Counts the new mails that have an entry: Find gives -1 for a missing one, and each true adds
  // 1.
  for (const char* t : {"Internet mail", "MIME mail", "Forwarded mail"}) added += r.Find(t) > 0;
  EXPECT_EQ(added, f.newEntries);
  EXPECT_EQ((r.list->GetFlags(r.Find("Gone here")) & ITEM_GONE) != 0, f.goneMarked);
  for (const std::string& t : f.stillReserved) EXPECT_EQ(r.list->GetReservation(r.Find(t)), ENTRY_RSV_READ) << t;
  const int deleted = r.Find("Deleted filler");
  EXPECT_EQ(r.list->GetReservation(deleted), f.deleteState);
  // The gone mark and the cleared reservation must go together: either the host took the deletion
  // and both are set so, or neither is.
  EXPECT_EQ((r.list->GetFlags(deleted) & ITEM_GONE) != 0, f.deleteState == -1);
  for (const std::string& t : f.read) {
    EXPECT_EQ(r.list->GetReservation(r.Find(t)), -1) << t;
    EXPECT_GT(r.list->GetSize(r.Find(t)), 0) << t;
    EXPECT_LT(r.list->GetSize(r.Find(t)), 60000) << t;  // the long line was cut
  }
}

// Range leaves out its upper end, so 0 to 6 are the seven rows, 14 runs over both fronts. A new
// row needs a higher bound here.
INSTANTIATE_TEST_SUITE_P(Faults, MailFaults,
                         ::testing::Combine(::testing::Values(Front::pty, Front::telnet), ::testing::Range(0, 7)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == Front::pty ? "pty_" : "telnet_") +
                                  kFaults[std::get<1>(info.param)].name;
                         });

TEST_P(MailPatrol, ALineDroppedMidTransferKeepsTheReservationUntilTheNextPatrol) {
  qvtest::Watchdog watchdog("mail transfer cut", std::chrono::seconds(55));
  Start(MailWorld());
  // The command matched is the file name given for the download, so the cut comes with the
  // transfer that follows it. The second patrol gives the same name and succeeds, so the rule must
  // act on the first match only.
  sim->faults().add(nifsim::FaultRule::OnCommand("^" + BinaryName() + "$").drop(400));
  // Here the line itself is lost, so the patrol ends, unlike with a transfer that the host breaks
  // off.
  EXPECT_EQ(Run(), PATROL_LINE_LOST);
  EXPECT_TRUE(h.HasEvent(IDS_ATTACHMENT_NOT_RECEIVED));
  {
    Stored r = Load(receivedPath);
    const int bin = r.Find("Binary mail");
    EXPECT_EQ(r.list->GetReservation(bin), ENTRY_RSV_DOWNLOAD);
    EXPECT_EQ(r.list->GetFilePath(bin), "");
  }
  ASSERT_EQ(Run(), PATROL_DONE);
  Stored r = Load(receivedPath);
  const int bin = r.Find("Binary mail");
  EXPECT_EQ(r.list->GetReservation(bin), -1);
  EXPECT_EQ(qvtest::ReadFileBytes(r.list->GetFilePath(bin)), AttachmentBytes());
}

INSTANTIATE_TEST_SUITE_P(Fronts, MailPatrol, ::testing::Values(Front::pty, Front::telnet),
                         [](const auto& info) { return info.param == Front::pty ? "pty" : "telnet"; });

}  // namespace
