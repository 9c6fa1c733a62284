// A byte string drives inserts, moves, deletes, lookups and handle names on a
// user document's place tree, with indexes that are often out of range. After
// every step the tree's links must still describe one tree (and at the end
// the index file's reader must accept it), and every index a view is told
// must name a place.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "FuzzScratch.h"
#include "TextFuzzSupport.h"
#include "platform/Archive.h"
#include "store/DocumentView.h"
#include "store/NifDoc.h"

using fuzzsupport::Check;

namespace {

// An empty user folder for the run (the operations make no files in it),
// removed at exit.
const std::string& Folder() {
  static const std::string folder = fuzzsupport::ScratchFolder("fuzz-tree");
  return folder;
}

// What the place tree view does with the hints it is given.
class TreeView : public DocumentView {
 public:
  explicit TreeView(CNifDoc& doc) : doc_(doc) {}
  void OnHint(uint32_t hint, const HintObject& object) override {
    const auto* t = std::get_if<HintTreeIndex>(&object);
    switch (hint) {
      case HINT_PLACE_DELETED:
      case HINT_PLACE_COLLAPSE:
        Check(t && t->index >= 0 && t->index < doc_.GetPlaceCount());
        doc_.GetPlaceTitle(t->index);
        break;
      case HINT_PLACE_NEW_MARK: Check(t && t->index >= -1 && t->index < doc_.GetPlaceCount()); break;
      case HINT_TREE_REBUILD: {
        // A rebuild walks the whole tree from the root.
        int seen = 0;
        Walk(0, &seen);
        Check(seen == doc_.GetPlaceCount());
        break;
      }
      default: break;
    }
  }

 private:
  void Walk(int index, int* seen) {
    Check(++*seen <= doc_.GetPlaceCount());
    for (int c = doc_.GetPlaceFirstChild(index); c != -1; c = doc_.GetPlaceNextSibling(c)) {
      Check(doc_.GetPlaceParent(c) == index);
      Walk(c, seen);
    }
  }
  CNifDoc& doc_;
};

// Every record reached once from the root, each child naming its parent and
// the sibling before it.
void CheckLinks(const CItemArray& tree) {
  const int count = tree.GetCount();
  std::vector<int> pending = {0};
  int reached = 0;
  while (!pending.empty()) {
    const int node = pending.back();
    pending.pop_back();
    Check(++reached <= count);
    int prev = -1;
    for (int c = tree.GetFirstChild(node); c != -1; c = tree.GetNextSibling(c)) {
      Check(c > 0 && c < count && tree.GetParent(c) == node && tree.GetPrevSibling(c) == prev);
      Check(reached + static_cast<int>(pending.size()) < count);
      pending.push_back(c);
      prev = c;
    }
    Check(tree.GetLastChild(node) == prev);
  }
  Check(reached == count);
}

// The index file's reader accepts only one consistent tree.
void CheckOneTree(CItemArray& tree) {
  std::string bytes;
  {
    qv::CArchive out(&bytes);
    tree.Serialize(out);
    out.Close();
  }
  CItemArray copy;
  qv::CArchive in(bytes);
  try {
    copy.Serialize(in);
  } catch (const qv::ArchiveError&) {
    std::abort();
  }
  Check(copy.GetCount() == tree.GetCount());
}

constexpr int kKinds[] = {KIND_FORUM,           KIND_FOLDER,           KIND_HOME_PARTY,    KIND_PATIO,
                          KIND_CONFERENCE,      KIND_PATIO_CONFERENCE, KIND_LIBRARY,       KIND_MAIL_FOLDER,
                          KIND_SERVICE_NOTICES, KIND_FAVORITES,        KIND_FORUM_NOTICES, KIND_SHORTCUT};
const char* const kIds[] = {"FABC", "", "NEW", "../x", "MAIL", "\x95\\"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size = std::min<size_t>(size, 900);  // 300 steps
  CNifDoc doc;
  doc.SetUserFolder(Folder());
  TreeView view(doc);
  doc.Views().AddView(&view);
  CItemArray& tree = doc.GetPlaceTree();
  tree.AddItemDefaults(-1, 0, 0, "", "ROOT", KIND_ROOT, 0);
  tree.AddItemDefaults(0, 0, 0, "", "MAIL", KIND_FOLDER, 0);

  // Indexes come as signed bytes: negative ones and ones past the end too.
  auto index = [&](uint8_t b) { return static_cast<int>(static_cast<int8_t>(b)) % (doc.GetPlaceCount() + 3); };
  for (size_t at = 0; at + 3 <= size; at += 3) {
    const uint8_t op = data[at], a = data[at + 1], b = data[at + 2];
    const char* id = kIds[b % std::size(kIds)];
    switch (op % 9) {
      case 0:
        if (doc.GetPlaceCount() < 200) doc.InsertPlace(index(a), id, "T", kKinds[b % std::size(kKinds)], "pw");
        break;
      case 1: doc.InsertMailFolder(index(a)); break;
      case 2: doc.InsertPlaceShortcut(index(a), index(b), "S"); break;
      case 3: doc.DeletePlace(index(a)); break;
      case 4: doc.MovePlace(index(a), index(b)); break;
      case 5: {
        doc.FindPlace(index(a), id, kKinds[b % std::size(kKinds)]);
        doc.FindMailFolderByNumber(b % 4);
        CItemRecord rec;
        doc.FindNoticePlace(&rec);
        Check(rec.m_pItem == nullptr || tree.IndexOfRecord(rec.m_pItem) >= 0);
        break;
      }
      case 6: {
        doc.SetPlaceHandleName(index(a), b & 1 ? "HANDLE" : "");
        std::string name;
        doc.GetHandleName(&name, index(b));
        Check(name.size() < ITEM_NAME_SIZE);
        CItemRecord rec;
        rec.m_nIndex = index(a);
        doc.GetHandleNameForPlace(&rec);
        const bool inside = rec.m_nIndex >= 0 && rec.m_nIndex < doc.GetPlaceCount();
        Check((rec.m_pItem != nullptr) == inside);
        break;
      }
      case 7:
        doc.SetPlaceUnread(doc.GetPlaceItem(index(a)), b & 1);
        doc.HasUnreadPlaceBelow(index(b));
        doc.CanInsertPlaceAt(index(a));
        doc.CanInsertFolderAt(index(a));
        doc.CanInsertMailFolderAt(index(b));
        break;
      default:
        doc.SetPlaceReservation(index(a), b);
        doc.PlaceHasReservation(index(b));
        doc.IsPlaceNew(index(a));
        break;
    }
    CheckLinks(tree);
  }
  CheckOneTree(tree);
  doc.Views().RemoveView(&view);
  return 0;
}
