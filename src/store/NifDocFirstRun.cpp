// The store of a new user: the definition tables, the fourteen places, the
// templates with their files, the template slots, the standard pattern and the
// key table; and the built-in mails put into the received mail.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/File.h"
#include "platform/StringTable.h"
#include "store/Dates.h"
#include "store/DbcsText.h"
#include "store/KeyNames.h"
#include "store/NifDoc.h"
#include "store/PasswordBlock.h"
#include "store/StoreTexts.h"

namespace {

// AddTemplateItem does not check this limit; the cut is made in WriteDefaultTemplate, on the text
// before its delimiters are put in.
constexpr size_t kMaxTemplateBytes = 600;
// The three indices are row numbers of kPlaces below: row 2 is the received mail, row 4 the
// templates and row 10 the service notices. A row inserted or moved in that table shifts the
// places, and these numbers have to follow.
constexpr int kReceivedMailIndex = 2;
constexpr int kTemplatesIndex = 4;
constexpr int kNoticesIndex = 10;
// Stands for the first definition of a kind only while the numbering of the reserve tables starts
// here; DeleteContents puts that numbering back to its start.
constexpr int32_t kFirstDefinitionId = 257;

// The first-run definitions of each place kind, in the order they are added:
// (title, image, priority, action bits).
struct Definition {
  int kind;
  UINT title;
  int32_t image;
  int32_t priority;
  DWORD actions;
};
// Rows of one kind go into the same table in this order, so the first row of a kind becomes its
// first definition. For the received mail that is reading the unread mail, the one
// SetFirstRunDefaults reserves.
constexpr Definition kDefinitions[] = {
    {KIND_CONFERENCE_FOLDER, IDS_RSV_ROOM_LIST, 0, 2, RESERVE_FETCH_LIST},
    {KIND_LIBRARY_FOLDER, IDS_RSV_LIBRARY_LIST, 0, 2, RESERVE_FETCH_LIBRARY_LIST},
    {KIND_CONFERENCE, IDS_RSV_READ_EVERY_TIME, 0, 2, RESERVE_ROOM_READ_NEW},
    {KIND_CONFERENCE, IDS_RSV_TITLES_ONLY, 1, 2, RESERVE_ROOM_TITLES},
    {KIND_LIBRARY, IDS_RSV_THIS_LIBRARY_LIST, 0, 2, RESERVE_LIBRARY_DIRECTORY},
    {KIND_RECEIVED_MAIL_PLACE, IDS_RSV_READ_UNREAD_MAIL, 0, 1, RESERVE_MAIL_READ_UNREAD | RESERVE_MAIL_ALWAYS_LIST},
    {KIND_RECEIVED_MAIL_PLACE, IDS_RSV_MAIL_LIST, 1, 2, RESERVE_MAIL_LIST | RESERVE_MAIL_ALWAYS_LIST},
    {KIND_FORUM_NOTICES, IDS_RSV_NOTICE_LIST, 0, 2, RESERVE_FETCH_LIST},
    {KIND_FORUM_BOARD, IDS_RSV_BOARD_LIST, 0, 2, RESERVE_FETCH_LIST},
    {KIND_HOME_PARTY, IDS_RSV_READ_EVERY_TIME, 0, 2, RESERVE_READ_EVERY_TIME},
    {KIND_PATIO, IDS_RSV_ROOM_LIST, 0, 2, RESERVE_FETCH_LIST},
    {KIND_PATIO_CONFERENCE, IDS_RSV_READ_EVERY_TIME, 0, 2, RESERVE_ROOM_READ_NEW},
    {KIND_PATIO_CONFERENCE, IDS_RSV_TITLES_ONLY, 1, 2, RESERVE_ROOM_TITLES},
    {KIND_BILLING, IDS_RSV_STATEMENT, 0, 2, RESERVE_FETCH_LIST},
    {KIND_SERVICE_NOTICES, IDS_RSV_READ_EVERY_TIME, 0, 2, RESERVE_READ_EVERY_TIME},
    {KIND_MAIL_SEND_LOG, IDS_RSV_SEND_LOG, 0, 2, RESERVE_FETCH_LIST},
    {KIND_CLIP_SERVICE, IDS_RSV_LIST, 0, 2, RESERVE_FETCH_LIST},
    {KIND_CLIP_FOLDER, IDS_RSV_READ_EVERY_TIME, 0, 2, RESERVE_CLIP_READ_ALL},
    {KIND_CLIP_FOLDER, IDS_RSV_LIST, 1, 2, RESERVE_CLIP_LIST},
};

// The places, by tree index: (parent, id, kind); titles are strings
// IDS_FIRST_PLACE_TITLE + index.
struct Place {
  int parent;
  const char* id;
  int kind;
};
// A parent is the row number of an earlier row, so a parent has to stand above its children: the
// row for "BILL3M" is row 9 and hangs below the folder in row 8. The title follows from the row
// number too, so the title strings must keep the same order.
constexpr Place kPlaces[] = {
    {-1, "", KIND_ROOT},
    {0, "", KIND_FOLDER},
    {1, "MAIL", KIND_RECEIVED_MAIL_PLACE},
    {1, "MAIL", KIND_OUTGOING_MAIL_PLACE},
    {0, "~MSGTMPL", KIND_TEMPLATE_PLACE},
    {0, "", KIND_FOLDER},
    {0, "", KIND_FOLDER},
    {0, "", KIND_FOLDER},
    {0, "", KIND_FOLDER},
    {8, "BILL3M", KIND_BILLING},
    {8, "NEW", KIND_SERVICE_NOTICES},
    {8, "CLIP", KIND_CLIP_SERVICE},
    {0, "", KIND_FAVORITES},
    {1, "MAIL", KIND_MAIL_SEND_LOG},
};

// The templates 1 to 7: (the row the body goes to, whether it quotes);
// titles are strings IDS_FIRST_TEMPLATE_TITLE + n - 1, texts
// IDS_DEFAULT_TEMPLATE_FIRST + n - 1.
struct Template {
  int bodyLine;
  bool quote;
};
// Row, title string and text string share one position, so the three must be reordered together.
// Templates 2, 5 and 7 quote, and template 6 puts the body in row 14 instead of row 2.
constexpr Template kTemplates[] = {{2, false}, {2, true}, {2, false}, {2, false}, {2, true}, {14, false}, {2, true}};

// The default template of each TEMPLATE_PURPOSE 0 to 10, and the purposes
// (replies and comments) whose properties do not open at once.
constexpr int kDefaultTemplateSlots[] = {1, 2, 3, 4, 5, 4, 5, 4, 5, 6, 7};
// Used as indices into m_bOpenProperties. The slots above give these purposes templates 2 and 5,
// both of which quote.
constexpr int kQuietPurposes[] = {1, 4, 6, 8};

FILETIME Now() { return GetLocalFileTimeNow(); }

}  // namespace

