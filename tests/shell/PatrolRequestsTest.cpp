// The patrol's store requests through the headless main frame: a worker
// thread sends them as the patrol does while the test thread serves them as
// the UI thread. The sent lines, the answers, the copy in the outgoing body
// file, the attachment blocks (decoded by uudecode) and the holds of lists.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/File.h"
#include "platform/FrameMessages.h"
#include "platform/StringTable.h"
#include "platform/UiChannel.h"
#include "shell/core/HeadlessMainFrame.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

// The fixture and the worker in the last test open the list under this same place number, so both
// work on one list.
constexpr int kOutgoing = 3;

// A composition whose rows are its file's lines; the test may change them.
class FakeComposition : public ComposedDocument {
 public:
  // Rows are appended, so the object is expected to be new. A last row without CRLF is kept: end
  // is then the text's size, and the step of two carries the loop past its condition. Two line
  // ends in a row give an empty row.
  void OpenFromFile(const std::string& path) override {
    const std::string text = qvtest::ReadFileBytes(path);
    size_t at = 0;
    while (at < text.size()) {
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

// Sets up a store, a headless frame and a line sender that records instead of transmitting. The
// test thread acts as the UI thread, so requests from a worker are answered only while it serves
// the frame.
class RequestFixture {
 public:
  RequestFixture() : folder(dir.path() + "/ABC12345/") {
    qv::File::CreateFolder(folder);
    doc.SetUserFolder(folder);
    doc.DeleteContents();
    doc.SetFirstRunDefaults("secret12");
    SetOpenDocument(&doc);
    doc.SetComposedDocumentFactory([this] {
      auto made = std::make_unique<FakeComposition>();
      // Ownership goes to the document with the return. This plain pointer lets a test edit the
      // rows and is usable only while the document keeps the composition.
      last = made.get();
      return made;
    });
    frame = std::make_unique<HeadlessMainFrame>(doc);
    doc.SetLineSender([this](std::string_view text) {
      // The same mutex guards the copy made in Sent(), so lines can be recorded and read on
      // different threads.
      std::lock_guard lock(mutex);
      sent.emplace_back(text);
    });
    outgoing = doc.OpenOrCreatePlaceListAt(kOutgoing);
  }
  // Undoes the constructor in reverse: the list is given back while the document is alive, then
  // the frame, which refers to the document, goes before it. The global document pointer is
  // cleared last, so that it does not outlive this fixture.
  ~RequestFixture() {
    if (outgoing) doc.ReleasePlaceList(outgoing);
    frame.reset();
    SetOpenDocument(nullptr);
  }

  // A reserved mail with these composition rows and attachments.
  int Mail(const std::vector<std::string>& rows, const std::vector<std::string>& files) {
    CNifDoc::NewMailRequest req;
    req.destinations = "ABC00001";
    req.title = "subject";
    const int index = doc.ReserveNewMail(req);
    const int number = outgoing->GetNumber(index);
    if (!rows.empty()) {
      std::string text;
      for (const std::string& row : rows) text += row + "\r\n";
      char name[32];
      std::snprintf(name, sizeof name, "~C%06d.MSG", number);
      std::ofstream(folder + name, std::ios::binary) << text;
    }
    std::string paths;
    // Paths are joined by line feeds, and an empty last entry leaves a trailing one: {a, b, ""}
    // becomes "a\nb\n".
    for (const std::string& file : files) paths += (paths.empty() ? "" : "\n") + file;
    outgoing->SetFilePath(index, paths);
    return index;
  }
  std::string MakeFile(const std::string& name, size_t size) {
    std::string bytes;
    // A fixed pattern that includes bytes outside plain text: byte 0 is 0, and byte 40 is 280 + 3
    // = 283, cut to 27.
    for (size_t i = 0; i < size; ++i) bytes += static_cast<char>((i * 7 + i / 13) & 0xFF);
    std::ofstream(folder + name, std::ios::binary) << bytes;
    return folder + name;
  }

  // What the worker got back: the answer to opening the log, the answer to beginning the body,
  // each nonzero answer to a line request, and their sum.
  struct Run {
    intptr_t position = 0;
    intptr_t begin = 0;
    std::vector<intptr_t> answers;
    intptr_t total = 0;
  };
  // The worker's side of one send; between the owner's served messages
  // betweenMessages runs on the owner thread.
  Run Send(int index, const std::function<void()>& betweenMessages = nullptr) {
    Run run;
    std::atomic<bool> done{false};
    // The worker passes this record's address in its request, so the record must outlive the
    // thread. The join before the return ensures that.
    CItemRecord rec;
    rec.m_pList = outgoing;
    rec.m_pItem = outgoing->GetAt(index);
    rec.m_nIndex = index;
    std::snprintf(rec.m_szText, sizeof rec.m_szText, "%s", "Taro");
    qvtest::Watchdog watchdog("the patrol requests", std::chrono::seconds(60));
    std::thread worker([&] {
      qv::UiChannel& channel = qv::MainFrameChannel();
      run.position = channel.send(
          qv::Message(WM_LINE_REQUEST, doc.GetDocumentSerial(), qv::LineRequest{LINE_OPEN_SENT_LOG, 10, {}}));
      run.begin = channel.send(
          qv::Message(WM_LINE_REQUEST, doc.GetDocumentSerial(), qv::LineRecordRequest{LINE_BEGIN_BODY, &rec}));
      // Zero is the end mark. A refused begin needs no branch of its own, because the first line
      // request then answers 0 as well.
      for (;;) {
        const intptr_t n = channel.send(
            qv::Message(WM_LINE_REQUEST, doc.GetDocumentSerial(), qv::LineRequest{LINE_NEXT_BODY_LINE, 0, {}}));
        if (n == 0) break;
        run.answers.push_back(n);
        run.total += n;
      }
      // The flag is set before the wake, so the serving loop finds it true when it looks again.
      done = true;
      qv::MainFrameChannel().Wake();
    });
    EXPECT_TRUE(frame->ServeUntil(
        [&] {
          // Runs on the owner thread between served messages, so the callback can change the open
          // composition without a lock.
          if (betweenMessages) betweenMessages();
          return done.load();
        },
        60000));
    worker.join();
    return run;
  }
  std::vector<std::string> Sent() {
    std::lock_guard lock(mutex);
    return sent;
  }
  int64_t BodyLength() {
    const std::string path = outgoing->GetDataFilePath();
    return static_cast<int64_t>(qvtest::ReadFileBytes(path).size());
  }

  // The order of the members matters: folder is built from dir, and frame from doc. Destruction
  // runs the other way round.
  qvtest::TempDir dir;
  std::string folder;
  qvtest::RecordingUi ui;
  CNifDoc doc;
  std::unique_ptr<HeadlessMainFrame> frame;
  CItemArray* outgoing = nullptr;
  FakeComposition* last = nullptr;
  std::mutex mutex;
  std::vector<std::string> sent;
};

// The blocks of the captured lines after the bare CRs, each as a file of LF lines.
std::vector<std::string> Blocks(const std::vector<std::string>& lines) {
  std::vector<std::string> blocks;
  for (const std::string& line : lines) {
    if (line == "\r") {
      blocks.emplace_back();
      continue;
    }
    if (blocks.empty()) continue;
    std::string unix = line;
    if (!unix.empty() && unix.back() == '\r') unix.back() = '\n';
    blocks.back() += unix;
  }
  return blocks;
}

void RequireUudecode() {
  ASSERT_EQ(std::system("command -v uudecode >/dev/null 2>&1"), 0)
      << "uudecode (Debian package sharutils) is needed by this test";
}

}  // namespace

TEST(PatrolRequests, RowsAreSentWithCrAndLoggedWithCrLf) {
  RequestFixture r;
  const std::string row70(70, 'a');
  const int index = r.Mail({row70, "", "tail"}, {});
  const int64_t before = r.BodyLength();
  const auto run = r.Send(index);
  EXPECT_EQ(run.position, before);
  EXPECT_EQ(run.begin, 1);
  // Each answer is the logged length, the row plus CRLF: 70 + 2, 0 + 2 and 4 + 2. The sender gets
  // one byte less per row, as it takes CR alone.
  EXPECT_EQ(run.answers, (std::vector<intptr_t>{72, 2, 6}));
  EXPECT_EQ(r.Sent(), (std::vector<std::string>{row70 + "\r", "\r", "tail\r"}));
  EXPECT_EQ(r.BodyLength() - before, run.total);
  EXPECT_TRUE(r.doc.IsSentTextLogged() == false);  // closed at the end
}

TEST(PatrolRequests, AttachmentBlocksFollowABareCrAndDecodeToTheFiles) {
  RequireUudecode();
  RequestFixture r;
  const std::string a = r.MakeFile("a.bin", 1000);
  // Both endings of a uuencoded file are covered. At 45 bytes a line, 135 bytes end on a full
  // line, while 1,000 bytes are 22 full lines and a short one of 10.
  const std::string b = r.MakeFile("b.bin", 45 * 3);
  const int index = r.Mail({}, {a, b, ""});  // an empty piece after the last path
  const int64_t before = r.BodyLength();
  const auto run = r.Send(index);
  EXPECT_EQ(run.begin, 1);
  const auto sent = r.Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], "\r");
  EXPECT_EQ(sent[1], "begin 600 a.bin\r");
  for (const std::string& line : sent) {
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\r');
    // The first CR is also the last byte, so no sent line holds a second line end.
    EXPECT_EQ(line.find('\r'), line.size() - 1);
  }
  const auto blocks = Blocks(sent);
  ASSERT_EQ(blocks.size(), 2u);
  for (const std::string& block : blocks) {
    // The "`" line has length zero and closes the data ahead of "end".
    EXPECT_NE(block.find("\n`\nend\n"), std::string::npos);
  }
  EXPECT_EQ(r.BodyLength() - before, run.total);
  CItemArray* list = r.outgoing;
  // Sending marks the item itself, since its logged body now holds uuencoded blocks.
  EXPECT_TRUE(list->GetFlags(index) & ITEM_HAS_UUENCODE);
  // uudecode writes each file under its begin-line name, in the folder it runs in.
  const std::string out = r.dir.path() + "/decoded/";
  qv::File::CreateFolder(out);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::string encoded = out + "block" + std::to_string(i) + ".uu";
    std::ofstream(encoded, std::ios::binary) << blocks[i];
    ASSERT_EQ(std::system(("cd '" + out + "' && uudecode '" + encoded + "'").c_str()), 0);
  }
  EXPECT_EQ(std::system(("cmp -s '" + a + "' '" + out + "a.bin'").c_str()), 0);
  EXPECT_EQ(std::system(("cmp -s '" + b + "' '" + out + "b.bin'").c_str()), 0);
}

