// What the item pages of the properties window compute without a window: the
// rename of a place, a shortcut's link path, the forum short-name change, the
// fill texts (CP932 bytes), the reservation states an entry allows and the
// template labels by place kind. The pages themselves are in dialogs/gui.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Win32Types.h"

class CItem;
class CItemArray;
class CNifDoc;

// Messages of the pages.
inline constexpr UINT IDS_CLOSE_ROOM_QUESTION = 1035;  // Yes/No, No preselected
inline constexpr UINT IDS_CHANGE_SHORT_NAME = 1071;    // Yes/No
inline constexpr UINT IDS_BAD_DATE_TEXT = 1117;

// The title of a place: at most 63 bytes of text, cut on a whole character,
// and the views told (HINT_PLACE_TITLE). A host place (kinds 0 to 17) or a
// forum also renames the head item of its list, when it has one
// (HINT_ENTRY_TITLE {place, 0, keep}).
void RenamePlace(CNifDoc& doc, int treeIndex, std::string_view text);

// The titles from the place with that unique id up to the root (not
// included), joined by " / "; empty when no place has the id.
std::string PlaceLinkPath(const CItemArray& tree, int uniqueId);
// The title of the entry entryUid in the list of the place placeUid, read
// through the list cache; empty when either is not found.
std::string LinkedEntryTitle(CNifDoc& doc, int placeUid, int entryUid);

// Whether the short-name button may be pressed: 1 to 8 bytes, not the
// forum's short name now.
bool ShortNameButtonEnabled(std::string_view text, std::string_view current);
enum class ShortNameChange { Refused, Declined, DuringPatrol, Renamed };
// The button: the name's syntax (message 1150), the question 1071, then,
// unless an auto patrol runs (beep and IDS_NOT_DURING_PATROL), the files of the forum
// and every place below it renamed.
ShortNameChange ChangeForumShortName(CNifDoc& doc, int treeIndex, std::string_view text);

// The question 1035, then CNifDoc::RenumberPlaceFiles (which refuses during
// an auto patrol). Whether the user said Yes.
bool CloseRoomAsSaved(CNifDoc& doc, int treeIndex);

// Fill texts.
std::string ContentTypeText(DWORD flags);  // binary, NAPLPS, JPEG, else text
std::string LibraryKindText(int kind);     // -10 to -7; "(不明)" for others
std::string GoneText(DWORD flags);         // "削除済み" or "-"
std::string ReceivedMailStateText(DWORD flags, std::string_view key);
std::string NumberText(long value);
std::string CountText(long value);  // "-" for -1
std::string LinkText(long link);    // "(なし)" for 0 or less
// FormatFileTime; with cutMidnight a time at midnight (a date only) shows
// the date alone.
std::string DateText(const FILETIME& time, int style, bool cutMidnight = false);

// The read-only values of a conference room; a saved closed room (number
// above 20) shows "閉鎖" and dashes.
struct RoomTexts {
  std::string number, lines, unread, date;
  bool closable = false;
};
RoomTexts RoomFillTexts(int number, int lines, int unread, const FILETIME& time);

// The facts of an entry its reservation states depend on.
struct EntryFacts {
  int kind = 0;
  DWORD flags = 0;
  int lines = 0;
  int firstChild = -1;
  std::string id;   // the entry's m_szId
  std::string key;  // its m_szKey
  bool hasTime2 = false;
  int placeKind = -1;  // the owning place's kind
  std::string userId;  // the logged-in user ID
};
EntryFacts EntryFactsOf(const CItem& entry, int placeKind, std::string_view userId);
// Bit n set: state n (1 none to 7 delete) may be chosen.
uint32_t AllowedEntryStates(const EntryFacts& facts);
// The state a list selects for a stored reservation (-1 selects 1), and what
// a chosen state stores (1 stores -1).
int SelectedEntryState(int reserve);
int StoredEntryState(int state);

// The labels of the three template combos of a place kind (string ids; 0:
// no label, the combo is hidden).
std::array<UINT, 3> TemplateLabelIds(int placeKind);