// Works on a store just emptied by DeleteContents: places are addressed by fixed tree index, and
// definitions and the pattern are added to what is there. The places must exist before the
// templates and the welcome mail, which open their lists by index.
void CNifDoc::SetFirstRunDefaults(std::string_view password) {
  // The password is compared byte for byte with the host's: cut by bytes.
  m_strPassword.assign(password.substr(0, std::min(password.size(), kMaxPasswordBytes)));
  // Derived from the stored, already cut password, so it has to be worked out again whenever
  // m_strPassword changes.
  m_dwPasswordDerived = DerivePasswordValues(m_strPassword);
  // One flat block of rows times columns; with the default from DeleteContents that is 3000 rows.
  // A negative row count gives an empty buffer instead of a huge size.
  m_terminalBuffer.assign(static_cast<size_t>(std::max(m_nTermMaxLines, 0)) * kTermColumns, '\0');
  m_nTermRingStart = 0;

  // The kind is used directly as the table's index, so a kind added to kDefinitions must lie
  // within m_reserveTables.
  for (const Definition& d : kDefinitions)
    m_reserveTables[static_cast<size_t>(d.kind)].Add(qv::LoadString(d.title), d.image, d.priority, d.actions);

  for (size_t i = 0; i < std::size(kPlaces); ++i) {
    const Place& p = kPlaces[i];
    const std::string title = qv::LoadString(IDS_FIRST_PLACE_TITLE + static_cast<UINT>(i));
    // Relies on row i landing at tree index i; the parents in later rows and the fixed indices
    // above depend on it.
    m_placeTree.AddItemDefaults(p.parent, 0, 0, p.id, title.c_str(), p.kind, 0);
  }
  SetPlaceReservation(kReceivedMailIndex, kFirstDefinitionId);
  SetPlaceReservation(kNoticesIndex, kFirstDefinitionId);

  // The templates' list stays open meanwhile, so that it is written once.
  if (CItemArray* templates = OpenOrCreatePlaceListAt(kTemplatesIndex)) {
    for (size_t n = 0; n < std::size(kTemplates); ++n) {
      const std::string title = qv::LoadString(IDS_FIRST_TEMPLATE_TITLE + static_cast<UINT>(n));
      const int index = AddTemplateItem(title.c_str(), kTemplates[n].bodyLine, kTemplates[n].quote ? TRUE : FALSE);
      // The number is read back from the new item because it also names the text file; without a
      // positive number no file is written.
      const int number = templates->GetNumber(index);
      if (number > 0) WriteDefaultTemplate(number, IDS_DEFAULT_TEMPLATE_FIRST + static_cast<UINT>(n));
    }
    ReleasePlaceList(templates);
  }

  // The slots name templates 1 to 7, which fits as long as NewTemplateNumber hands out those
  // numbers in loop order, starting from the counter DeleteContents has reset. The copy needs room
  // for eleven purposes.
  std::copy(std::begin(kDefaultTemplateSlots), std::end(kDefaultTemplateSlots), m_nDefaultTemplates.begin());
  m_bOpenProperties.fill(TRUE);
  // Follows the fill above, which would otherwise overwrite these exceptions.
  for (int purpose : kQuietPurposes) m_bOpenProperties[static_cast<size_t>(purpose)] = FALSE;

  m_patterns.push_back(std::make_unique<CRsrvPat>(qv::LoadString(IDS_STANDARD_PATTERN)));
  m_nCurrentPattern = 0;

  // The commands work from the published copy, so the table has to be filled before
  // RebuildAccelerators makes that copy.
  LoadDefaultAccelerators(m_accelerators);
  RebuildAccelerators();

  InsertWelcomeMessage();
  m_bNewUser = TRUE;
}