TEST(PatrolRequests, TheSentRowsAreTheSnapshotWhileTheUserEdits) {
  RequestFixture r;
  std::vector<std::string> rows;
  for (int i = 0; i < 50; ++i) rows.push_back("row " + std::to_string(i));
  const int index = r.Mail(rows, {});
  int edits = 0;
  // Each edit inserts at the front and shifts the rows. A sender that read the live composition by
  // index would meet "row 0" again at index 1 after sending it, so the exact list below proves
  // that a copy is sent.
  const auto run = r.Send(index, [&] {
    // The owner thread edits the open composition between two requests.
    if (r.last && !r.last->rows.empty()) {
      r.last->rows.insert(r.last->rows.begin(), "edited " + std::to_string(edits++));
    }
  });
  // Makes sure the edits did happen; without them the comparison would prove nothing.
  EXPECT_GT(edits, 0);
  std::vector<std::string> expected;
  for (const std::string& row : rows) expected.push_back(row + "\r");
  EXPECT_EQ(r.Sent(), expected);
  EXPECT_EQ(static_cast<int>(run.answers.size()), 50);
}

TEST(PatrolRequests, StaleAndBrokenSendsAnswerZero) {
  RequestFixture r;
  const int index = r.Mail({"one"}, {r.folder + "missing.bin"});
  // An attachment that cannot be read: nothing goes out.
  auto run = r.Send(index);
  // The mail also has the good row "one", yet not even that is sent: the unreadable attachment
  // must stop the send before its first line.
  EXPECT_EQ(run.begin, 0);
  EXPECT_TRUE(run.answers.empty());
  EXPECT_TRUE(r.Sent().empty());
  // A folder is no attachment either.
  r.outgoing->SetFilePath(index, r.folder);
  run = r.Send(index);
  EXPECT_EQ(run.begin, 0);
  // A composition without its file is empty: only the end.
  r.outgoing->SetFilePath(index, "");
  const int empty = r.Mail({}, {});
  run = r.Send(empty);
  EXPECT_EQ(run.begin, 1);
  EXPECT_TRUE(run.answers.empty());
  // The next line without a begun send.
  EXPECT_EQ(r.doc.NextSendLine(), 0);
  // A record that is no longer in the list.
  CItem stray;
  CItemRecord rec;
  rec.m_pList = r.outgoing;
  // The item's address is compared with the list's contents, and this item was never added. The
  // second try also names a list that the document does not hold.
  rec.m_pItem = &stray;
  EXPECT_EQ(r.doc.BeginSendItem(&rec), 0);
  CItemArray released;
  rec.m_pList = &released;
  EXPECT_EQ(r.doc.BeginSendItem(&rec), 0);
}

