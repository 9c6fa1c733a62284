/*
 * Turns a selection into the list of property pages and the window title. A request is first
 * reduced to one integer key; the key picks a row of a fixed table giving the main page, caption
 * word and kind of reservation, and rules on the key, place and content bits then append the
 * further pages in display order. The caption word chosen there is what PropertyFrameTitle later
 * puts into the title. No state is kept between calls, so the caller passes in what is shown now
 * to learn whether a rebuild is due.
 */
#include "dialogs/core/PropertyPages.h"

#include <algorithm>
#include <cstdio>

#include "platform/StringTable.h"
#include "store/ItemRecord.h"

namespace {

constexpr UINT kIdsPropertiesTitle = 61031;  // "ﾌﾟﾛﾊﾟﾃｨ"
constexpr UINT kIdsPropertiesOfFormat = 65150;

enum Reserve { kNone = 0, kPlace = 1, kEntry = 2 };

// The reservation column is a default: SelectPropertyPages drops it for flagged rows when the
// place number is above 20.
struct KeyRow {
  int key;
  PropPage main;
  UINT word;
  int reservation;
  bool onlyNumberedToTwenty;  // the reservation page only for numbers 1-20
};

// One row per key; the further pages are added by rule below.
constexpr KeyRow kRows[] = {
    {0, PropPage::HP, 65100, kPlace, false},
    {1, PropPage::HP, 65101, kPlace, false},
    {2, PropPage::ForumMesMain, 65102, kPlace, false},
    {3, PropPage::ForumLibMain, 65103, kPlace, false},
    {4, PropPage::ForumAnn, 65104, kPlace, false},
    {5, PropPage::ForumBbs, 65105, kPlace, false},
    {6, PropPage::ForumMes, 65106, kPlace, true},
    {7, PropPage::ForumLib, 65107, kPlace, false},
    {8, PropPage::ForumMes, 65106, kPlace, true},
    {9, PropPage::MailRead, 65108, kPlace, false},
    {10, PropPage::MailWrite, 65109, kNone, false},
    {11, PropPage::PlaceTemplate, 65110, kNone, false},
    {12, PropPage::PlaceBill3M, 65111, kPlace, false},
    {13, PropPage::PlaceAnNew, 65104, kPlace, false},
    {14, PropPage::MailFolder, 65112, kNone, false},
    {15, PropPage::MailSDL, 65113, kPlace, false},
    {16, PropPage::PlaceClipMain, 65114, kPlace, false},
    {17, PropPage::PlaceClip, 65115, kPlace, true},
    {256, PropPage::None, 0, kNone, false},
    {258, PropPage::Term, 65116, kNone, false},
    {259, PropPage::EventLog, 65117, kNone, false},
    {-1, PropPage::Folder, 65118, kNone, false},
    {-2, PropPage::FolderSub, 65118, kNone, false},
    {-3, PropPage::Mes, 65119, kEntry, true},
    {-4, PropPage::Forum, 65120, kNone, false},
    {-6, PropPage::Write, 65121, kEntry, false},
    {-7, PropPage::File, 65122, kEntry, false},
    {-8, PropPage::File, 65122, kEntry, false},
    {-9, PropPage::File, 65122, kEntry, false},
    {-10, PropPage::File, 65122, kEntry, false},
    {-13, PropPage::Sent, 65123, kNone, false},
    {-14, PropPage::WriteMes, 65124, kEntry, false},
    {-15, PropPage::Root, 65125, kNone, false},
    {-16, PropPage::Template, 65126, kNone, false},
    {-17, PropPage::MailReceived, 65127, kEntry, false},
    {-18, PropPage::MailFuzai, 65128, kNone, false},
    {-19, PropPage::ForwardMail, 65129, kEntry, false},
    {-20, PropPage::Sent, 65130, kNone, false},
    {-21, PropPage::SendBinMail, 65131, kEntry, false},
    {-22, PropPage::BinMailSent, 65132, kNone, false},
    {-23, PropPage::UploadFile, 65133, kEntry, false},
    {-24, PropPage::FavorRoot, 65134, kNone, false},
    {-25, PropPage::Shortcut, 65135, kNone, false},
    {-26, PropPage::SubjectShortcut, 65136, kNone, false},
    {-27, PropPage::SubjectSDL, 65137, kEntry, false},
};

// One of these bits is enough to make a received item count as typed, which swaps its enclosure
// and detail pages for the download page.
constexpr DWORD kContentTypeBits = 0x1820;

// A key missing from the table, such as -5, falls back to the row of 256. That row must stay,
// since the result of the search is dereferenced unchecked.
const KeyRow& RowOf(int key) {
  for (const KeyRow& row : kRows) {
    if (row.key == key) return row;
  }
  return *std::find_if(std::begin(kRows), std::end(kRows), [](const KeyRow& r) { return r.key == 256; });
}

bool OneOf(int key, std::initializer_list<int> keys) { return std::find(keys.begin(), keys.end(), key) != keys.end(); }

bool IsAdvancedKey(int key) { return key == -3 || (key <= -7 && key >= -10) || OneOf(key, {-13, -17, -18, -20}); }

}  // namespace

