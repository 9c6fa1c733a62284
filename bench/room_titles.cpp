// Storing a title list of 2,000 lines, half of them comments on messages the
// room already holds, into a room list of 20,000 messages, fed by an
// in-memory host (no line), against loading that room's index file once in
// the same run. Catches a walk of the whole list per line to find the
// message commented on, and a list copied or re-read per line.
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
#include "patrol/areas/ConferenceRooms.h"
#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "support/TempDir.h"

namespace {

constexpr int kMessages = 20000;
constexpr int kLines = 2000;
constexpr double kTarget = 4.0;

using ListDocument = BenchPatrolDocument;

// The far end in memory: the title list arrives in chunks from a second
// thread as the queue has room (as the line would bring it), the room
// prompt answers "E".
class MemoryRoom final : public qv::UiChannel {
 public:
  MemoryRoom(CPatrolContext& context, std::string list) : c_(context), list_(std::move(list)) { c_.channel = this; }
  ~MemoryRoom() override {
    if (feeder_.joinable()) feeder_.join();
  }
  intptr_t send(qv::Message message) override {
    if (message.code != WM_LINE_REQUEST) return 0;
    const auto* request = std::get_if<qv::LineRequest>(&message.payload);
    if (!request || request->subCode != LINE_SEND_TEXT) return 0;
    if (request->text.rfind("RM", 0) == 0) {
      feeder_ = std::thread([this] {
        for (size_t at = 0; at < list_.size(); at += 4096) {
          const std::string chunk = list_.substr(at, 4096);
          c_.QueueText(chunk.data(), static_cast<int>(chunk.size()), [this](int ms) { c_.WaitForSpace(ms); });
        }
      });
    } else if (request->text == "E\r") {
      if (feeder_.joinable()) feeder_.join();
      const std::string prompt = "\r\nCCS(N)>";
      c_.QueueText(prompt.data(), static_cast<int>(prompt.size()), [this](int ms) { c_.WaitForSpace(ms); });
    }
    return 0;
  }
  void post(qv::PostedMessage) override {}
  bool ServeWhile(const std::function<bool()>&, std::chrono::milliseconds) override { return false; }
  void Wake() override {}
  bool IsOwnerThread() const override { return true; }

 private:
  CPatrolContext& c_;
  std::string list_;
  std::thread feeder_;
};

// The header and lines as the host prints them.
std::string TitleList() {
  std::string text = qvtest::Sjis("\r\n番号") + std::string(24, ' ') + "ID" + std::string(8, ' ') + "TO" +
                     std::string(4, ' ') + "CO" + std::string(4, ' ') + qvtest::Sjis("題名");
  for (int i = 0; i < kLines; ++i) {
    const int number = kMessages + 1 + i;
    // Every second line comments on a message spread over the whole list.
    const int to = i % 2 ? (i * 9973) % kMessages + 1 : 0;
    char line[128];
    std::snprintf(line, sizeof line, "%6d          12/24 10:05 ABC12345  %6d%6dtitle of %d", number, to, 0, number);
    text += "\r\n";
    text += line;
  }
  return text + "\r\nCCS(N)>";
}

}  // namespace

int main() {
  qvtest::TempDir dir;
  const std::string path = dir.path() + "/ROOM.IDX";
  {
    CItemArray list;
    list.AddItemDefaults(-1, 0, 0, "", "room", KIND_SUBFOLDER, 0);
    for (int n = 1; n <= kMessages; ++n) {
      CItem item;
      item.m_nKind = KIND_MESSAGE;
      item.m_nNumber = n;
      item.SetTitle(("title of " + std::to_string(n)).c_str());
      CItemRecord rec;
      rec.m_pItem = &item;
      rec.m_nIndex = 0;
      rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_NUMBER | ITEM_FIELD_TITLE;
      list.AppendItem(&rec);
    }
    list.m_nLastNumber = kMessages;
    if (list.Save(path) != 1) {
      std::fprintf(stderr, "room_titles: could not save %s\n", path.c_str());
      return 2;
    }
  }
  CItemArray tree;
  tree.AddItemDefaults(-1, 0, 0, "", "root", KIND_ROOT, 0);
  const int forum = tree.AddForum(0, "FBENCH", "forum");
  const int room = tree.AddItem(forum + 3, 1, 0, "FBENCH", "room", KIND_CONFERENCE, 0, {}, "", "", 0, 0);

  const double baseline = benchtiming::Best(5, [&] {
    CItemArray list;
    list.Load(path, tree.GetAt(room));
  });

  const std::string titles = TitleList();
  double measured = 1e30;
  int stored = 0;
  for (int run = 0; run < 3; ++run) {
    CItemArray list;
    list.Load(path, tree.GetAt(room));
    ListDocument doc;
    doc.list = &list;
    CPatrolContext context;
    context.placeTree = &tree;
    context.patrolDocument = &doc;
    MemoryRoom host(context, titles);
    CPatrolSession session(&context);
    context.timeout = 10000;
    context.settleTime = 1;
    session.m_pCurrent = tree.GetAt(room);
    CItemRecord record;
    record.m_nIndex = room;
    record.m_pItem = tree.GetAt(room);
    CConferenceRooms rooms(session, doc);
    measured = std::min(measured, benchtiming::Best(1, [&] { rooms.ReadRoomTitles(&record, TRUE); }));
    stored = list.GetCount() - 1 - kMessages;
  }
  if (stored != kLines) {
    std::fprintf(stderr, "room_titles: %d of %d lines stored\n", stored, kLines);
    return 2;
  }
  return benchtiming::Report("room_titles (2,000 title lines into 20,000 messages)", measured, baseline, kTarget);
}
