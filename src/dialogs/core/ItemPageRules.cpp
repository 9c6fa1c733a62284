/*
 * Holds the rules behind the property pages of places and entries: renaming, the texts shown for
 * flags, counts and dates, and the reservation states an entry may take. The text functions only
 * turn values into strings, while the renaming and closing functions change the document, some
 * after asking the user. For an entry, EntryFactsOf first copies what matters out of the item, and
 * AllowedEntryStates then decides from that copy alone, without the document.
 */
#include "dialogs/core/ItemPageRules.h"

#include <cstdio>

#include "platform/FileTime.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "store/Dates.h"
#include "store/DbcsText.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/StoreEvents.h"
#include "store/Syntax.h"
#include "store/ViewHints.h"

namespace {

constexpr UINT kIdsBinary = 53300;
constexpr UINT kIdsNaplps = 53301;
constexpr UINT kIdsJpeg = 53302;
constexpr UINT kIdsText = 53303;
constexpr UINT kIdsUnknown = 53304;
constexpr UINT kIdsGone = 53305;
constexpr UINT kIdsNotDeleted = 53306;
constexpr UINT kIdsDash = 53307;
constexpr UINT kIdsClosed = 53308;
constexpr UINT kIdsNone = 1038;
constexpr UINT kIdsNewUpload = 53310;
constexpr UINT kIdsMailUploader = 53311;
constexpr UINT kIdsNewMail = 53312;
constexpr UINT kIdsReplyMail = 53313;
constexpr UINT kIdsForwardMail = 53314;
constexpr UINT kIdsNewPost = 53315;
constexpr UINT kIdsComment = 53316;
constexpr UINT kIdsMailPoster = 53317;

constexpr int kLastOpenRoom = 20;
constexpr size_t kShortNameBytes = 8;

// The ENTRY_RSV_ value is the bit's position, so each one passed in must lie between 0 and 31.
uint32_t Bit(int state) { return 1u << state; }

}  // namespace

// The title is cut once, without splitting a double-byte character, and the same cut text goes to
// the tree and to the place's own list, so the two cannot differ.
void RenamePlace(CNifDoc& doc, int treeIndex, std::string_view text) {
  CItem* place = doc.GetPlaceItem(treeIndex);
  if (!place) return;
  const std::string title = CopyTextDbcsSafe(text, ITEM_TITLE_SIZE);
  doc.SetPlaceTitle(treeIndex, title.c_str());
  doc.UpdateAllViews(HINT_PLACE_TITLE, HintTreeIndex{treeIndex});
  const int kind = doc.GetPlaceKind(treeIndex);
  // The range test relies on the numeric order of the KIND_ constants: a kind inserted between
  // these two is included without further change.
  if (!((kind >= KIND_HOME_PARTY && kind <= KIND_CLIP_FOLDER) || kind == KIND_FORUM)) return;
  if (CItemArray* list = doc.OpenPlaceList(place)) {
    // Entry 0 of the place's list carries the place's title too. The views are told before the
    // list is released.
    list->SetTitle(0, title.c_str());
    doc.UpdateAllViews(HINT_ENTRY_TITLE, CEntryHint{place, 0, TRUE});
    doc.ReleasePlaceList(list);
  }
}

// Climbs from the place to its parents, putting each title in front: a place "B" under "A" gives
// "A / B". The climb ends at index 0, whose title is left out, and an unknown id gives an empty
// path.
std::string PlaceLinkPath(const CItemArray& tree, int uniqueId) {
  std::string path;
  for (int index = tree.FindByUniqueId(uniqueId); index > 0; index = tree.GetParent(index)) {
    path = path.empty() ? tree.GetTitle(index) : tree.GetTitle(index) + " / " + path;
  }
  return path;
}

std::string LinkedEntryTitle(CNifDoc& doc, int placeUid, int entryUid) {
  const int place = doc.GetPlaceTree().FindByUniqueId(placeUid);
  if (place < 0) return {};
  CItemArray* list = doc.OpenPlaceListAt(place);
  if (!list) return {};
  const int entry = list->FindByUniqueId(entryUid);
  // The title is copied into a string before the list is released, so the result does not depend
  // on the list staying open. A missing place, list or entry gives an empty title.
  std::string title = entry >= 0 ? list->GetTitle(entry) : std::string();
  doc.ReleasePlaceList(list);
  return title;
}

