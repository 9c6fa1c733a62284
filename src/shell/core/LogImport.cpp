/*
 * Turns a saved terminal log into list entries. CLogLineReader yields the lines, the two import
 * loops test them for headers, prompts and place changes, and StartMessage, Collect and
 * StoreMessage carry one message at a time from its header to its entry. A message can be stored
 * only while a target with an open data file exists. So the loops store the open message first,
 * then change the target, then start the next message, and collect the current line last, which
 * puts the header lines at the top of the stored text.
 */
#include "shell/core/LogImport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "patrol/areas/MailLines.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "store/DisplayText.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/NifDoc.h"
#include "store/PathNames.h"
#include "store/PlaceIdChecks.h"
#include "store/StoreEvents.h"
#include "store/Syntax.h"
#include "store/ViewHints.h"

using logtext::Fixed;
using logtext::Text;

namespace {

constexpr UINT kIdsBadPlaceId = 68130;
constexpr UINT kIdsMessageCut = 68131;

// The standard places the import looks under.
constexpr int kReceivedMailIndex = 2;
constexpr int kForumFolderIndex = 5;
constexpr int kPatioFolderIndex = 6;
constexpr int kHomePartyFolderIndex = 7;

// A lone backspace does not count. The import loops take such a line as the end of the open
// message and keep it as text only when it is longer than two bytes.
bool EndsInBackspace(const std::string& line) { return line.size() >= 2 && line.back() == '\b'; }

bool StartsWith(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

std::string Trim(std::string_view text) { return mailtext::TrimBlanks(text, true); }

// Both halves in one number, so that a time can be compared at once and serve in a map key: high 1
// and low 2 give 4294967298.
uint64_t TimeKey(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

bool SameTime(const FILETIME& a, const FILETIME& b) { return TimeKey(a) == TimeKey(b); }

// One title the prefix of the other: the host's mail list cuts subjects.
bool TitlesAgree(std::string_view a, std::string_view b) {
  // "Meeting on" agrees with "Meeting on Friday". An empty title agrees with any other, since no
  // bytes are left to compare.
  const size_t n = std::min(a.size(), b.size());
  return a.substr(0, n) == b.substr(0, n);
}

// Where needle starts in line at a character boundary, from from on.
size_t FindText(std::string_view line, std::string_view needle, size_t from) {
  // The walk starts at 0 even when from is larger, because only a walk from the start of the line
  // tells a lead byte from a trail byte. In the bytes 83 5C 5C a search for 5C gives 2: the lead
  // byte 83 makes the step two bytes long and skips the trail byte at 1.
  size_t i = 0;
  while (i < line.size()) {
    if (i >= from && line.substr(i, needle.size()) == needle) return i;
    const unsigned char c = static_cast<unsigned char>(line[i]);
    i += ((c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc)) ? 2 : 1;
  }
  return std::string::npos;
}

std::string Format(const std::string& pattern, const char* text, int number) {
  // The room covers the pattern, the text and one number. The pattern must take a string and then
  // an int when text is given, and just an int when text is null.
  std::vector<char> out(pattern.size() + (text ? std::strlen(text) : 0) + 32);
  if (text) std::snprintf(out.data(), out.size(), pattern.c_str(), text, number);
  else std::snprintf(out.data(), out.size(), pattern.c_str(), number);
  return out.data();
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading the log

bool CLogLineReader::Fill() {
  // The end is remembered, so the file is not read again after a read that gave nothing.
  if (eof_) return false;
  at_ = 0;
  end_ = file_.Read(block_.data(), block_.size());
  if (end_ == 0) eof_ = true;
  return end_ > 0;
}

bool CLogLineReader::Next(std::string* line) {
  // A line put back goes out before anything else and gets the number it had the first time.
  if (hasBack_) {
    hasBack_ = false;
    *line = std::move(back_);
    ++number_;
    return true;
  }
  line->clear();
  bool any = false;
  for (;;) {
    if (at_ >= end_ && !Fill()) break;
    any = true;
    const char* start = block_.data() + at_;
    const size_t left = end_ - at_;
    const void* lf = std::memchr(start, '\n', left);
    const size_t take = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) : left;
    // What exceeds kMaxLine is dropped but still consumed up to the line feed, so the rest of a
    // long line does not turn up as a line of its own. A line that spans two blocks is joined by
    // further rounds of the loop.
    const size_t room = kMaxLine > line->size() ? kMaxLine - line->size() : 0;
    const size_t from = line->size();
    line->append(start, std::min(take, room));
    // A CR is dropped wherever it stands, a NUL read as a blank.
    if (std::memchr(line->data() + from, '\r', line->size() - from))
      line->erase(std::remove(line->begin() + static_cast<std::ptrdiff_t>(from), line->end(), '\r'), line->end());
    if (std::memchr(line->data() + from, '\0', line->size() - from))
      std::replace(line->begin() + static_cast<std::ptrdiff_t>(from), line->end(), '\0', ' ');
    at_ += take;
    if (lf) {
      ++at_;
      ++number_;
      return true;
    }
  }
  // A last line without a line feed counts, while a final line feed adds no empty line: "a\nb"
  // gives two lines and "a\n" gives one.
  if (!any) return false;
  ++number_;
  return true;
}

void CLogLineReader::PutBack(std::string line) {
  // There is room for one line; a second put back before the next read would replace the first.
  back_ = std::move(line);
  hasBack_ = true;
  --number_;
}

// ---------------------------------------------------------------------------
// The target list

struct CLogImport::Target {
  // Tells LoadKnownMail which mail place is held open here already.
  int treeIndex = -1;
  CItemArray* list = nullptr;
  bool bodyOpen = false;
  // The list's messages by number, and the comments at the top level that
  // wait for the message they answer, by that message's number.
  std::unordered_map<int, std::vector<int>> byNumber;
  // Filled from the stored list as well as from the log, so a comment left by an earlier import
  // still finds its message.
  std::unordered_map<int, std::vector<int>> waiting;
};

CLogImport::CLogImport(CNifDoc& doc) : doc_(doc) {}
CLogImport::~CLogImport() { CloseTarget(); }

bool CLogImport::OpenTarget(int treeIndex, bool single) {
  CloseTarget();
  CItemArray* list = doc_.OpenOrCreatePlaceListAt(treeIndex);
  if (!list) return false;
  auto t = std::make_unique<Target>();
  t->treeIndex = treeIndex;
  t->list = list;
  // In an import over many places a failed open still leaves a target, with bodyOpen false:
  // StoreMessage then drops that place's messages and the rest of the log goes on. With single set
  // there is nothing else to import, so the list is given back and the call fails.
  t->bodyOpen = list->OpenDataFile() == 0;
  if (!t->bodyOpen) {
    // Entries without their bodies would point at bytes not theirs: the
    // place's messages are skipped, said once.
    if (failedPlaces_.insert(treeIndex).second)
      doc_.AddEventFormatted(IDS_CANNOT_OPEN, CItemArray::BodyPathOf(list->GetIndexPath()));
    if (single) {
      doc_.ReleasePlaceList(list);
      return false;
    }
  }
  // Entry 0 is the parent of the top-level entries and no message itself, so the scan starts at 1.
  const int n = list->GetCount();
  for (int i = 1; i < n; ++i) {
    if (list->GetKind(i) != KIND_MESSAGE) continue;
    t->byNumber[list->GetNumber(i)].push_back(i);
    if (list->GetParent(i) == 0 && list->GetLink(i) > 0) t->waiting[list->GetLink(i)].push_back(i);
  }
  const int placeSplit = doc_.GetPlaceTree().GetFlags(treeIndex) & PLACE_SPLIT_HANDLE;
  // ParseHomePartyHeader reads the separators, so a home party's header can be parsed only after
  // its target is open.
  separators_ = placeSplit ? doc_.GetPlaceTree().GetUserID(treeIndex) : std::string();
  target_ = std::move(t);
  return true;
}

void CLogImport::CloseTarget() {
  // Calls without a target do nothing, which lets the destructor and OpenTarget call this freely.
  // The list is released last because the steps before still use it. A message still being
  // collected is not stored here; the caller must do that first.
  if (!target_) return;
  if (target_->bodyOpen) target_->list->CloseDataFile();
  target_->list->NotifyUnread();
  doc_.SavePlaceList(target_->list);
  doc_.ReleasePlaceList(target_->list);
  target_.reset();
}

// ---------------------------------------------------------------------------
// Messages

void CLogImport::StartMessage(const logtext::Header& head, long lineNumber) {
  // Whatever was being collected is discarded, so StoreMessage has to come before this call.
  message_ = Message{};
  message_.active = true;
  message_.head = head;
  message_.firstLine = lineNumber;
}

void CLogImport::Collect(const std::string& line, const std::string* second) {
  // At the limit the message is stored as far as it goes and the event names its first line. No
  // message is active afterwards, so the lines that follow are dropped until the next header.
  if (message_.active && static_cast<int>(message_.lines.size()) >= kMaxMessageLines) {
    doc_.AddEventFormatted(kIdsMessageCut, std::to_string(message_.firstLine));
    StoreMessage();
  }
  if (!message_.active) return;
  if (!message_.uuOpen) {
    // An "end" counts only after a begin line, and the entry is marked as having uuencode only
    // when both were seen. A begin line whose end is missing leaves the mark off.
    if (IsUuBeginText(line)) message_.uuOpen = true;
  } else if (line == "end") {
    message_.uuDone = true;
  }
  // With both header lines stored, a size of 4 means the third line after them; a From line
  // further down is plain text and leaves the header alone.
  if (message_.head.internet && message_.lines.size() == 4 && mailtext::IsFromLine(line))
    logtext::ParseInternetFromLine(line, &message_.head);
  message_.lines.push_back(line);
  if (second) message_.lines.push_back(*second);
}

bool CLogImport::IsMailDuplicate(const logtext::Header& head) {
  LoadKnownMail();
  // User ID and time must match exactly, and just the title may be cut. Two mails of one user at
  // the same time with unlike titles are both kept.
  auto it = knownMail_.find({head.userId, TimeKey(head.time)});
  if (it == knownMail_.end()) return false;
  for (const std::string& title : it->second)
    if (TitlesAgree(title, head.title)) return true;
  return false;
}

void CLogImport::NoteMail(const logtext::Header& head) {
  // Mail stored by this import joins the known mail, so a log that shows the same mail twice
  // yields one entry.
  knownMail_[{head.userId, TimeKey(head.time)}].push_back(head.title);
}

void CLogImport::LoadKnownMail() {
  if (knownMailLoaded_) return;
  // The lists are scanned once per import, at the first mail that needs the check; later additions
  // come through NoteMail.
  knownMailLoaded_ = true;
  CItemArray& tree = doc_.GetPlaceTree();
  for (int p = 0; p < tree.GetCount(); ++p) {
    const int kind = tree.GetKind(p);
    if (kind != KIND_RECEIVED_MAIL_PLACE && kind != KIND_MAIL_FOLDER) continue;
    // The target's list is read as it stands and not released here, because CloseTarget still has
    // to save and release it.
    const bool isTarget = target_ && target_->treeIndex == p;
    CItemArray* list = isTarget ? target_->list : doc_.OpenPlaceListAt(p);
    if (!list) continue;
    for (int i = 1; i < list->GetCount(); ++i) {
      if (list->GetKind(i) != KIND_RECEIVED_MAIL) continue;
      knownMail_[{list->GetUserID(i), TimeKey(list->GetTime(i))}].push_back(list->GetTitle(i));
    }
    if (!isTarget) doc_.ReleasePlaceList(list);
  }
}

void CLogImport::StoreMessage() {
  if (!message_.active) return;
  // The message is taken out before any check, so each return below leaves none open and a second
  // call does nothing.
  Message m = std::move(message_);
  message_ = Message{};
  if (!target_ || !target_->bodyOpen) return;
  CItemArray* list = target_->list;
  const logtext::Header& h = m.head;
  const bool mail = h.kind == KIND_RECEIVED_MAIL;

  int existing = -1;
  // The same number counts as the same message only when the time agrees too; with another time a
  // new entry is made. A match that has text ends the call, and a match of size 0 or less gets its
  // text from the log. Mail without a number is compared by user, time and title instead.
  if (h.number > 0) {
    auto it = target_->byNumber.find(h.number);
    if (it != target_->byNumber.end()) {
      for (int index : it->second)
        if (SameTime(list->GetTime(index), h.time)) existing = index;
    }
    if (existing >= 0 && list->GetSize(existing) > 0) return;
  } else if (mail && IsMailDuplicate(h)) {
    return;
  }

  const std::string boundary = mail ? mailtext::FindMimeBoundary(m.lines) : std::string();
  int offset = 0, size = -1;
  try {
    // The position is read before writing, since that is where the text will begin. If the write
    // fails, the message is dropped before an entry is made, so that no entry refers to text that
    // is not there.
    offset = list->GetDataPosition();
    size = list->WriteDataLines(m.lines);
  } catch (const qv::FileError&) {
    size = -1;
  }
  if (offset < 0 || size < 0) return;

  CItem item;
  item.m_nKind = h.kind;
  item.m_nNumber = h.number;
  item.SetId(h.id.c_str());
  item.SetTitle(h.title.c_str());
  item.SetName(h.name.c_str());
  item.m_strUserID = h.userId;
  item.m_time = h.time;
  item.m_nExtra = h.extra;
  item.m_nLink = h.link;
  item.m_nLines = static_cast<int32_t>(m.lines.size());
  item.m_nOffset = offset;
  item.m_nSize = size;
  item.m_nPatrol = doc_.GetPatrolCounter();
  item.m_strFilePath = boundary;
  CItemRecord rec;
  rec.m_pItem = &item;
  rec.m_pList = list;
  const DWORD body = ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_PATROL;
  DWORD bits = 0;
  if (!boundary.empty()) bits |= ITEM_HAS_MIME;
  if (m.uuDone) bits |= ITEM_HAS_UUENCODE;

  if (existing >= 0) {
    // Listed before by title only: the text and what the header tells.
    rec.m_nIndex = existing;
    // The mask limits the update to the text's place and size, the patrol and three header fields;
    // the entry keeps the title, user ID and time it was listed with.
    rec.m_dwMask = body | ITEM_FIELD_NAME | ITEM_FIELD_EXTRA | ITEM_FIELD_LINK;
    list->UpdateItem(&rec);
    if (bits) list->SetFlagBits(existing, bits, bits);
    return;
  }
  int parent = -1;
  if (h.link > 0) {
    auto it = target_->byNumber.find(h.link);
    if (it != target_->byNumber.end() && !it->second.empty()) parent = it->second.front();
  }
  // A message whose linked message is not in the list goes to the top level under entry 0. An
  // empty list has no entry 0, so -1 is passed.
  if (parent < 0) parent = list->GetCount() > 0 ? 0 : -1;
  rec.m_nIndex = parent;
  rec.m_dwMask = body | ITEM_FIELD_KIND | ITEM_FIELD_NUMBER | ITEM_FIELD_ID | ITEM_FIELD_TITLE | ITEM_FIELD_NAME |
                 ITEM_FIELD_USER_ID | ITEM_FIELD_TIME | ITEM_FIELD_EXTRA | ITEM_FIELD_LINK | ITEM_FIELD_LIST_VALUE;
  if (!boundary.empty()) rec.m_dwMask |= ITEM_FIELD_FILE_PATH;
  rec.m_nListValue = h.number;
  const int index = list->AppendItem(&rec);
  if (index < 0) return;
  if (bits) list->SetFlagBits(index, bits, bits);
  // Mail takes no part in the comment threading below and is just noted for the duplicate check.
  if (mail) {
    NoteMail(h);
    return;
  }
  if (h.number <= 0) return;
  target_->byNumber[h.number].push_back(index);
  // If comment 12 to message 10 comes first, it goes under entry 0 and is filed in waiting under
  // 10. When 10 is stored, the block below moves 12 under it.
  if (parent == 0 && h.link > 0) target_->waiting[h.link].push_back(index);
  // The comments stored before it move under it, in their order (as
  // AdoptComments would, without walking every top-level entry).
  if (auto w = target_->waiting.find(h.number); w != target_->waiting.end()) {
    // Parent and link are checked again, so an entry that is no longer a top-level comment to this
    // number stays where it is. After the erase, a later message with the same number does not
    // claim these comments.
    for (int comment : w->second)
      if (list->GetParent(comment) == 0 && list->GetLink(comment) == h.number) list->MoveItem(index, comment);
    target_->waiting.erase(w);
  }
}

// ---------------------------------------------------------------------------
// Places

int CLogImport::FolderOrRoot(int index) const {
  CItemArray& tree = doc_.GetPlaceTree();
  // A standard folder that is missing or of another kind is replaced by entry 0, so the new place
  // still has a parent.
  return index < tree.GetCount() && tree.GetKind(index) == KIND_FOLDER ? index : 0;
}

int CLogImport::FindOrCreatePlace(Mode mode, int parent, const std::string& id, const std::string& title,
                                  long lineNumber) {
  CItemArray& tree = doc_.GetPlaceTree();
  // A conference needs an ID of 1 to 8 bytes in forum syntax, the other modes a valid user ID. A
  // refused ID is reported with its log line and gives -1.
  const bool valid =
      mode == kConference ? !id.empty() && id.size() <= 8 && IsForumShortNameSyntax(id) : IsValidUserID(id) != FALSE;
  if (!valid || !IsPlaceIdKeptWhole(id)) {
    doc_.AddEventFormatted(kIdsBadPlaceId, std::to_string(lineNumber));
    return -1;
  }
  const int kind = mode == kConference ? KIND_CONFERENCE_FOLDER : mode == kPatio ? KIND_PATIO : KIND_HOME_PARTY;
  int found = tree.FindByIdAndKind(0, id.c_str(), kind);
  // An existing place is used wherever it stands; parent matters just for a new one.
  if (found >= 0) return found;
  if (mode == kConference) {
    // The forum is what gets inserted, but its conference folder is returned, because the rooms
    // are looked up and added under that folder.
    const int forum = doc_.InsertPlace(parent, id, title.c_str(), KIND_FORUM, nullptr);
    if (forum < 0) return -1;
    return tree.FindChildOfKind(forum, KIND_CONFERENCE_FOLDER);
  }
  return doc_.InsertPlace(parent, id, title.c_str(), kind, nullptr);
}

void CLogImport::SortImportedMail() {
  // The mail assistant over the mail of this import, as after a patrol.
  doc_.OpenAllMailFolders();
  doc_.SortReceivedMail(TRUE);
  doc_.ReleaseAllMailFolders();
}

bool CLogImport::OpenLog(const std::string& path, qv::File* file) {
  // Opened without denying others access, so a log that another program still has open can be read
  // where the platform's sharing rules allow.
  if (file->Open(path, qv::File::modeRead | qv::File::shareDenyNone)) return true;
  qv::Ui().MessageBox(CNifDoc::FormatString(IDS_CANNOT_OPEN, path), MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// ---------------------------------------------------------------------------
// Into one place

void CLogImport::ImportLogIntoPlace(const std::string& path, int place) {
  CItemArray& tree = doc_.GetPlaceTree();
  if (place < 0 || place >= tree.GetCount()) return;
  const int kind = tree.GetKind(place);
  // Another kind reads nothing: no patrol is recorded either.
  if (kind != KIND_CONFERENCE && kind != KIND_PATIO_CONFERENCE && kind != KIND_HOME_PARTY &&
      kind != KIND_RECEIVED_MAIL_PLACE)
    return;
  qv::File log;
  if (!OpenLog(path, &log)) return;
  qv::WaitCursor wait;
  doc_.BeginPatrolRecord();
  // A target that cannot be opened ends the import before the views hear of a rebuild, so none is
  // left waiting for the end notice.
  if (!OpenTarget(place, true)) return;
  CItem* record = tree.GetAt(place);
  doc_.UpdateAllViews(HINT_PLACE_REBUILD_BEGIN, HintPlace{record});
  const int roomNumber = tree.GetNumber(place);
  CLogLineReader reader(log);
  std::string line, next;
  try {
    while (reader.Next(&line)) {
      const long number = reader.LineNumber();
      bool ended = false, started = false;
      std::string second;
      logtext::Header head;
      if (kind == KIND_CONFERENCE || kind == KIND_PATIO_CONFERENCE) {
        if (message_.active && EndsInBackspace(line)) {
          if (line.size() > 2) message_.lines.push_back(line);
          StoreMessage();
          continue;
        }
        if (line.size() > 20 && logtext::GetRoomHeaderIdColumn(line)) {
          if (reader.Next(&next)) {
            // A header takes two lines, and only the date line proves it; otherwise the second
            // line is put back and read again as ordinary text. With room 3 as the target, a date
            // line for room 5 stores the open message but starts none, so room 5's text is
            // dropped.
            if (logtext::IsRoomDateLine(next)) {
              ended = true;
              if (logtext::RoomNumberOf(next) == roomNumber && logtext::ParseRoomHeader(line, next, &head)) {
                started = true;
                second = next;
              }
            } else {
              reader.PutBack(std::move(next));
            }
          }
        } else if (line.size() > 6 && logtext::IsRoomPromptLine(line)) {
          ended = true;
        }
      } else if (kind == KIND_HOME_PARTY) {
        if (line.size() > 37 && logtext::IsHomePartyHeaderLine(line)) {
          ended = true;
          started = logtext::ParseHomePartyHeader(line, separators_, &head);
        } else if (line.size() > 2 && logtext::IsHomePartyPromptLine(line)) {
          ended = true;
        }
      } else {
        if (line.size() == 54 && logtext::IsMailHeaderLine(line)) {
          if (reader.Next(&next)) {
            if (logtext::ParseMailHeader(line, next, &head)) {
              ended = started = true;
              second = next;
            } else {
              // A line shaped like a mail header ends the message even when the line after it does
              // not fit; that line is then read again on its own.
              ended = true;
              reader.PutBack(std::move(next));
            }
          } else {
            ended = true;
          }
        } else if (logtext::IsMailPromptLine(line)) {
          ended = true;
        }
      }
      // This order puts the header lines into the new message and not at the end of the old one.
      // After an end without a start no message is active, so Collect ignores the prompt or
      // header.
      if (ended) StoreMessage();
      if (started) StartMessage(head, number);
      Collect(line, started && !second.empty() ? &second : nullptr);
    }
  } catch (const qv::FileError&) {}
  // A read error also leads here, and the message collected up to that point is still stored.
  StoreMessage();
  CloseTarget();
  if (kind == KIND_RECEIVED_MAIL_PLACE) SortImportedMail();
  doc_.UpdateAllViews(HINT_PLACE_REBUILD_END, HintObject{});
}

// ---------------------------------------------------------------------------
// Import all

int CLogImport::ImportLog(const std::string& path) {
  qv::File log;
  if (!OpenLog(path, &log)) return 0;
  qv::WaitCursor wait;
  // Comes after the log is open, so a failed open records no patrol.
  doc_.BeginPatrolRecord();
  doc_.UpdateAllViews(HINT_TREE_RELEASE, HintObject{});
  CItemArray& tree = doc_.GetPlaceTree();

  Mode mode = kNone;
  std::string placeId;
  int placeIndex = -1;  // the forum's conference folder, the patio or the home party
  int roomNumber = 0;
  // Only marks that another list is needed. The list is opened at the next header that starts a
  // message, so a place or room visited without messages opens none.
  bool placeChanged = false;
  std::string previous;
  CLogLineReader reader(log);
  std::string line, next;
  try {
    while (reader.Next(&line)) {
      const long number = reader.LineNumber();
      if (message_.active && EndsInBackspace(line)) {
        if (line.size() > 2) message_.lines.push_back(line);
        StoreMessage();
        previous.swap(line);
        continue;
      }
      bool ended = false, started = false;
      std::string second;
      logtext::Header head;

      // Place detection.
      Mode found = kNone;
      int parent = 0;
      std::string id, title;
      const std::string& open = Text(Fixed::bannerOpen);
      const std::string& close = Text(Fixed::bannerClose);
      if (line.size() > 4 && StartsWith(line, open)) {
        const size_t at = FindText(line, close, open.size());
        // The line must reach at least eight bytes from the start of the closing text: found at
        // 20, it needs 28 bytes or more.
        if (at != std::string::npos && at + 7 < line.size()) {
          // The first two bytes of the closing text divide title and ID. This search cannot fail,
          // since the whole closing text was found above, but it may stop earlier. A title of two
          // bytes or less is replaced by the whole rest of the line after the opening text.
          const size_t first = FindText(line, close.substr(0, 2), open.size());
          const std::string inner = Trim(std::string_view(line).substr(open.size(), first - open.size()));
          title = inner.size() <= 2 ? Trim(std::string_view(line).substr(open.size())) : inner;
          id = Trim(std::string_view(line).substr(first + 2));
          // A longer id is refused (and reported) below.
          if (!id.empty()) found = kConference;
          parent = FolderOrRoot(kForumFolderIndex);
        }
      } else if (line == Text(Fixed::patioIdAsk) || line == Text(Fixed::homePartyIdAsk)) {
        const bool patio = line == Text(Fixed::patioIdAsk);
        if (reader.Next(&next)) {
          const std::string& colon = Text(Fixed::idColon);
          if ((next.size() == 2 || next.size() == 10) && StartsWith(next, colon)) {
            // A two-byte answer names no ID, so the logged-in user's is taken; a ten-byte answer
            // holds the ID in bytes 2 to 9. An answer of another length, or with another
            // beginning, is put back.
            id = next.size() == 2 ? doc_.GetLoggedInUserID() : next.substr(2, 8);
            title = id;
            found = patio ? kPatio : kHomeParty;
            parent = FolderOrRoot(patio ? kPatioFolderIndex : kHomePartyFolderIndex);
          } else {
            reader.PutBack(std::move(next));
          }
        }
      } else if (line.size() == 15) {
        // Compared without regard to case, with the ID in the bytes after it. The text must not be
        // longer than the line, or the loop would read past the line's end.
        const std::string& move = Text(Fixed::hpMove);
        bool same = true;
        for (size_t i = 0; i < move.size(); ++i)
          if (std::toupper(static_cast<unsigned char>(line[i])) != std::toupper(static_cast<unsigned char>(move[i])))
            same = false;
        if (same) {
          id = line.substr(move.size(), 8);
          title = id;
          found = kHomeParty;
          parent = FolderOrRoot(kHomePartyFolderIndex);
        }
      }
      if (found != kNone) {
        StoreMessage();
        const int place = FindOrCreatePlace(found, parent, id, title, number);
        mode = found;
        if (place >= 0) {
          placeIndex = place;
          placeId = id;
          roomNumber = 0;
          placeChanged = true;
        } else {
          // With the ID empty, room and home party headers are passed over until the next usable
          // place, so messages of a refused place do not land in the one before. Mail is still
          // recognised.
          placeIndex = -1;
          placeId.clear();
        }
        previous.swap(line);
        continue;
      }

      // Headers of the current place.
      std::string headerLineBefore = previous;
      if (!placeId.empty() && (mode == kConference || mode == kPatio)) {
        if (line.size() > 20 && logtext::GetRoomHeaderIdColumn(line)) {
          if (reader.Next(&next)) {
            if (logtext::IsRoomDateLine(next) && logtext::ParseRoomHeader(line, next, &head)) {
              const int room = logtext::RoomNumberOf(next);
              ended = true;
              // A new place sets the number to 0, so its first room differs and asks for a target.
              // A date line giving no positive room number ends the open message without starting
              // another.
              if (room != roomNumber) {
                roomNumber = room;
                placeChanged = true;
              }
              started = room > 0;
              second = next;
            } else {
              reader.PutBack(std::move(next));
            }
          }
        } else if (line.size() >= 7 && logtext::IsRoomPromptLine(line)) {
          ended = true;
        }
      } else if (!placeId.empty() && mode == kHomeParty) {
        if (line.size() > 37 && logtext::IsHomePartyHeaderLine(line)) {
          ended = true;
          // Only provisional: the header is parsed further down, once the target is open and its
          // separators are known.
          started = true;
        } else if (line.size() >= 3 && logtext::IsHomePartyPromptLine(line)) {
          ended = true;
        }
      }
      // Mail, in any mode.
      if (!started && line.size() == 54 && logtext::IsMailHeaderLine(line)) {
        if (reader.Next(&next)) {
          if (logtext::ParseMailHeader(line, next, &head)) {
            started = true;
            second = next;
            // Mail switches the mode for good: room and home party headers count again only after
            // another place line has been read.
            if (mode != kMail) placeChanged = true;
            mode = kMail;
            placeId = Text(Fixed::mailId);
            placeIndex = kReceivedMailIndex;
          } else {
            reader.PutBack(std::move(next));
          }
        }
        ended = true;
      } else if (mode == kMail && logtext::IsMailPromptLine(line)) {
        ended = true;
      }

      if (ended) StoreMessage();
      if (started) {
        if (placeChanged || !target_) {
          placeChanged = false;
          CloseTarget();
          int targetIndex = -1;
          if (mode == kMail) {
            targetIndex = kReceivedMailIndex < tree.GetCount() ? kReceivedMailIndex : -1;
          } else if (mode == kHomeParty) {
            targetIndex = placeIndex;
          } else {
            const int kind = mode == kConference ? KIND_CONFERENCE : KIND_PATIO_CONFERENCE;
            targetIndex = tree.FindByIdKindNumber(placeIndex, placeId.c_str(), kind, roomNumber);
            // A room counts only as a direct child of the current place; a match elsewhere in the
            // tree is ignored and a new room is added here.
            if (targetIndex < 0 || tree.GetParent(targetIndex) != placeIndex) {
              std::string roomTitle;
              const std::string prefix = mode == kConference
                                             ? Format(Text(Fixed::forumRoomTitle), placeId.c_str(), roomNumber)
                                             : Format(Text(Fixed::patioRoomTitle), nullptr, roomNumber);
              // The line before the header gives the room's title if it begins with the expected
              // prefix and its last ten bytes have slashes at n - 8 and n - 5 and a final dash.
              // With n 40 and a prefix of 12 bytes, the title is the 18 bytes from 12 on, trimmed.
              // Otherwise the title is made from the room number.
              const std::string& b = headerLineBefore;
              const size_t n = b.size();
              if (n > 28 && b[0] == '-' && b[n - 1] == '-' && b[n - 8] == '/' && b[n - 5] == '/' &&
                  StartsWith(b, prefix) && prefix.size() + 10 <= n)
                roomTitle = Trim(std::string_view(b).substr(prefix.size(), n - 10 - prefix.size()));
              else roomTitle = Format(Text(Fixed::roomFallbackTitle), nullptr, roomNumber);
              targetIndex = tree.AddItem(placeIndex, roomNumber, 0, placeId.c_str(), roomTitle.c_str(), kind, 0,
                                         FILETIME{}, "", "", 0, 0);
            }
          }
          if (targetIndex >= 0) OpenTarget(targetIndex, false);
        }
        // A header that fails to parse, or a target that could not be opened, leaves no active
        // message, so the text up to the next header is dropped.
        if (mode == kHomeParty && !logtext::ParseHomePartyHeader(line, separators_, &head)) started = false;
        if (started && target_) StartMessage(head, number);
        else started = false;
      }
      Collect(line, started && !second.empty() ? &second : nullptr);
      // The second header line was the last one read, so it is the one before whatever follows.
      if (started && !second.empty()) previous = second;
      else previous.swap(line);
    }
  } catch (const qv::FileError&) {}
  StoreMessage();
  CloseTarget();
  SortImportedMail();
  doc_.UpdateAllViews(HINT_TREE_REBUILD, HintObject{});
  // Tells that the log was opened, not that anything was stored.
  return 1;
}

// ---------------------------------------------------------------------------
// The commands

namespace {

constexpr UINT kIdsImportAllTitle = 1026;
constexpr UINT kIdsLogFilter = 1027;
constexpr UINT kIdsImportHereTitle = 1114;

std::optional<std::string> ChooseLog(CNifDoc& doc, UINT title) {
  qv::FileChoiceRequest request;
  request.kind = qv::FileChoiceRequest::Kind::open;
  request.title = qv::LoadString(title);
  request.filters = qv::ParseFileFilters(qv::LoadString(kIdsLogFilter));
  request.defaultExtension = "LOG";
  request.hideReadOnly = true;
  // Trailing separators are cut, but a lone "/" stays so that the root remains a folder.
  std::string folder = doc.m_strImportPath;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  request.firstFolder = folder;
  // The document keeps the dialog's own numbering, from 1 (0 for the first).
  request.filterIndex = std::max(0, doc.m_nImportFilterIndex - 1);
  const auto choice = qv::Ui().ChooseFile(request);
  if (!choice || choice->path.empty()) return std::nullopt;
  // Folder and filter are remembered only after a choice; a cancelled dialog leaves both as they
  // were.
  doc.m_strImportPath = GetFolderPart(choice->path);
  doc.m_nImportFilterIndex = choice->filterIndex + 1;
  return choice->path;
}

}  // namespace

bool CanImportLog(const CNifDoc* doc) { return doc && !doc->IsAutoPatrol(); }

bool ImportAllLogs(CNifDoc& doc) {
  if (!CanImportLog(&doc)) return false;
  const auto path = ChooseLog(doc, kIdsImportAllTitle);
  if (!path) return false;
  // A new import for each command, so known mail and places already reported are not carried over.
  // The true below means that a log was chosen, even if it could not be opened.
  CLogImport import(doc);
  import.ImportLog(*path);
  return true;
}

bool ImportLogHere(CNifDoc& doc, int place) {
  if (!CanImportLog(&doc)) return false;
  const auto path = ChooseLog(doc, kIdsImportHereTitle);
  if (!path) return false;
  CLogImport import(doc);
  import.ImportLogIntoPlace(*path, place);
  return true;
}