// ---------------------------------------------------------------------------
// Templates

int CNifDoc::AddTemplateItem(const char* title, int bodyLine, BOOL quote) {
  CItemArray* list = OpenOrCreatePlaceListAt(kTemplatesIndex);
  if (!list) return -1;
  const int number = NewTemplateNumber();
  int index = -1;
  if (number > 0) {
    index = list->AddItem(0, number, 0, "", title, KIND_TEMPLATE, 0, FILETIME{}, "", "", bodyLine, 0);
    if (index >= 0) {
      // The mask names both bits, so a template that does not quote gets its quote bit cleared,
      // not just left alone. The read bit is set in either case.
      list->SetFlagBits(index, quote ? ITEM_READ | TEMPLATE_QUOTE : ITEM_READ, ITEM_READ | TEMPLATE_QUOTE);
      UpdateAllViews(HINT_ENTRY_ADDED, CEntryHint{list->m_pPlace, index, FALSE});
    }
  }
  ReleasePlaceList(list);
  return index;
}

// Template 7 is written to ~T000007.MSG. Failures are silent: the template item then stays in the
// list, since it was added before this call.
void CNifDoc::WriteDefaultTemplate(int number, UINT id) {
  std::string text = CopyTextDbcsSafe(qv::LoadString(id), kMaxTemplateBytes + 1);
  // Field names stand between the two delimiter bytes.
  std::replace(text.begin(), text.end(), '(', '\x01');
  // One byte replaces one byte, so the length is unchanged. A trail byte in code page 932 is 0x40
  // or higher, so no half of a two-byte character can be taken for a parenthesis.
  std::replace(text.begin(), text.end(), ')', '\x02');
  char name[32];
  std::snprintf(name, sizeof name, "~T%06d.MSG", number);
  std::string path;
  if (!GetUserFilePath(&path, name)) return;
  qv::File file;
  if (!file.Open(path, qv::File::modeCreate | qv::File::modeReadWrite | qv::File::shareDenyWrite)) return;
  try {
    file.Write(text.data(), text.size());
    file.Close();
  } catch (const qv::FileError&) {
    file.Abort();
  }
}