// Checks only length and change, so 8 bytes pass and 9 do not; the characters are checked later,
// in ChangeForumShortName.
bool ShortNameButtonEnabled(std::string_view text, std::string_view current) {
  return !text.empty() && text.size() <= kShortNameBytes && text != current;
}

// An invalid name is refused before the user is asked anything. The patrol is tested after the
// answer, so the test reflects the state right before the files are renamed, not the state when
// the question appeared.
ShortNameChange ChangeForumShortName(CNifDoc& doc, int treeIndex, std::string_view text) {
  if (!IsValidForumShortName(text)) return ShortNameChange::Refused;
  if (qv::Ui().MessageBox(qv::LoadString(IDS_CHANGE_SHORT_NAME), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
    return ShortNameChange::Declined;
  }
  // The patrol may hold the lists of the forum's places and be writing them.
  if (doc.IsAutoPatrol()) {
    qv::Ui().MessageBeep(MB_OK);
    doc.AddEvent(IDS_NOT_DURING_PATROL);
    return ShortNameChange::DuringPatrol;
  }
  doc.RenamePlaceTreeFiles(treeIndex, text);
  return ShortNameChange::Renamed;
}

bool CloseRoomAsSaved(CNifDoc& doc, int treeIndex) {
  // The second button, No, is the default, so pressing Enter by reflex does not renumber the
  // files.
  const UINT type = MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2;
  if (qv::Ui().MessageBox(qv::LoadString(IDS_CLOSE_ROOM_QUESTION), type) != IDYES) return false;
  doc.RenumberPlaceFiles(treeIndex);
  return true;
}

std::string ContentTypeText(DWORD flags) {
  // The order decides when several flags are set: binary wins over NAPLPS, and NAPLPS over JPEG.
  // Text is what remains when none is set.
  if (flags & CONTENT_BINARY) return qv::LoadString(kIdsBinary);
  if (flags & CONTENT_NAPLPS) return qv::LoadString(kIdsNaplps);
  if (flags & CONTENT_JPEG) return qv::LoadString(kIdsJpeg);
  return qv::LoadString(kIdsText);
}

std::string LibraryKindText(int kind) {
  switch (kind) {
    case KIND_LIB_BINARY: return qv::LoadString(kIdsBinary);
    case KIND_LIB_TEXT: return qv::LoadString(kIdsText);
    case KIND_LIB_JPEG: return qv::LoadString(kIdsJpeg);
    case KIND_LIB_NAPLPS: return qv::LoadString(kIdsNaplps);
    default: return qv::LoadString(kIdsUnknown);
  }
}

std::string GoneText(DWORD flags) { return qv::LoadString((flags & ITEM_GONE) ? kIdsGone : kIdsDash); }

// "Not deleted" is shown just for mail that has a key, the same condition under which
// AllowedEntryStates lets received mail be deleted.
std::string ReceivedMailStateText(DWORD flags, std::string_view key) {
  if (flags & ITEM_GONE) return qv::LoadString(kIdsGone);
  return qv::LoadString(key.empty() ? kIdsDash : kIdsNotDeleted);
}

std::string NumberText(long value) {
  // The longest 64-bit value takes 20 characters with its sign, so 24 bytes hold it and the NUL.
  char text[24];
  std::snprintf(text, sizeof text, "%ld", value);
  return text;
}

// Only -1 stands for no count; 0 is shown as a number. LinkText differs: there 0 and negative
// values both give the "none" text.
std::string CountText(long value) { return value == -1 ? qv::LoadString(kIdsDash) : NumberText(value); }

std::string LinkText(long link) { return link > 0 ? NumberText(link) : qv::LoadString(kIdsNone); }

std::string DateText(const FILETIME& time, int style, bool cutMidnight) {
  // A time listed as a date only is midnight; the locale decides whether
  // that reads " 00:00" or " 0:00", so the time itself is looked at.
  SYSTEMTIME st;
  // Seconds are not looked at, so 00:00:30 also counts as midnight. When the time cannot be
  // converted, the requested style is used.
  if (cutMidnight && qv::FileTimeToSystemTime(time, &st) && st.wHour == 0 && st.wMinute == 0) {
    return FormatFileTime(time, 2);
  }
  return FormatFileTime(time, style);
}

RoomTexts RoomFillTexts(int number, int lines, int unread, const FILETIME& time) {
  RoomTexts texts;
  // Room 20 is still open and 21 is closed. A closed room returns here, before closable is set.
  if (number > kLastOpenRoom) {
    texts.number = qv::LoadString(kIdsClosed);
    texts.lines = texts.unread = texts.date = qv::LoadString(kIdsDash);
    return texts;
  }
  texts.number = NumberText(number);
  texts.lines = NumberText(lines);
  texts.unread = NumberText(unread);
  texts.date = DateText(time, 11);
  texts.closable = true;
  return texts;
}

EntryFacts EntryFactsOf(const CItem& entry, int placeKind, std::string_view userId) {
  EntryFacts facts;
  facts.kind = entry.m_nKind;
  facts.flags = entry.GetFlags();
  facts.lines = entry.m_nLines;
  facts.firstChild = entry.m_nFirstChild;
  facts.id = entry.m_szId;
  facts.key = entry.m_szKey;
  facts.hasTime2 = IsFileTimeSet(entry.m_time2) != FALSE;
  facts.placeKind = placeKind;
  facts.userId = std::string(userId);
  return facts;
}

// Returns a set of bits, one per permitted state, with ENTRY_RSV_NONE always among them. For
// example, received mail with a key, no lines and no flags may be left alone, deleted or read.
uint32_t AllowedEntryStates(const EntryFacts& e) {
  uint32_t states = Bit(ENTRY_RSV_NONE);
  const bool gone = (e.flags & ITEM_GONE) != 0;
  const bool noText = e.lines == 0;
  switch (e.kind) {
    case KIND_LIB_JPEG:
    case KIND_LIB_NAPLPS:
    case KIND_LIB_TEXT:
    case KIND_LIB_BINARY:
      states |= Bit(ENTRY_RSV_DOWNLOAD);
      if (noText) states |= Bit(ENTRY_RSV_READ);
      break;
    case KIND_MESSAGE: {
      if (gone) break;
      if (noText) states |= Bit(ENTRY_RSV_READ);
      // A message can be deleted only by its writer and only while it has no child. The test for
      // an empty user id keeps an entry without an id from matching a user without one.
      const bool own = e.firstChild == -1 && e.placeKind != KIND_FORUM_NOTICES && e.placeKind != KIND_FORUM_BOARD &&
                       !e.userId.empty() && e.id == e.userId;
      if (own) states |= Bit(ENTRY_RSV_DELETE);
      break;
    }
    case KIND_MAIL_TO_SEND:
    case KIND_MAIL_TO_FORWARD:
    case KIND_BINARY_MAIL_TO_SEND: states |= Bit(ENTRY_RSV_MAIL); break;
    case KIND_POST_TO_SEND:
    case KIND_UPLOAD: states |= Bit(ENTRY_RSV_POST); break;
    case KIND_SEND_STATUS:
      if (!gone && !e.hasTime2) states |= Bit(ENTRY_RSV_DELETE);
      break;
    case KIND_RECEIVED_MAIL:
      if (gone || e.key.empty()) break;
      states |= Bit(ENTRY_RSV_DELETE);
      // Binary and NAPLPS mail is offered for download instead of reading, even when it has no
      // lines yet.
      if (e.flags & (CONTENT_BINARY | CONTENT_NAPLPS)) states |= Bit(ENTRY_RSV_DOWNLOAD);
      else if (noText) states |= Bit(ENTRY_RSV_READ);
      break;
    default: break;
  }
  return states;
}

// Together with StoredEntryState this translates between the stored value and the selected one. A
// stored ENTRY_RSV_NONE also selects ENTRY_RSV_NONE, but is written back as ENTRY_RSV_NO_STATE.
int SelectedEntryState(int reserve) { return reserve == ENTRY_RSV_NO_STATE ? ENTRY_RSV_NONE : reserve; }

int StoredEntryState(int state) { return state == ENTRY_RSV_NONE ? ENTRY_RSV_NO_STATE : state; }

// A 0 marks a position without a label. The library needs one in the middle so that its mail label
// stays third, as in the other kinds.
std::array<UINT, 3> TemplateLabelIds(int placeKind) {
  switch (placeKind) {
    case KIND_LIBRARY: return {kIdsNewUpload, 0, kIdsMailUploader};
    case KIND_RECEIVED_MAIL_PLACE:
    case KIND_MAIL_FOLDER: return {kIdsNewMail, kIdsReplyMail, kIdsForwardMail};
    case KIND_OUTGOING_MAIL_PLACE: return {kIdsNewMail, 0, 0};
    case KIND_HOME_PARTY:
    case KIND_CONFERENCE:
    case KIND_PATIO_CONFERENCE: return {kIdsNewPost, kIdsComment, kIdsMailPoster};
    default: return {0, 0, 0};
  }
}
