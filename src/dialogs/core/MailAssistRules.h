// What the mail-assistant and address-book pages compute without a window:
// a rule's kind checks and its mask, the rows of the target-folder list, and
// the enabling of the list buttons. Pure functions over CP932 bytes.
#pragma once

#include <string>
#include <vector>

#include "platform/Win32Types.h"

class CNifDoc;

// The four content-kind checks of a rule.
struct RuleKindChecks {
  bool text = false;
  bool binary = false;
  bool naplps = false;
  bool jpeg = false;
  bool operator==(const RuleKindChecks&) const = default;
};

DWORD RuleMaskFromChecks(const RuleKindChecks& checks);
RuleKindChecks ChecksFromRuleMask(DWORD mask);

// One row of the target-folder list: the received-mail place shown as
// "変更なし" (folder number 0), or a mail folder as its title and its path.
struct TargetFolderRow {
  int treeIndex = -1;
  int folderNumber = 0;  // what the rule stores when the row is chosen
  int image = 0;
  std::string text;  // CP932
};

struct TargetFolderList {
  std::vector<TargetFolderRow> rows;
  int selected = -1;  // the row of the rule's folder, else the first; -1 when empty
};

// Every received-mail place and mail folder in tree order; the row whose
// folder number equals folderNumber is selected, else the first row.
TargetFolderList TargetFolderRows(CNifDoc& doc, int folderNumber);

// Enabling of the rule list's buttons for a list of count rules and the
// selected row (-1: none).
struct RuleButtons {
  bool properties = false;
  bool remove = false;
  bool up = false;
  bool down = false;
  bool operator==(const RuleButtons&) const = default;
};
RuleButtons RuleListButtons(int count, int selection);

// Enabling of the address book's controls for count entries and the edited
// entry (-1: none). The three fields follow "remove".
struct AddressBookButtons {
  bool fields = false;
  bool remove = false;
  bool insert = false;
  bool up = false;
  bool down = false;
  bool operator==(const AddressBookButtons&) const = default;
};
AddressBookButtons AddressBookButtonsFor(int count, int selection);

// The entry selected after entry deleted was removed from a list that now
// holds count entries: the same position, else the new last one, else -1.
int AddressBookAfterDelete(int count, int deleted);

// Swaps entry index with its neighbour (direction -1 up, +1 down); false
// when either is outside the list.
template <typename Vector>
bool SwapWithNeighbour(Vector& entries, int index, int direction) {
  const int other = index + direction;
  const int n = static_cast<int>(entries.size());
  if (index < 0 || index >= n || other < 0 || other >= n || direction == 0) return false;
  std::swap(entries[static_cast<size_t>(index)], entries[static_cast<size_t>(other)]);
  return true;
}
