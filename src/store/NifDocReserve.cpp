// The outgoing items the user writes offline: new mail and binary mail,
// replies and forwards with their shortcuts beside the source, posts,
// comments and uploads, and new templates.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/FrameMessages.h"
#include "platform/StringTable.h"
#include "platform/UiChannel.h"
#include "store/Dates.h"
#include "store/DbcsText.h"
#include "store/NifDoc.h"
#include "store/ReserveTexts.h"

namespace {

// Builds each new outgoing item in a local CItem, appends it to a place list and tells the views
// about it. New mail, replies and forwards go into the outgoing place, posts and uploads into the
// list the caller passes, and templates into the template list. A reply or forward also adds a
// shortcut beside its source, and the two entries are then tied together by unique ids. Mail,
// replies, forwards and posts take their template from a place's own setting or from the
// document's defaults. Lists opened here must be released on every path, including the failing
// ones.
constexpr int kOutgoingMailIndex = 3;

// TEMPLATE_PURPOSE
constexpr int kPurposeSendMail = 0;
// The purposes index both m_nDefaultTemplates and m_bOpenProperties; ReservePost uses the slots 3
// to 9 that lie between these values.
constexpr int kPurposeReplyMail = 1;
constexpr int kPurposeForwardMail = 2;
constexpr int kPurposePosterMail = 10;

// Values for an item's reservation: mail, post, or none when m_bReserveNewItems is off.
constexpr int kReserveMail = 5;
constexpr int kReservePost = 6;
constexpr int kReserveNone = 1;

// Marks a title that was derived from a source entry. ApplyDefaultTitle clears the bit when a
// template's title takes its place and the caller asks for that.
constexpr DWORD kAutoTitle = 0x10;
constexpr DWORD kBinaryFlags = 0x22;

bool IsMailPlaceKind(int kind) {
  return kind == KIND_RECEIVED_MAIL_PLACE || kind == KIND_OUTGOING_MAIL_PLACE || kind == KIND_MAIL_FOLDER;
}

// The cast matters where char is signed: a byte from 0x80 up, as in double-byte text, would be
// negative there and count as a control byte. A tab does count as one.
bool HasControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

// Folds only the letters A to Z, so the result does not depend on the locale: "REPLY-TO: x" starts
// with "Reply-To:".
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// One address out of "name <address>", else the text trimmed.
std::string AddressOf(std::string_view text) {
  // "Name <ABC123>" gives "ABC123". A "<" that is never closed is no bracket pair, so the whole
  // text is used, and "<>" gives an empty string, which FindReplyTo skips.
  const size_t open = text.find('<');
  if (open != std::string_view::npos) {
    const size_t close = text.find('>', open + 1);
    if (close != std::string_view::npos) return TrimSpaces(text.substr(open + 1, close - open - 1));
  }
  return TrimSpaces(text);
}

}  // namespace

