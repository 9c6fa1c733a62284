// The reservation-definition editors without a window: the dialog that edits
// a definition of each reservation kind, the action bits a new definition
// starts with, and each dialog's choices read from and written to the bits.
#pragma once

#include "platform/Win32Types.h"

inline constexpr int kReserveKinds = 15;

enum class ReserveDialogKind { kBase, kForumMes, kForumLib, kMailReceive, kList };

// The dialog of a reservation kind 0 to 14: the conference one for 6 and 8,
// the library one for 7, the mail one for 9, the list one for 14, else the
// base dialog (which keeps the bits as they are).
ReserveDialogKind ReserveDialogFor(int reserveKind);
// 0x10 for kinds 0, 6, 7, 8, 9 and 13; 2 for kind 3; 1 for the others.
DWORD DefaultActionBits(int reserveKind);

// What a kind dialog shows: the radio chosen (0 the first) and its checks
// (library: new only; mail: delete at the next patrol, always list).
struct ActionChoice {
  int option = 0;
  bool first = false;
  bool second = false;
};

ActionChoice LoadActionChoice(ReserveDialogKind dialog, DWORD bits);
// The base dialog keeps bits; the kind dialogs store their choice whole.
DWORD StoreActionBits(ReserveDialogKind dialog, const ActionChoice& choice, DWORD bits);
// The mail dialog's delete check is enabled only with "read all" chosen.
bool MailDeleteEnabled(const ActionChoice& choice);