// The stages fix the order: the worker takes the list and deletes the first mail (1), the third
// thread tries the second mail (2), and only then does the worker release its hold (3). Both
// requests are served on the test thread, so the outcome must depend on who sent them.
TEST(PatrolRequests, ARequestServedForTheHoldingWorkerIsItsOwn) {
  RequestFixture r;
  const int first = r.Mail({"a"}, {});
  const int second = r.Mail({"b"}, {});
  const int secondUid = r.outgoing->GetUniqueId(second);
  const int firstUid = r.outgoing->GetUniqueId(first);
  std::atomic<int> stage{0};
  qvtest::Watchdog watchdog("the holds", std::chrono::seconds(60));
  auto deleteRequest = [&](int uid) {
    CItemRecord rec;
    rec.m_pList = r.outgoing;
    // The index is looked up by unique ID for every request, because the first deletion shifts the
    // items behind it.
    rec.m_nIndex = r.outgoing->FindByUniqueId(uid);
    rec.m_pItem = r.outgoing->GetAt(rec.m_nIndex);
    qv::MainFrameChannel().send(
        qv::Message(WM_LINE_REQUEST, r.doc.GetDocumentSerial(), qv::LineRecordRequest{LINE_DELETE_ITEM, &rec}));
  };
  std::thread worker([&] {
    CItemArray* held = r.doc.OpenPlaceListAt(kOutgoing);  // the patrol holds the list
    deleteRequest(firstUid);
    stage = 1;
    while (stage.load() < 2) std::this_thread::yield();
    r.doc.ReleasePlaceList(held);
    stage = 3;
    qv::MainFrameChannel().Wake();
  });
  std::thread third([&] {
    while (stage.load() < 1) std::this_thread::yield();
    deleteRequest(secondUid);  // refused: the worker still holds the list
    stage = 2;
  });
  EXPECT_TRUE(r.frame->ServeUntil([&] { return stage.load() == 3; }, 60000));
  worker.join();
  third.join();
  EXPECT_EQ(r.outgoing->FindByUniqueId(firstUid), -1);
  EXPECT_GT(r.outgoing->FindByUniqueId(secondUid), 0);
  // Handles whatever is still queued before the event list is searched for the refusal text.
  r.frame->Channel().ProcessPending();
  bool refused = false;
  for (int i = 0; i < r.doc.GetEventCount(); ++i)
    if (r.doc.GetEvent(i)->m_strText == qv::LoadString(1075)) refused = true;
  EXPECT_TRUE(refused);
}
