/*
 * Translates between the action bits of a reservation and the choices its editor shows.
 * ReserveDialogFor picks the editor for a kind and DefaultActionBits the starting bits;
 * LoadActionChoice then fills the radio and checks, and StoreActionBits turns them back into bits.
 * The last two must agree on what each option number means for a dialog.
 */
#include "dialogs/core/ReserveChoices.h"

#include "store/Reserve.h"

ReserveDialogKind ReserveDialogFor(int reserveKind) {
  switch (reserveKind) {
    case 6:
    case 8: return ReserveDialogKind::kForumMes;
    case 7: return ReserveDialogKind::kForumLib;
    case 9: return ReserveDialogKind::kMailReceive;
    case 14: return ReserveDialogKind::kList;
    default: return ReserveDialogKind::kBase;
  }
}

DWORD DefaultActionBits(int reserveKind) {
  switch (reserveKind) {
    case 0:
    case 6:
    case 7:
    case 8:
    case 9:
    case 13: return 0x10;
    case 3: return 2;
    default: return 1;
  }
}

ActionChoice LoadActionChoice(ReserveDialogKind dialog, DWORD bits) {
  ActionChoice c;
  switch (dialog) {
    case ReserveDialogKind::kForumMes:
      // Read new first, then titles only, then titles with comments; bits
      // that name none of them show the first choice.
      if (bits & RESERVE_ROOM_READ_NEW) c.option = 0;
      else if (bits & RESERVE_ROOM_TITLES_COMMENTS) c.option = 1;
      else if (bits & RESERVE_ROOM_TITLES) c.option = 2;
      break;
    case ReserveDialogKind::kForumLib:
      // Search wins when both bits are set and is also the fallback when neither is, so only the
      // directory bit alone gives option 1.
      c.option = (bits & RESERVE_LIBRARY_SEARCH) ? 0 : (bits & RESERVE_LIBRARY_DIRECTORY) ? 1 : 0;
      c.first = (bits & RESERVE_LIBRARY_NEW_ONLY) != 0;
      break;
    case ReserveDialogKind::kMailReceive:
      c.option = (bits & RESERVE_MAIL_READ_UNREAD) ? 0 : (bits & RESERVE_MAIL_LIST) ? 1 : 0;
      c.first = (bits & RESERVE_MAIL_DELETE_NEXT) != 0;
      c.second = (bits & RESERVE_MAIL_ALWAYS_LIST) != 0;
      break;
    case ReserveDialogKind::kList: c.option = (bits & RESERVE_CLIP_READ_ALL) ? 0 : 1; break;
    case ReserveDialogKind::kBase: break;
  }
  return c;
}

DWORD StoreActionBits(ReserveDialogKind dialog, const ActionChoice& c, DWORD bits) {
  switch (dialog) {
    case ReserveDialogKind::kForumMes: {
      // The array is indexed by option and must keep the order tested in LoadActionChoice. An
      // option outside 0 to 2, such as -1, stores the first entry.
      constexpr DWORD kBits[] = {RESERVE_ROOM_READ_NEW, RESERVE_ROOM_TITLES_COMMENTS, RESERVE_ROOM_TITLES};
      return kBits[c.option >= 0 && c.option < 3 ? c.option : 0];
    }
    case ReserveDialogKind::kForumLib:
      // The old bits are not merged in: a flag without a control here is dropped on storing.
      return (c.option == 1 ? RESERVE_LIBRARY_DIRECTORY : RESERVE_LIBRARY_SEARCH) |
             (c.first ? RESERVE_LIBRARY_NEW_ONLY : 0);
    case ReserveDialogKind::kMailReceive:
      return (c.option == 1 ? RESERVE_MAIL_LIST : RESERVE_MAIL_READ_UNREAD) | (c.first ? RESERVE_MAIL_DELETE_NEXT : 0) |
             (c.second ? RESERVE_MAIL_ALWAYS_LIST : 0);
    case ReserveDialogKind::kList: return c.option == 0 ? RESERVE_CLIP_READ_ALL : RESERVE_CLIP_LIST;
    case ReserveDialogKind::kBase: return bits;
  }
  return bits;
}

bool MailDeleteEnabled(const ActionChoice& choice) { return choice.option == 0; }