// Item kinds are used as they are, while other modes are moved past them: mode 2 gives 258 and
// mode 3 gives 259.
int PropertyKeyOf(int mode, int itemKind) { return mode == 1 ? itemKind : 256 + mode; }

int PropertyKeyOf(const CItemRecord& request) {
  if (request.m_nMode == 1 && !request.m_pItem) return 256;
  // The item is read in mode 1 alone, so a request of another mode may come without one.
  return PropertyKeyOf(request.m_nMode, request.m_nMode == 1 ? request.m_pItem->m_nKind : 0);
}

PropertyPageSet SelectPropertyPages(const PropertyQuery& query) {
  const KeyRow& row = RowOf(query.key);
  // Unknown keys become 256 here, so that the range and list tests below cannot add pages to an
  // empty main page.
  const int key = row.main == PropPage::None ? 256 : query.key;
  PropertyPageSet set;
  set.main = row.main;
  set.captionWord = row.word;
  // Rooms and messages of a saved closed room (number above 20) take no reservation.
  set.reservation = row.reservation;
  // Key 6 keeps its reservation at place number 20 and loses it at 21.
  if (row.onlyNumberedToTwenty && query.placeNumber > 20) set.reservation = kNone;
  set.pages.push_back(set.main);
  // The order of the appends is the order of the pages. Key 0 ends up with HP, ReservePlace,
  // ReserveForumMes, HpSep, TemplateMes.
  if (set.reservation == kPlace) {
    set.pages.push_back(PropPage::ReservePlace);
    if (OneOf(key, {0, 6, 8})) set.pages.push_back(PropPage::ReserveForumMes);
    if (key == 0) set.pages.push_back(PropPage::HpSep);
  } else if (set.reservation == kEntry) {
    set.pages.push_back(PropPage::ReserveSub);
  }
  if (OneOf(key, {0, 6, 7, 8, 9, 10, 14})) set.pages.push_back(PropPage::TemplateMes);
  if (OneOf(key, {-6, -14, -19})) set.pages.push_back(PropPage::WriteEnclosure);
  // The conditional pages.
  const bool typed = (query.contentBits & kContentTypeBits) != 0;
  // An untyped -17 gets ReadEnclosure and MailReceivedDetail, a typed one FileDown instead. Key -3
  // depends on the kind of the owning place, not on its own content.
  if ((key == -3 && OneOf(query.placeKind, {0, 6, 8})) || key == -13 || key == -20 || (key == -17 && !typed)) {
    set.pages.push_back(PropPage::ReadEnclosure);
  }
  if ((key <= -7 && key >= -10) || (key == -17 && typed)) set.pages.push_back(PropPage::FileDown);
  if (key == -17 && !typed) set.pages.push_back(PropPage::MailReceivedDetail);
  if (query.advanced && IsAdvancedKey(key)) set.pages.push_back(PropPage::Advanced);
  // Going from room 5 to room 21 under key 6 keeps the main page ForumMes but loses the
  // reservation page, so the sheet is rebuilt.
  set.rebuild = set.main != query.shownMain || (set.reservation != kNone) != query.shownReservePage;
  return set;
}

bool PropertyKeyMarksList(int key) { return key < 0 && !OneOf(key, {-1, -4, -15, -24, -25}); }

std::string PropertyFrameTitle(const std::string& captionWord) {
  if (captionWord.empty()) return qv::LoadString(kIdsPropertiesTitle);
  const std::string format = qv::LoadString(kIdsPropertiesOfFormat);
  std::string title;
  const size_t at = format.find("%s");
  if (at == std::string::npos) return format;
  // The word replaces the two characters of the placeholder by plain string joining, so a percent
  // sign inside the word is not interpreted.
  title = format.substr(0, at) + captionWord + format.substr(at + 2);
  return title;
}

std::string PropertyFrameTitle(UINT captionWord) {
  return PropertyFrameTitle(captionWord ? qv::LoadString(captionWord) : std::string());
}
