/*
 * Works out list contents and button states from plain numbers; the folder list alone reads the
 * document. TargetFolderRows walks the place tree and yields rows with the number a rule would
 * store, and the row to select. The button functions take a count and a selected index, and
 * AddressBookAfterDelete gives the index to select after a removal.
 */
#include "dialogs/core/MailAssistRules.h"

#include "platform/StringTable.h"
#include "store/Assist.h"
#include "store/Item.h"
#include "store/NifDoc.h"

namespace {

constexpr UINT kIdsNoChange = 66700;  // "変更なし"
constexpr int kImageReceived = 2;
constexpr int kImageFolder = 4;

}  // namespace

DWORD RuleMaskFromChecks(const RuleKindChecks& checks) {
  DWORD mask = 0;
  if (checks.text) mask |= CAssist::kKindText;
  if (checks.binary) mask |= CAssist::kKindBinary;
  if (checks.naplps) mask |= CAssist::kKindNaplps;
  if (checks.jpeg) mask |= CAssist::kKindJpeg;
  return mask;
}

RuleKindChecks ChecksFromRuleMask(DWORD mask) {
  return RuleKindChecks{(mask & CAssist::kKindText) != 0, (mask & CAssist::kKindBinary) != 0,
                        (mask & CAssist::kKindNaplps) != 0, (mask & CAssist::kKindJpeg) != 0};
}

TargetFolderList TargetFolderRows(CNifDoc& doc, int folderNumber) {
  TargetFolderList list;
  const int count = doc.GetPlaceCount();
  // Depth first from the root; the walk never visits more places than there are.
  std::vector<int> stack;
  if (count > 0) stack.push_back(0);
  int visited = 0;
  // The cap ends the walk even if sibling or child links form a loop.
  while (!stack.empty() && visited++ <= count) {
    const int index = stack.back();
    stack.pop_back();
    const CItem* place = doc.GetPlaceItem(index);
    if (!place) continue;
    const int next = doc.GetPlaceNextSibling(index);
    const int child = doc.GetPlaceFirstChild(index);
    // The stack is last in, first out: the child, pushed last, is popped first, so a subtree is
    // listed before the next sibling.
    if (index != 0 && next >= 0) stack.push_back(next);
    if (child >= 0) stack.push_back(child);
    if (place->m_nKind == KIND_RECEIVED_MAIL_PLACE) {
      TargetFolderRow row;
      row.treeIndex = index;
      row.folderNumber = 0;
      row.image = kImageReceived;
      row.text = qv::LoadString(kIdsNoChange);
      list.rows.push_back(std::move(row));
    } else if (place->m_nKind == KIND_MAIL_FOLDER) {
      TargetFolderRow row;
      row.treeIndex = index;
      row.folderNumber = place->m_nLink;
      row.image = kImageFolder;
      std::string path;
      doc.GetPlacePath(&path, index);
      row.text = std::string(place->m_szTitle) + " (" + path + ")";
      list.rows.push_back(std::move(row));
    }
  }
  if (list.rows.empty()) return list;
  list.selected = 0;
  for (size_t i = 0; i < list.rows.size(); ++i) {
    const TargetFolderRow& row = list.rows[i];
    // The first match wins. With folder numbers 0, 3 and 5, a rule for 5 selects row 2 and one for
    // 9 keeps row 0.
    const bool match = row.folderNumber == folderNumber;
    if (match) {
      list.selected = static_cast<int>(i);
      break;
    }
  }
  return list;
}

RuleButtons RuleListButtons(int count, int selection) {
  RuleButtons b;
  const bool selected = selection >= 0 && selection < count;
  b.properties = selected;
  b.remove = selected;
  // With 3 rules, selection 0 can move down only and selection 2 up only.
  b.up = selected && selection > 0;
  b.down = selected && selection < count - 1;
  return b;
}

AddressBookButtons AddressBookButtonsFor(int count, int selection) {
  AddressBookButtons b;
  const bool selected = selection >= 0 && selection < count;
  b.fields = selected;
  b.remove = selected;
  b.insert = selected;
  b.up = selected && selection > 0;
  b.down = selected && selection < count - 1;
  return b;
}

// count is the size after the removal: deleting entry 2 of 3 leaves 2 and gives 1, the new last
// one.
int AddressBookAfterDelete(int count, int deleted) {
  if (count <= 0) return -1;
  if (deleted < 0) return 0;
  return deleted < count ? deleted : count - 1;
}
