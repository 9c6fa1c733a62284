// Sending a reserved mail of 3,000 rows with a 130 KB attachment through the
// patrol's body requests, from the sent-text log through the last line, over
// the headless channel; against as many bare round trips over the same
// channel plus the encoding of the attachment (target: at most 3x).
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "platform/File.h"
#include "platform/FrameMessages.h"
#include "platform/HeadlessUiChannel.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"
#include "store/UuCodec.h"

namespace {

// Plays both ends of a mail transmission in one process. A worker thread sends line requests over
// the channel, while the main thread serves them and lets Requests pass them to the document. The
// worker opens the sent-text log, begins the body with the reserved record and then asks for lines
// until the answer is 0. The number of round trips this took sets the length of the baseline, so
// the send has to be measured first.
constexpr int kRows = 3000;
constexpr size_t kAttachment = 130 * 1024;
constexpr int kRounds = 5;

// Ignores the path and supplies generated rows of 65 to 68 characters. OpenFromFile appends, so a
// second call on one object would double the rows; the factory in main makes a new object each
// time.
class RowsComposition : public ComposedDocument {
 public:
  void OpenFromFile(const std::string&) override {
    for (int i = 0; i < kRows; ++i) rows_.push_back("row " + std::to_string(i) + std::string(60, 'x'));
  }
  int GetRowCount() const override { return static_cast<int>(rows_.size()); }
  std::vector<std::string> GetRowSnapshot() const override { return rows_; }
  bool IsEmpty() const override { return rows_.empty(); }

 private:
  std::vector<std::string> rows_;
};

// The main frame's part: the line requests to the document, as the router passes them.
class Requests : public qv::UiMessageHandler {
 public:
  explicit Requests(CNifDoc& doc) : doc_(doc) {}
  intptr_t OnMessage(const qv::Message& m) override {
    // A record payload starts the body whatever its subCode; only plain line requests are told
    // apart below.
    if (const auto* r = std::get_if<qv::LineRecordRequest>(&m.payload)) return doc_.BeginSendItem(r->record);
    const auto* r = std::get_if<qv::LineRequest>(&m.payload);
    if (!r) return 0;
    if (r->subCode == LINE_OPEN_SENT_LOG) return doc_.OpenMailTextFile(static_cast<int>(r->argument));
    if (r->subCode == LINE_NEXT_BODY_LINE) return doc_.NextSendLine();
    return 0;
  }

 private:
  CNifDoc& doc_;
};

// Answers at once without touching the document, which leaves the bare cost of a round trip.
class Echo : public qv::UiMessageHandler {
 public:
  intptr_t OnMessage(const qv::Message&) override { return 1; }
};

}  // namespace

int main() {
  char folderTemplate[] = "/tmp/quorvel-bench-send-XXXXXX";
  if (!mkdtemp(folderTemplate)) return 2;
  const std::string folder = std::string(folderTemplate) + "/";
  CNifDoc doc;
  doc.SetUserFolder(folder);
  doc.DeleteContents();
  doc.SetFirstRunDefaults("secret12");
  SetOpenDocument(&doc);
  doc.SetComposedDocumentFactory([] { return std::make_unique<RowsComposition>(); });
  size_t sentBytes = 0;
  // Counts the bytes instead of sending them. The total is not reset, so the printed figure covers
  // all rounds together.
  doc.SetLineSender([&](std::string_view text) { sentBytes += text.size(); });
  const std::string file = folder + "attachment.bin";
  {
    std::string bytes(kAttachment, '\0');
    // The i / 7 term keeps the bytes from repeating every 256: byte 0 is 0, byte 256 is 36.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + i / 7);
    std::ofstream(file, std::ios::binary) << bytes;
  }
  CItemArray* list = doc.OpenOrCreatePlaceListAt(3);
  CNifDoc::NewMailRequest req;
  req.destinations = "ABC00001";
  req.title = "bench";
  // The index is used on the list opened above, so the reservation has to land in the list of
  // place 3.
  const int index = doc.ReserveNewMail(req);
  list->SetFilePath(index, file);

  Requests requests(doc);
  int exchanges = 0;
  const double send = benchtiming::Best(kRounds, [&] {
    qv::HeadlessUiChannel channel(&requests);
    std::atomic<bool> done{false};
    int count = 0;
    std::thread worker([&] {
      CItemRecord rec;
      rec.m_pList = list;
      rec.m_pItem = list->GetAt(index);
      rec.m_nIndex = index;
      channel.send(qv::Message(WM_LINE_REQUEST, 0, qv::LineRequest{LINE_OPEN_SENT_LOG, 10, {}}));
      channel.send(qv::Message(WM_LINE_REQUEST, 0, qv::LineRecordRequest{LINE_BEGIN_BODY, &rec}));
      // Two requests are already done. The loop adds one per nonzero answer and the line after it
      // adds the final request that got 0, so three lines make 2 + 3 + 1 = 6.
      count = 2;
      while (channel.send(qv::Message(WM_LINE_REQUEST, 0, qv::LineRequest{LINE_NEXT_BODY_LINE, 0, {}})) != 0) ++count;
      ++count;
      // Set before Wake, so that the serving loop finds it true when it wakes and tests its
      // condition.
      done = true;
      channel.Wake();
    });
    channel.ServeWhile([&] { return !done.load(); }, std::chrono::seconds(120));
    worker.join();
    // Read after join, which makes the worker's plain int visible here. The last round's count is
    // the one kept.
    exchanges = count;
  });

  Echo echo;
  const double baseline = benchtiming::Best(kRounds, [&] {
    qv::HeadlessUiChannel channel(&echo);
    std::atomic<bool> done{false};
    std::thread worker([&] {
      for (int i = 0; i < exchanges; ++i) channel.send(qv::Message(WM_LINE_REQUEST, 0, qv::IntArgs{i, 0}));
      done = true;
      channel.Wake();
    });
    channel.ServeWhile([&] { return !done.load(); }, std::chrono::seconds(120));
    worker.join();
    // The send has to encode the attachment too, so its cost is added once per round. The test on
    // the result also keeps the call from being dropped.
    const std::string block = UuencodeFile(file);
    if (block.empty()) std::abort();
  });
  std::printf("%d exchanges, %zu bytes sent\n", exchanges, sentBytes);
  // The list stays held until here because each round's worker takes its record pointer from it.
  doc.ReleasePlaceList(list);
  SetOpenDocument(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return benchtiming::Report("bench_send_state", send, baseline, 3.0);
}