// ---------------------------------------------------------------------------
// Built-in mails

void CNifDoc::InsertBuiltInMail(std::string_view text, const char* title) {
  CItemArray* list = OpenOrCreatePlaceListAt(kReceivedMailIndex);
  if (!list) return;
  if (list->OpenDataFile() != 0) {
    ReleasePlaceList(list);
    return;
  }
  int index = -1;
  try {
    // Taken before the write, because afterwards the position is no longer the start of the body.
    // The item is added only once the body has been written.
    const int offset = list->GetDataPosition();
    const int written = list->WriteDataString(text);
    if (offset >= 0 && written >= 0) {
      CItem item;
      item.m_nKind = KIND_RECEIVED_MAIL;
      item.m_time = Now();
      item.SetTitle(title);
      item.SetName(qv::LoadString(IDS_MAKER_NAME).c_str());
      item.m_strUserID = qv::LoadString(IDS_MAKER_USER_ID);
      item.m_nOffset = offset;
      item.m_nSize = written;
      // Counts line ends, so text after the last newline adds nothing: "a\nb" gives 1.
      item.m_nLines = static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
      item.m_nPatrol = m_nPatrolCounter.load();
      // The same mark SweepList gives to mail that has left the host's list; this mail has no copy
      // there. The read bit is not set, so the mail starts unread.
      item.m_dwFlags = ITEM_GONE;
      CItemRecord rec;
      rec.m_nIndex = 0;
      rec.m_pItem = &item;
      rec.m_pList = list;
      // The mask must name the fields filled in above; the key is left out, so the mail sweep
      // passes this entry by.
      rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_TIME | ITEM_FIELD_TITLE | ITEM_FIELD_NAME | ITEM_FIELD_USER_ID |
                     ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_PATROL | ITEM_FIELD_FLAGS;
      index = list->AppendItem(&rec);
    }
  } catch (const qv::FileError&) {
    // The writer has cut the body file back; the mail is not there.
  }
  // Reached after a failed write as well, so the body file is closed on both paths.
  list->CloseDataFile();
  CItem* place = list->m_pPlace;
  // Views are told while the list is still held, so the index they get refers to an open list.
  if (index >= 0) UpdateAllViews(HINT_ENTRY_ADDED, CEntryHint{place, index, FALSE});
  ReleasePlaceList(list);
  if (index >= 0) SetPlaceUnread(m_placeTree.GetAt(kReceivedMailIndex), TRUE);
}

void CNifDoc::InsertWelcomeMessage() {
  InsertBuiltInMail(qv::LoadString(IDS_WELCOME_TEXT), qv::LoadString(IDS_WELCOME_TITLE).c_str());
}

void CNifDoc::InsertThanksMessage() {
  InsertBuiltInMail(qv::LoadString(IDS_THANKS_TEXT), qv::LoadString(IDS_THANKS_TITLE).c_str());
}

void CNifDoc::InsertNewYearMessage(int year) {
  InsertBuiltInMail(FormatString(IDS_NEW_YEAR_TEXT, std::to_string(year)), qv::LoadString(IDS_NEW_YEAR_TITLE).c_str());
}