// Returns the addresses of the first Reply-To line in the mail's header, joined by commas, or an
// empty string when there is none. ReserveReplyMail then falls back to the source entry's user ID.
std::string CNifDoc::FindReplyTo(std::string_view body) {
  // The lines of the body without their CR LF.
  std::vector<std::string_view> lines;
  size_t at = 0;
  // A final line break adds no empty line: "A\r\n" gives the single line "A", because the next
  // start is already the end of the body.
  while (at < body.size()) {
    size_t end = body.find('\n', at);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  // The service's own header line comes first; the mail's header lines
  // follow it (blank lines before them skipped) up to the first empty line.
  size_t i = 0;
  while (i < lines.size() && lines[i].empty()) ++i;
  // Skipped without a look at its text, so a Reply-To on the first line that is not empty is not
  // found.
  if (i < lines.size()) ++i;
  while (i < lines.size() && lines[i].empty()) ++i;
  for (; i < lines.size() && !lines[i].empty(); ++i) {
    if (!StartsWithNoCase(lines[i], "Reply-To:")) continue;
    // 9 is the length of "Reply-To:". The first such line decides the result, even when it holds
    // no address.
    const std::string_view value = lines[i].substr(9);
    std::string out;
    size_t from = 0;
    // The test includes the end so that an empty last piece is still cut validly. For "a, b" the
    // pieces are 0 to 1 and 2 to 4; the start then becomes 5, past the size of 4, and the loop
    // ends.
    while (from <= value.size()) {
      size_t comma = value.find(',', from);
      if (comma == std::string_view::npos) comma = value.size();
      const std::string address = AddressOf(value.substr(from, comma - from));
      if (!address.empty()) {
        if (!out.empty()) out += ',';
        out += address;
      }
      from = comma + 1;
    }
    // A value that could carry a second host command is not taken.
    if (HasControlByte(out)) return {};
    return out;
  }
  return {};
}

// Stores the template number in the item and, if that template has a title, puts it over the one
// the item has. Callers must set their own title and flags first and read m_nTemplate back
// afterwards, since it may have been reset to 0. When the template list does not open, the number
// stays as given.
void CNifDoc::ApplyDefaultTitle(CItem& item, int templateNumber, bool clearAutoTitle) {
  item.m_nTemplate = templateNumber;
  if (templateNumber <= 0) return;
  CItemArray* templates = OpenTemplateList();
  if (!templates) return;
  const int index = templates->FindByNumberAndKind(templateNumber, KIND_TEMPLATE);
  if (index <= 0) {
    // A number that names no template: no template.
    item.m_nTemplate = 0;
  } else {
    // A template's user ID field supplies the title for items made from it; an empty one leaves
    // the item's title and flags alone.
    const std::string title = templates->GetUserID(index);
    if (!title.empty()) {
      item.SetTitle(CopyTextDbcsSafe(title, ITEM_TITLE_SIZE).c_str());
      if (clearAutoTitle) item.m_dwFlags &= ~kAutoTitle;
    }
  }
  ReleaseTemplateList(templates);
}

// The record points at the caller's item, and the mask names the fields meant for the new entry,
// so a field set on the item needs its bit too. The callers take a negative result as failure.
int CNifDoc::AppendReservation(CItemArray* list, CItem& item, DWORD mask, int parent) {
  CItemRecord rec;
  rec.m_nIndex = parent;
  rec.m_pItem = &item;
  rec.m_pList = list;
  rec.m_dwMask = mask;
  return list->AppendItem(&rec);
}

namespace {

// Needs the list still open, since it reads the list's place. The views hear of the entry before
// the properties command is posted; the document serial travels with that command.
void AnnounceNew(CNifDoc& doc, CItemArray* list, int index, bool openProperties) {
  doc.UpdateAllViews(HINT_ENTRY_ADDED, CEntryHint{list->m_pPlace, index, FALSE});
  if (openProperties) {
    qv::MainFrameChannel().post(
        qv::PostedMessage(WM_COMMAND, doc.GetDocumentSerial(), qv::IntArgs{ID_ITEM_PROPERTIES, 0}));
  }
}

// In a place's setting 0 means no choice of its own, while -1 is a choice of no template. With a
// default of 7, a place value of 0 keeps 7; a value of -1 replaces it and becomes 0 here.
int NormaliseTemplate(int number) { return number == -1 ? 0 : number; }

}  // namespace

// Returns the new entry's index in the outgoing list, or -1 when the list does not open, no number
// is to be had or the append fails.
int CNifDoc::ReserveNewMail(const NewMailRequest& request) {
  CItemArray* list = OpenOrCreatePlaceListAt(kOutgoingMailIndex);
  if (!list) return -1;
  const int number = NewComposedNumber();
  if (number == 0) {
    ReleasePlaceList(list);
    return -1;
  }
  const bool binary = request.binary != FALSE;
  CItem item;
  item.SetTitle(request.title.empty() ? qv::LoadString(IDS_NEW_MAIL_TITLE).c_str() : request.title.c_str());
  item.m_nNumber = number;
  item.m_nKind = binary ? KIND_BINARY_MAIL_TO_SEND : KIND_MAIL_TO_SEND;
  item.m_time = GetLocalFileTimeNow();
  item.m_strUserID = request.destinations;
  if (!binary) item.SetName(m_placeTree.GetName(kOutgoingMailIndex).c_str());
  item.m_dwFlags = binary ? kBinaryFlags : ITEM_READ;
  // New mail has no shortcut to wait for, so its reservation goes in with the append, unlike that
  // of replies and forwards.
  item.m_nReserve = m_bReserveNewItems ? kReserveMail : kReserveNone;
  int templateNumber = 0;
  if (!binary) {
    templateNumber = m_nDefaultTemplates[kPurposeSendMail];
    // Only a mail place may override the default template; for other kinds of place the tree index
    // has no effect.
    if (IsMailPlaceKind(GetPlaceKind(request.treeIndex))) {
      const CItem* place = m_placeTree.GetAt(request.treeIndex);
      const int own = place ? place->m_nPlaceTemplate : 0;
      if (own != 0) templateNumber = own;
    }
  }
  ApplyDefaultTitle(item, NormaliseTemplate(templateNumber), false);
  DWORD mask = ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_RESERVE | ITEM_FIELD_TEMPLATE | ITEM_FIELD_FLAGS |
               ITEM_FIELD_TIME | ITEM_FIELD_TITLE | ITEM_FIELD_USER_ID;
  if (!binary) mask |= ITEM_FIELD_NAME;
  const int index = AppendReservation(list, item, mask, 0);
  // Binary mail opens its properties whatever the user's setting is.
  if (index >= 0) AnnounceNew(*this, list, index, binary || m_bOpenProperties[kPurposeSendMail]);
  ReleasePlaceList(list);
  return index;
}

// Adds a reply to the outgoing list and a shortcut to it beside the source. It succeeds only with
// both; otherwise it returns -1. The source list stays open throughout, because the title, the
// destinations and the shortcut all come from it or go into it.
int CNifDoc::ReserveReplyMail(const ReplyMailRequest& request) {
  // Cleared first, so that every early return leaves the caller a defined value.
  if (request.templateOut) *request.templateOut = 0;
  CItem* sourcePlace = m_placeTree.GetAt(request.sourceTreeIndex);
  if (!sourcePlace) return -1;
  CItemArray* source = OpenPlaceListAt(request.sourceTreeIndex);
  if (!source) return -1;
  // Entry 0 cannot be replied to; with a count of 5 the valid indexes are 1 to 4.
  if (request.sourceIndex <= 0 || request.sourceIndex >= source->GetCount()) {
    ReleasePlaceList(source);
    return -1;
  }
  const bool binary = request.binary != FALSE;
  const bool toPoster = request.toPoster != FALSE;
  std::string title;
  source->MakeReplyTitle(&title, request.sourceIndex, FALSE);
  std::string destinations = request.destinations;
  // The destinations are taken in order from the request, the Reply-To line of the source body,
  // and the source's user ID.
  if (destinations.empty()) {
    std::string body;
    source->GetBodyText(&body, request.sourceIndex);
    destinations = FindReplyTo(body);
  }
  if (destinations.empty()) destinations = source->GetUserID(request.sourceIndex);

  CItemArray* list = OpenOrCreatePlaceListAt(kOutgoingMailIndex);
  // 0 stands for both failures, no list and no number, so one branch releases whatever was opened.
  const int number = list ? NewComposedNumber() : 0;
  if (number == 0) {
    if (list) ReleasePlaceList(list);
    ReleasePlaceList(source);
    return -1;
  }
  CItem item;
  item.SetTitle(title.c_str());
  item.m_nNumber = number;
  item.m_nKind = binary ? KIND_BINARY_MAIL_TO_SEND : KIND_MAIL_TO_SEND;
  item.m_time = GetLocalFileTimeNow();
  item.m_strUserID = destinations;
  if (!binary) item.SetName(m_placeTree.GetName(kOutgoingMailIndex).c_str());
  item.m_dwFlags = binary ? kBinaryFlags : ITEM_READ;
  const int purpose = toPoster ? kPurposePosterMail : kPurposeReplyMail;
  int templateNumber = 0;
  if (!binary) {
    templateNumber = m_nDefaultTemplates[static_cast<size_t>(purpose)];
    // The source place keeps separate templates: m_nTemplate for mail to the poster, m_nSpare for
    // a plain reply.
    const int own = toPoster ? sourcePlace->m_nTemplate : sourcePlace->m_nSpare;
    if (own != 0) templateNumber = own;
    templateNumber = NormaliseTemplate(templateNumber);
  }
  ApplyDefaultTitle(item, templateNumber, false);
  if (request.templateOut) *request.templateOut = item.m_nTemplate;
  // The reservation is left out of the mask on purpose: it is set further down, once the shortcut
  // exists.
  DWORD mask = ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_TEMPLATE | ITEM_FIELD_FLAGS | ITEM_FIELD_TIME |
               ITEM_FIELD_TITLE | ITEM_FIELD_USER_ID;
  if (!binary) mask |= ITEM_FIELD_NAME;
  const int index = AppendReservation(list, item, mask, 0);
  int shortcut = -1;
  if (index >= 0) {
    // The shortcut names the mail by the unique ids of its place and entry, not by indexes, which
    // can shift when entries are deleted.
    shortcut = source->AddItemDefaults(
        request.sourceIndex, m_placeTree.GetUniqueId(kOutgoingMailIndex), list->GetUniqueId(index), "",
        qv::LoadString(toPoster ? IDS_POSTER_MAIL_SHORTCUT : IDS_REPLY_SHORTCUT).c_str(), KIND_MESSAGE_SHORTCUT, 0);
    if (shortcut < 0) {
      // Without its shortcut the reply would lose its template fields: it goes.
      list->DeleteItem(index);
      AddEventFormatted(IDS_RESERVE_FAILED, source->GetTitle(request.sourceIndex));
    }
  }
  int result = -1;
  if (index >= 0 && shortcut >= 0) {
    if (m_bReserveNewItems) list->SetReservation(index, kReserveMail);
    // The way back: the mail's extra field holds the shortcut's unique id and its link the source
    // place's.
    list->SetExtra(index, source->GetUniqueId(shortcut));
    list->SetLink(index, sourcePlace->m_nUniqueId);
    AnnounceNew(*this, list, index, binary || m_bOpenProperties[static_cast<size_t>(purpose)]);
    UpdateAllViews(HINT_ENTRY_ADDED, CEntryHint{source->m_pPlace, shortcut, FALSE});
    result = index;
  }
  ReleasePlaceList(list);
  ReleasePlaceList(source);
  return result;
}

// Works as ReserveReplyMail does, but sets no destinations and leaves the user ID out of the mask.
// The title starts as an automatic one, and a title from the template ends that.
int CNifDoc::ReserveForwardMail(int sourceTreeIndex, int sourceIndex) {
  CItem* sourcePlace = m_placeTree.GetAt(sourceTreeIndex);
  if (!sourcePlace) return -1;
  CItemArray* source = OpenPlaceListAt(sourceTreeIndex);
  if (!source) return -1;
  if (sourceIndex <= 0 || sourceIndex >= source->GetCount()) {
    ReleasePlaceList(source);
    return -1;
  }
  std::string title;
  source->MakeForwardTitle(&title, sourceIndex);
  CItemArray* list = OpenOrCreatePlaceListAt(kOutgoingMailIndex);
  const int number = list ? NewComposedNumber() : 0;
  if (number == 0) {
    if (list) ReleasePlaceList(list);
    ReleasePlaceList(source);
    return -1;
  }
  CItem item;
  item.SetTitle(title.c_str());
  item.m_nNumber = number;
  item.m_nKind = KIND_MAIL_TO_FORWARD;
  item.m_time = GetLocalFileTimeNow();
  item.SetName(m_placeTree.GetName(kOutgoingMailIndex).c_str());
  item.m_dwFlags = ITEM_READ | kAutoTitle;
  int templateNumber = m_nDefaultTemplates[kPurposeForwardMail];
  if (sourcePlace->m_nTemplate != 0) templateNumber = sourcePlace->m_nTemplate;
  ApplyDefaultTitle(item, NormaliseTemplate(templateNumber), true);
  const DWORD mask = ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_TEMPLATE | ITEM_FIELD_FLAGS | ITEM_FIELD_TIME |
                     ITEM_FIELD_TITLE | ITEM_FIELD_NAME;
  const int index = AppendReservation(list, item, mask, 0);
  int shortcut = -1;
  if (index >= 0) {
    shortcut =
        source->AddItemDefaults(sourceIndex, m_placeTree.GetUniqueId(kOutgoingMailIndex), list->GetUniqueId(index), "",
                                qv::LoadString(IDS_FORWARD_SHORTCUT).c_str(), KIND_MESSAGE_SHORTCUT, 0);
    if (shortcut < 0) {
      // A forward without its shortcut would be skipped at every patrol.
      list->DeleteItem(index);
      AddEventFormatted(IDS_RESERVE_FAILED, source->GetTitle(sourceIndex));
    }
  }
  int result = -1;
  if (index >= 0 && shortcut >= 0) {
    list->SetTemplate(index, item.m_nTemplate);
    if (m_bReserveNewItems) list->SetReservation(index, kReserveMail);
    list->SetExtra(index, source->GetUniqueId(shortcut));
    list->SetLink(index, sourcePlace->m_nUniqueId);
    AnnounceNew(*this, list, index, m_bOpenProperties[kPurposeForwardMail] != FALSE);
    UpdateAllViews(HINT_ENTRY_ADDED, CEntryHint{source->m_pPlace, shortcut, FALSE});
    result = index;
  }
  ReleasePlaceList(list);
  ReleasePlaceList(source);
  return result;
}

// Adds an upload, a comment or a new post to a list the caller opened and must release itself. In
// a library the index is ignored and the entry is an upload. Elsewhere an index from 1 to the
// count less one makes a comment on that entry, and any other index a new post.
int CNifDoc::ReservePost(CItemArray* list, int index, int treeIndex, int* templateOut) {
  if (templateOut) *templateOut = 0;
  const CItem* place = m_placeTree.GetAt(treeIndex);
  if (!list || !place) return -1;
  const int placeKind = GetPlaceKind(treeIndex);
  const bool library = placeKind == KIND_LIBRARY;
  const bool comment = !library && index > 0 && index < list->GetCount();
  const int number = NewComposedNumber();
  if (number == 0) return -1;
  CItem item;
  if (library) {
    item.m_nKind = KIND_UPLOAD;
    item.SetTitle(qv::LoadString(IDS_NEW_UPLOAD_TITLE).c_str());
    item.m_dwFlags = kBinaryFlags;
  } else if (comment) {
    item.m_nKind = KIND_POST_TO_SEND;
    std::string title;
    list->MakeReplyTitle(&title, index, FALSE);
    item.SetTitle(title.c_str());
    // Keeps the number of the entry being commented on, not its index.
    item.m_nExtra2 = list->GetNumber(index);
    item.m_dwFlags = ITEM_READ | kAutoTitle;
  } else {
    item.m_nKind = KIND_POST_TO_SEND;
    item.SetTitle(qv::LoadString(IDS_NEW_POST_TITLE).c_str());
    item.m_dwFlags = ITEM_READ;
  }
  item.m_nNumber = number;
  item.m_time = GetLocalFileTimeNow();
  item.m_nReserve = m_bReserveNewItems ? kReservePost : kReserveNone;
  int templateNumber = comment ? place->m_nSpare : place->m_nPlaceTemplate;
  // The slot of the use by place kind: new post, comment.
  int purpose = -1;
  // A comment in a home party uses slot 8 and a new post there slot 7. Other kinds of place keep
  // -1, which means no default template and no properties opened, and must not be used as an
  // index.
  switch (placeKind) {
    case KIND_CONFERENCE: purpose = comment ? 4 : 3; break;
    case KIND_PATIO_CONFERENCE: purpose = comment ? 6 : 5; break;
    case KIND_HOME_PARTY: purpose = comment ? 8 : 7; break;
    case KIND_LIBRARY: purpose = 9; break;
    default: break;
  }
  if (templateNumber == 0 && purpose >= 0) templateNumber = m_nDefaultTemplates[static_cast<size_t>(purpose)];
  ApplyDefaultTitle(item, NormaliseTemplate(templateNumber), true);
  if (templateOut) *templateOut = item.m_nTemplate;
  const DWORD mask = ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_RESERVE | ITEM_FIELD_EXTRA2 |
                     ITEM_FIELD_TEMPLATE | ITEM_FIELD_FLAGS | ITEM_FIELD_TIME | ITEM_FIELD_TITLE;
  const int added = AppendReservation(list, item, mask, 0);
  if (added >= 0) AnnounceNew(*this, list, added, purpose >= 0 && m_bOpenProperties[static_cast<size_t>(purpose)]);
  return added;
}

// Returns the new template's index, or -1 when the list does not open or no positive number is to
// be had. The views are told, but no properties command is posted.
int CNifDoc::NewTemplate() {
  CItemArray* list = OpenTemplateList();
  if (!list) return -1;
  const int number = NewTemplateNumber();
  int index = -1;
  if (number > 0) {
    index = list->AddItem(0, number, 0, "", qv::LoadString(IDS_NEW_TEMPLATE_TITLE).c_str(), KIND_TEMPLATE, 0,
                          FILETIME{}, "", "", 0, 0);
    if (index >= 0) {
      list->SetFlagBits(index, ITEM_READ, ITEM_READ);
      UpdateAllViews(HINT_ENTRY_ADDED, CEntryHint{list->m_pPlace, index, FALSE});
    }
  }
  ReleaseTemplateList(list);
  return index;
}
