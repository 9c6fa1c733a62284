// The three opening readers and a forum entry over fuzzed host replies on
// an in-memory line: each ends with a defined result, never sends after a
// result code, and keeps an opening within one capture.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MemoryHost.h"
#include "patrol/areas/Navigator.h"
#include "patrol/areas/NavigatorDocument.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

namespace {

class NullDocument final : public NavigatorDocument {
 public:
  void StoreOpeningText(std::string_view text, CItem*, int, int) override {
    if (text.size() > CNavigator::kMaxOpening) std::abort();
  }
  bool OnServicePasswordChanged(const std::string&) override { return true; }
};

bool Defined(int r) { return r >= -22 && r <= 5; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int which = data[0] % 4;
  CPatrolContext context;
  CItemArray tree;
  tree.AddItemDefaults(-1, 0, 0, "", "root", KIND_ROOT, 0);
  const int forum = tree.AddForum(0, "FPCUG", "forum");
  const int room = tree.AddItemDefaults(forum + 3, 1, 0, "FPCUG", "room", KIND_CONFERENCE, 0);
  context.placeTree = &tree;
  CPatrolContext::CopyField(context.userId, sizeof context.userId, "ABC12345");
  MemoryHost host(context, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  CPatrolSession session(&context);
  host.Start(session);
  NullDocument doc;
  CNavigator nav(session, doc);
  std::string text;
  int r = 0;
  switch (which) {
    case 0: r = nav.ReadForumOpening(&text); break;
    case 1: r = nav.ReadPatioOpening(&text); break;
    case 2: r = nav.ReadHomePartyOpening(&text); break;
    default: {
      CItemRecord record;
      record.m_nIndex = room;
      record.m_pItem = tree.GetAt(room);
      r = nav.GoToPlace(&record);
      break;
    }
  }
  if (!Defined(r) || r == PATROL_FORUM_RENAMED) std::abort();
  if (text.size() > CNavigator::kMaxOpening) std::abort();
  return 0;
}
