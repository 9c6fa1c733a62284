// Storing a library listing of 5,000 file lines, half of them files the
// library already holds, into a library list of 20,000 entries, fed by an
// in-memory host (no line), against loading that list's index file once in
// the same run. Catches a search of the whole list per line to find a known
// file number, and a list copied or re-read per line.
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "BenchPatrolDocument.h"
#include "BenchTiming.h"
#include "patrol/PatrolContext.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/LibraryArea.h"
#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "support/TempDir.h"

namespace {

constexpr int kEntries = 20000;
// File numbers have four columns: the list holds files 1-7499 the host still
// lists and older entries it no longer does (number 0); the new files of the
// listing take 7500-9999.
constexpr int kListed = 7499;
constexpr int kLines = 5000;
constexpr double kTarget = 4.0;
constexpr DWORD kDirectory = 0x20;

using ListDocument = BenchPatrolDocument;

// The far end in memory: after "DIR" the listing arrives in chunks from a
// second thread as the queue has room (as the line would bring it).
class MemoryLibrary final : public qv::UiChannel {
 public:
  MemoryLibrary(CPatrolContext& context, std::string listing) : c_(context), listing_(std::move(listing)) {
    c_.channel = this;
  }
  ~MemoryLibrary() override {
    if (feeder_.joinable()) feeder_.join();
  }
  intptr_t send(qv::Message message) override {
    if (message.code != WM_LINE_REQUEST) return 0;
    const auto* request = std::get_if<qv::LineRequest>(&message.payload);
    if (!request || request->subCode != LINE_SEND_TEXT || request->text != "DIR\r") return 0;
    feeder_ = std::thread([this] {
      for (size_t at = 0; at < listing_.size(); at += 4096) {
        const std::string chunk = listing_.substr(at, 4096);
        c_.QueueText(chunk.data(), static_cast<int>(chunk.size()), [this](int ms) { c_.WaitForSpace(ms); });
      }
    });
    return 0;
  }
  void post(qv::PostedMessage) override {}
  bool ServeWhile(const std::function<bool()>&, std::chrono::milliseconds) override { return false; }
  void Wake() override {}
  bool IsOwnerThread() const override { return true; }

 private:
  CPatrolContext& c_;
  std::string listing_;
  std::thread feeder_;
};

// The header, the file lines in their columns and the last prompt.
std::string Listing() {
  std::string text = qvtest::Sjis("\r\n番号  ID       登録日   バイト  参照 種 データ名");
  for (int i = 0; i < kLines; ++i) {
    // Every second line is a file the list holds, spread over the whole list.
    const int number = i % 2 ? (i * 9973) % kListed + 1 : kListed + 1 + i / 2;
    char line[128];
    std::snprintf(line, sizeof line, "%4d  ABC12345 26/12/20 %7d %4d T FILE%05d.TXT", number, 1000 + i, i % 100,
                  number);
    text += "\r\n";
    text += line;
  }
  return text + qvtest::Sjis("\r\n＞");
}

}  // namespace

int main() {
  qvtest::TempDir dir;
  const std::string path = dir.path() + "/LIB.IDX";
  {
    CItemArray list;
    list.AddItemDefaults(-1, 0, 0, "", "library", KIND_SUBFOLDER, 0);
    for (int n = 1; n <= kEntries; ++n) {
      CItem item;
      item.m_nKind = KIND_LIB_TEXT;
      item.m_nNumber = n <= kListed ? n : 0;
      item.SetTitle(("FILE" + std::to_string(n) + ".TXT").c_str());
      CItemRecord rec;
      rec.m_pItem = &item;
      rec.m_nIndex = 0;
      rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_NUMBER | ITEM_FIELD_TITLE;
      list.AppendItem(&rec);
    }
    if (list.Save(path) != 1) {
      std::fprintf(stderr, "library_list: could not save %s\n", path.c_str());
      return 2;
    }
  }
  CItemArray tree;
  tree.AddItemDefaults(-1, 0, 0, "", "root", KIND_ROOT, 0);
  const int forum = tree.AddForum(0, "FBENCH", "forum");
  const int library = tree.AddItem(forum + 4, 1, 0, "FBENCH", "library", KIND_LIBRARY, 0, {}, "", "", 0, 0);

  const double baseline = benchtiming::Best(5, [&] {
    CItemArray list;
    list.Load(path, tree.GetAt(library));
  });

  const std::string listing = Listing();
  double measured = 1e30;
  int added = 0;
  for (int run = 0; run < 3; ++run) {
    CItemArray list;
    list.Load(path, tree.GetAt(library));
    ListDocument doc;
    doc.list = &list;
    CPatrolContext context;
    context.placeTree = &tree;
    context.patrolDocument = &doc;
    MemoryLibrary host(context, listing);
    CPatrolSession session(&context);
    context.timeout = 10000;
    context.settleTime = 1;
    session.m_pPlaceTree = &tree;
    session.m_pCurrent = tree.GetAt(library);
    CItemRecord record;
    record.m_nIndex = library;
    record.m_pItem = tree.GetAt(library);
    CLibraryArea area(session, doc);
    measured = std::min(measured, benchtiming::Best(1, [&] { area.SearchLibrary(&record, kDirectory); }));
    added = list.GetCount() - 1 - kEntries;
  }
  if (added != kLines / 2) {
    std::fprintf(stderr, "library_list: %d of %d new files stored\n", added, kLines / 2);
    return 2;
  }
  return benchtiming::Report("library_list (5,000 file lines into 20,000 entries)", measured, baseline, kTarget);
}
