/*
 * Sends the reserved mails of an outgoing place, reads the host's log of sent mails and cancels
 * mails that are still unread. SendReservedMail resolves an entry's destinations and passes it to
 * SendText or SendBinary; both hand over the content and then let Answer deal with the host's
 * questions, keeping the progress in an Answers object. ReadSentLog matches the log with the
 * stored status entries through SentLogIndex, and CancelSentMail later finds such an entry again
 * on the host by recipient, date and title. As with received mail, a nonzero session result ends a
 * walk and leaves its stored first pending index unchanged.
 */
#include "patrol/areas/MailSender.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "patrol/HostPrompts.h"
#include "patrol/PatrolContext.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/PatrolSteps.h"
#include "patrol/PromptScanner.h"
#include "patrol/areas/HeldPlaceList.h"
#include "patrol/areas/LibraryRows.h"
#include "patrol/areas/Navigator.h"
#include "patrol/areas/SentMailPrompts.h"
#include "patrol/areas/SentMailRows.h"
#include "platform/File.h"
#include "platform/FileTime.h"
#include "store/Dates.h"
#include "store/DbcsText.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

namespace {

// The send-status entries of a send log not yet matched in this patrol, by
// a hash of their time, title, name and recipient: sorted by hash, then by
// index, so that of the entries with a key the latest comes last. A match
// compares the entry's own fields, so keys of one hash never mix.
class SentLogIndex {
 public:
  // Entries that already carry this patrol's number are left out, as they count as matched. The
  // list is read once under its lock, and entries appended later do not enter the index.
  SentLogIndex(CItemArray& list, int patrol) : list_(list) {
    qv::CriticalSectionLock lock(list.m_csItems);
    const int count = list.GetCount();
    entries_.reserve(static_cast<size_t>(count));
    for (int i = 1; i < count; ++i) {
      const CItem* r = list.GetAt(i);
      if (r && r->m_nKind == KIND_SEND_STATUS && r->m_nPatrol != patrol) entries_.push_back({Hash(*r), i});
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.hash != b.hash ? a.hash < b.hash : a.index < b.index; });
  }
  // The latest entry not matched yet with the fields of item, now matched;
  // -1 when there is none.
  int Take(const CItem& item) {
    const uint64_t hash = Hash(item);
    // Entries of one hash stand together, and the run is searched from its end. With (hash 5,
    // index 2), (5, 9) and (7, 4), a search for hash 5 tries index 9 and then 2.
    auto first =
        std::lower_bound(entries_.begin(), entries_.end(), hash, [](const Entry& e, uint64_t h) { return e.hash < h; });
    auto last = first;
    while (last != entries_.end() && last->hash == hash) ++last;
    qv::CriticalSectionLock lock(list_.m_csItems);
    for (auto it = last; it != first;) {
      --it;
      if (it->index < 0) continue;
      const CItem* r = list_.GetAt(it->index);
      // The entry is fetched from the list again and its real fields are compared, so two
      // different mails that share a hash are told apart here.
      if (r && SameKey(*r, item)) {
        const int index = it->index;
        // A used entry stays in its slot with -1. Removing it would shift the vector, and the
        // search needs only the hashes in order.
        it->index = -1;
        return index;
      }
    }
    return -1;
  }

 private:
  struct Entry {
    uint64_t hash;
    int index;  // -1 once matched
  };
  // Must take in no field that SameKey does not compare, or equal entries could get different
  // hashes and be missed. The multiplications between the texts make their order count, and
  // overflow simply wraps in unsigned arithmetic.
  static uint64_t Hash(const CItem& r) {
    uint64_t h = qv::ToTicks(r.m_time) * 0x9E3779B97F4A7C15ull;
    for (std::string_view text :
         {std::string_view(r.m_szTitle), std::string_view(r.m_szName), std::string_view(r.m_strUserID)})
      h = (h ^ std::hash<std::string_view>()(text)) * 0xFF51AFD7ED558CCDull;
    return h;
  }
  static bool SameKey(const CItem& a, const CItem& b) {
    return qv::ToTicks(a.m_time) == qv::ToTicks(b.m_time) && std::strcmp(a.m_szTitle, b.m_szTitle) == 0 &&
           std::strcmp(a.m_szName, b.m_szName) == 0 && a.m_strUserID == b.m_strUserID;
  }

  // Held by reference, so the list has to stay open for as long as the index is used.
  CItemArray& list_;
  std::vector<Entry> entries_;
};

constexpr UINT IDS_DESTINATION_MALFORMED = 1050;  // "宛先IDが正しく指定されていません"
constexpr UINT IDS_DESTINATION_TOO_LONG = 1088;   // "宛先IDが長すぎます。"
constexpr UINT IDS_CANCEL_AMBIGUOUS = 1096;  // "同じ送信日の同じ題名の同じ宛先のﾒｰﾙが複数あるので..."
constexpr UINT IDS_CANCEL_FAILED = 1097;      // "送信済みﾒｰﾙを削除できませんでした"
constexpr UINT IDS_UNEXPECTED_PROMPT = 1101;  // "予期しないﾌﾟﾛﾝﾌﾟﾄです。"
constexpr UINT IDS_DESTINATIONS_LEFT = 1102;  // "%1 とその後に続くID宛てには送信ができませんでした"
constexpr UINT IDS_MAIL_NOT_SENT = 64710;     // "'%1' は送信できませんでした。..."
constexpr UINT IDS_MAIL_FILE_MISSING = 64711;  // "送信するファイル '%1' が見つかりません"

// The entry's flag: a forward keeps the forwarded mail's subject.
constexpr DWORD kKeepSubject = 0x10;
// A mail of exactly 270 lines still goes the ordinary way; 271 lines bring on "MEXP".
constexpr int kLongMailLines = 270;
// The result set when an absence notice could not be stored in the data file.
constexpr int kFileResult = -3;

void NoteFirst(int* firstPending, int index) {
  if (*firstPending < 0) *firstPending = index;
}

// A text that goes out as one line: its line breaks become blanks.
std::string OneLine(std::string text) {
  // A line break inside a subject, name or ID would end the line early, and the host would take
  // the rest as its next input. CR LF becomes two blanks.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// The log and the cancel list give dates without a year. Storing and comparing both pass through
// this one reading, so that equal texts give equal times.
FILETIME Date(const std::string& text) { return ParseDateText(text, DATE_TEXT_NO_YEAR); }

// Cuts at "\n" and drops one "\r" before it. "a\r\n\r\nb\r\n" gives "a", an empty line and "b";
// the final line end adds no further line.
std::vector<std::string> BodyLines(const std::string& body) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < body.size()) {
    size_t end = body.find('\n', pos);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(OneLine(std::move(line)));
    pos = end + 1;
  }
  return lines;
}

}  // namespace

CMailSender::CMailSender(CPatrolSession& session, PatrolDocument& document) : s_(session), doc_(document) {}

int CMailSender::GoTo(CItemRecord* record) {
  // The context's own step comes before the navigator, and 0 means the place was reached.
  const CPatrolSteps* steps = s_.GetContext()->steps;
  if (steps && steps->GoToPlace) return steps->GoToPlace(s_, record);
  return CNavigator(s_, doc_).GoToPlace(record);
}

// ---------------------------------------------------------------------------
// Sending

int CMailSender::SendReservedMail(CItemRecord* record) {
  if (s_.GetResult() != 0 || !record || !record->m_pItem) return 0;
  if (!s_.HasPendingReservations(record->m_nIndex)) return 0;
  // Keeps the place's list open for the walk, so none of the returns below has to release it.
  HeldPlaceList list(doc_, record->m_pItem);
  if (!list) return 0;
  int firstPending = -1;
  const int start = list->m_nFirstPending.load() > 0 ? list->m_nFirstPending.load() : 1;
  for (int i = start; i < list->GetCount() && s_.GetResult() == 0; ++i) {
    if (list->GetFlags(i) & PATROL_SKIP_ONCE) {
      // Passes the entry over for this walk only; it is noted as pending and its reservation is
      // untouched.
      list->SetFlagBits(i, 0, PATROL_SKIP_ONCE);
      list->m_bDirty = TRUE;
      NoteFirst(&firstPending, i);
      continue;
    }
    const int state = list->GetReservation(i);
    if (state == ENTRY_RSV_NO_STATE) continue;
    // Reservations of another kind are not for sending. They stay as they are but keep the place
    // pending.
    if (state != ENTRY_RSV_MAIL) {
      NoteFirst(&firstPending, i);
      continue;
    }
    if (GoTo(record) != 0) {
      // Noted before leaving the loop. The result may still be 0, and the index stored below would
      // otherwise drop this entry and those after it.
      NoteFirst(&firstPending, i);
      break;
    }
    std::string resolved;
    const int checked = s_.ResolveDestinations(list->GetUserID(i), &resolved);
    // A bad destination concerns this mail alone: it is reported, the mail stays reserved, and the
    // walk goes on with the next.
    if (checked == 1 || checked == 2) {
      s_.ReportEvent(checked == 1 ? IDS_DESTINATION_MALFORMED : IDS_DESTINATION_TOO_LONG);
      NoteFirst(&firstPending, i);
      continue;
    }
    const std::vector<std::string> to = sentmail::SplitDestinations(resolved);
    const int kind = list->GetKind(i);
    if (kind == KIND_BINARY_MAIL_TO_SEND) {
      SendBinary(list.get(), i, to);
    } else if (kind == KIND_MAIL_TO_SEND || kind == KIND_MAIL_TO_FORWARD) {
      SendText(record, list.get(), i, to);
    }
    // The two send methods return nothing. A mail that went out has lost its reservation, so one
    // that still has it was not sent.
    if (list->GetReservation(i) == ENTRY_RSV_MAIL) NoteFirst(&firstPending, i);
    s_.NotifyEntryChanged(list.get(), i);
  }
  if (s_.GetResult() == 0) list->SetFirstPending(firstPending);
  list->m_bDirty = TRUE;
  return 0;
}

// The order follows the host's dialogue: the command for long mails if needed, "COM" or "FOR", the
// subject and sender lines, the text, "/POST", then the questions. The entry is turned into a sent
// mail only after Answer reports a destination and the confirmation; a return before that leaves
// it reserved.
void CMailSender::SendText(CItemRecord* record, CItemArray* list, int index, const std::vector<std::string>& to) {
  CPatrolContext& c = *s_.GetContext();
  const int kind = list->GetKind(index);
  const DWORD flags = list->GetFlags(index);
  const bool forward = kind == KIND_MAIL_TO_FORWARD;
  int lines = list->GetLineCount(index);
  PatrolDocument::ForwardedMail forwarded;
  if (forward) {
    // Without the mail it forwards there is nothing to send; it stays reserved.
    if (!doc_.FindForwardedMail(list->GetAt(index), &forwarded)) return;
    // The old text goes out with the new one and counts towards the length: 200 new and 100
    // forwarded lines make 300, which is over the limit.
    if (forwarded.gone) lines += forwarded.lines;
  }
  // A forward of a mail the host no longer has goes out as a new mail with its text.
  const bool asNew = !forward || forwarded.gone;
  // A value of 1 asks for the command whatever the length. It turns to 2 once the command is sent,
  // and from then on only the line count decides.
  if (c.longMail.load() == 1 || lines > kLongMailLines) {
    s_.SendCommand("MEXP\r", TRUE);
    c.longMail = 2;
    if (s_.WaitFor(kPromptMail) < 0) return;
  }
  s_.SendCommand(asNew ? std::string("COM\r") : "FOR " + OneLine(forwarded.key) + "\r", TRUE);
  if (s_.WaitFor(sentmail::kTextEntry) < 0 || s_.WaitFor("\n") < 0) return;
  // The subject line is left out only for a true forward that keeps its subject. A forward sent as
  // new has no mail on the host to take one from.
  if (asNew || !(flags & kKeepSubject)) s_.SendCommand("SUB:" + OneLine(list->GetTitle(index)) + "\r", FALSE);
  const std::string name = OneLine(list->GetName(index));
  if (!name.empty()) s_.SendCommand("FROM:" + name + "\r", FALSE);
  if (s_.GetResult() != 0) return;

  // Asked for before any text goes out, so it is where this mail's text begins in the log. A
  // negative value means there is no log to point into, and the entry then gets size and offset 0.
  const intptr_t offset = s_.RequestOpenSentLog(KIND_OUTGOING_MAIL_PLACE);
  int bytes = 0;
  int sent = s_.SendReservedText(list, index, record->m_szText, &bytes);
  if (forward && forwarded.gone) {
    const std::vector<std::string> old = BodyLines(forwarded.body);
    for (const std::string& line : old) {
      // An empty line is sent as its line end alone.
      if (!line.empty()) s_.SendCommand(line, TRUE);
      s_.SendCommand("\r", TRUE);
    }
    // The forwarded text follows the new one in the body file, as it went out.
    if (s_.GetResult() == 0 && offset >= 0 && list->OpenDataFile() == 0) {
      try {
        const int written = list->WriteDataLines(old);
        // Bytes and lines are added together and only after a successful write, so the entry's
        // size and line count describe what the log really holds.
        if (written > 0) {
          bytes += written;
          sent += static_cast<int>(old.size());
        }
      } catch (const qv::FileError&) {}
      list->CloseDataFile();
    }
  }
  // Ends the text entry; from here on the host asks its questions.
  s_.SendCommand("/POST\r", TRUE);
  if (s_.GetResult() != 0) return;

  Answers a;
  Answer(list, index, to, &a);
  // Sent once the host had a destination and the confirmation.
  if (a.confirmed && a.given > 0) {
    s_.RequestPosted(list, index);
    CItem item;
    item.m_nKind = asNew ? KIND_SENT_MAIL : KIND_FORWARDED_MAIL;
    item.m_time = GetLocalFileTimeNow();
    item.m_nLines = sent;
    item.m_nSize = offset >= 0 ? bytes : 0;
    item.m_nOffset = offset >= 0 ? static_cast<int32_t>(offset) : 0;
    item.m_nReserve = ENTRY_RSV_NO_STATE;
    CItemRecord rec;
    rec.m_nIndex = index;
    rec.m_pItem = &item;
    rec.m_pList = list;
    // Only these fields are written. Title, name and recipients are not in the mask and stay as
    // the user entered them.
    rec.m_dwMask =
        ITEM_FIELD_KIND | ITEM_FIELD_TIME | ITEM_FIELD_LINES | ITEM_FIELD_SIZE | ITEM_FIELD_OFFSET | ITEM_FIELD_RESERVE;
    list->UpdateItem(&rec);
    list->SetFlagBits(index, ITEM_READ, ITEM_READ);
    list->RemoveOutgoing();
    list->m_bDirty = TRUE;
    // Destinations the host did not ask for in the first round can be added afterwards, but only
    // to a mail that went out as new.
    if (item.m_nKind == KIND_SENT_MAIL) EditRounds(list, index, to, &a);
  }
  // next is the first destination not given to the host. With five of them and next at 3, to[3] is
  // named and stands for the ones after it too.
  if (a.next < to.size()) {
    s_.ReportEventText(IDS_DESTINATIONS_LEFT, to[a.next]);
  } else if (list->GetReservation(index) == ENTRY_RSV_MAIL && !a.stopped) {
    s_.ReportEventText(IDS_MAIL_NOT_SENT, list->GetTitle(index));
  }
}

void CMailSender::SendBinary(CItemArray* list, int index, const std::vector<std::string>& to) {
  CPatrolContext& c = *s_.GetContext();
  const std::string path = list->GetFilePath(index);
  struct stat st {};
  // Checked before anything goes to the host, so a missing file or a directory does not leave it
  // waiting for an upload. The mail stays reserved.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    s_.ReportEventText(IDS_MAIL_FILE_MISSING, path.empty() ? list->GetTitle(index) : path);
    return;
  }
  // Kept to tell an upload made by this call from the outcome of an earlier transfer.
  const uint32_t serial = c.GetTransferOutcome().serial;
  // Only this file may go, and the host learns its name, never the local path.
  c.RegisterUpload(path);
  const size_t slash = path.rfind('/');
  // "/a/b/c.bin" becomes "c.bin"; a path without a slash is used whole.
  const std::string name = OneLine(slash == std::string::npos ? path : path.substr(slash + 1));
  s_.SendCommand(
      std::string("UPL TYPE:") + CLibraryRows::UploadType(list->GetFlags(index) & ~CONTENT_JPEG) + " PROT:BPL\r", TRUE);
  if (s_.WaitFor(kPromptColon) < 0) return;
  s_.SendCommand(name, TRUE);
  s_.SendCommand("\r", TRUE);
  if (s_.GetResult() != 0) return;
  Answers a;
  Answer(list, index, to, &a);
  // Must be read after Answer, as the upload falls between the serial taken above and this point.
  const TransferOutcome outcome = c.GetTransferOutcome();
  const bool uploaded = outcome.serial != serial && outcome.direction == 'U' && outcome.succeeded;
  // All three are needed: a confirmed mail whose upload failed stays reserved, and so does an
  // uploaded file that got no destination.
  if (uploaded && a.confirmed && a.given > 0) {
    CItem item;
    item.m_nKind = KIND_SENT_BINARY_MAIL;
    item.m_time = GetLocalFileTimeNow();
    item.m_nReserve = ENTRY_RSV_NO_STATE;
    CItemRecord rec;
    rec.m_nIndex = index;
    rec.m_pItem = &item;
    rec.m_pList = list;
    rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_TIME | ITEM_FIELD_RESERVE;
    list->UpdateItem(&rec);
    list->RemoveOutgoing();
    list->m_bDirty = TRUE;
  }
  // Unlike SendText this asks for at least one destination given. With none the mail as a whole is
  // reported as not sent. There are no further rounds for a binary mail, so the ones left over are
  // reported here.
  if (a.next < to.size() && a.given > 0) {
    s_.ReportEventText(IDS_DESTINATIONS_LEFT, to[a.next]);
  } else if (list->GetReservation(index) == ENTRY_RSV_MAIL && !a.stopped) {
    s_.ReportEventText(IDS_MAIL_NOT_SENT, list->GetTitle(index));
  }
}

// Led by the host: each prompt is looked up by its keyword, so the order of the questions does not
// matter. It ends at the mail prompt, on a failure or at an unknown prompt. The counters in *a run
// on from call to call, which lets EditRounds continue with the next destination.
void CMailSender::Answer(CItemArray* list, int index, const std::vector<std::string>& to, Answers* a) {
  const DWORD flags = list->GetFlags(index);
  for (;;) {
    std::string captured;
    const int r = s_.WaitMailPrompt(&captured);
    if (r < 0) return;
    const std::string_view text = sentmail::PromptText(captured);
    // A notice arrives in front of a prompt. It is stored before that prompt is answered, and if
    // it cannot be stored the dialogue stops here.
    if (sentmail::IsAbsenceNotice(text) && !StoreNotice(list, index, std::string(sentmail::AbsenceNoticeBody(text)))) {
      a->stopped = true;
      return;
    }
    if (r == 1) return;  // "MAIL>"
    const std::string_view key = sentmail::PromptKeyword(captured);
    if (key == sentmail::kKeyDestination) {
      // Each question takes one destination, and a question after the last gets an empty line. For
      // A and B the answers are A, B and then a bare line end.
      if (a->next < to.size()) {
        const std::string& d = to[a->next++];
        if (sentmail::NeedsInetPrefix(d)) s_.SendCommand("INET:", FALSE);
        s_.SendCommand(d, TRUE);
        ++a->given;
      }
      s_.SendCommand("\r", TRUE);
    } else if (key == sentmail::kKeySubject) {
      // An empty answer leaves the subject to the host when the entry is to keep it.
      s_.SendCommand((flags & kKeepSubject) ? std::string("\r") : OneLine(list->GetTitle(index)) + "\r", TRUE);
    } else if (key == sentmail::kKeyConfirm || key == sentmail::kKeySend) {
      // Checked right before the answer that sends the mail, so confirmed is not set in a session
      // that has already failed.
      if (s_.GetResult() != 0) return;
      s_.SendCommand("1\r", TRUE);
      a->confirmed = true;
    } else if (key == sentmail::kKeyDelete) {
      s_.SendCommand("2\r", TRUE);
    } else if (key == sentmail::kKeyAgain) {
      s_.SendCommand("1\r", TRUE);
    } else {
      // An unknown question gets no answer, as a guess might send or drop the mail. Setting
      // stopped holds back the caller's not-sent message and any further round.
      s_.ReportEvent(IDS_UNEXPECTED_PROMPT);
      a->stopped = true;
      return;
    }
  }
}

void CMailSender::EditRounds(CItemArray* list, int index, const std::vector<std::string>& to, Answers* a) {
  // Another round only when the last one gave a destination, and never more
  // rounds than destinations: a host that stops asking cannot hold the walk.
  for (size_t round = 0; round < to.size() && a->next < to.size() && !a->stopped && s_.GetResult() == 0; ++round) {
    // given counts over all rounds, so a round's own share is the difference. If the host took 10
    // destinations at a time, 25 would need the first dialogue and two rounds: next goes from 10
    // to 20 to 25.
    const int before = a->given;
    s_.SendCommand("EDI\r", TRUE);
    if (s_.WaitFor(sentmail::kEditMenu) < 0 || s_.WaitFor(kPromptColon) < 0) return;
    s_.SendCommand("2\r", TRUE);
    Answer(list, index, to, a);
    if (a->given == before) return;
  }
}

bool CMailSender::StoreNotice(CItemArray* list, int index, const std::string& text) {
  // Both start as failed, so a data file that does not open ends in the same check as a failed
  // write.
  int offset = -1, size = -1;
  if (list->OpenDataFile() == 0) {
    try {
      // The text is written before the entry is made, so no entry can point to a text that is not
      // there.
      offset = list->GetDataPosition();
      size = list->WriteDataString(text);
    } catch (const qv::FileError&) {
      size = -1;
    }
    list->CloseDataFile();
  }
  if (offset < 0 || size < 0) {
    s_.GetContext()->SetResult(kFileResult);
    return false;
  }
  CItem item;
  item.m_nKind = KIND_ABSENCE_NOTICE;
  item.m_time = GetLocalFileTimeNow();
  item.SetTitle("\x95\x73\x8d\xdd\x92\xca\x92\x6d");  // "不在通知"
  item.m_nPatrol = doc_.GetPatrolCounter();
  item.m_nOffset = offset;
  item.m_nSize = size;
  item.m_nLines = static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
  CItemRecord rec;
  rec.m_nIndex = index;
  rec.m_pItem = &item;
  rec.m_pList = list;
  rec.m_dwMask = ITEM_FIELD_OFFSET | ITEM_FIELD_LINES | ITEM_FIELD_KIND | ITEM_FIELD_TIME | ITEM_FIELD_TITLE |
                 ITEM_FIELD_PATROL | ITEM_FIELD_SIZE;
  list->AppendItem(&rec);
  list->m_bDirty = TRUE;
  return true;
}

// ---------------------------------------------------------------------------
// The sent-mail log

int CMailSender::ReadSentLog(CItemRecord* record) {
  if (s_.GetResult() != 0 || !record || !record->m_pItem) return 0;
  CPatrolContext& c = *s_.GetContext();
  if (GoTo(record) != 0) return 0;
  s_.SendCommand("SDL\r", TRUE);
  if (s_.WaitFor(sentmail::kSentLogHeader, kPromptMail) != 0) return 0;
  std::string text;
  if (s_.WaitAndCapture(&text, kPromptMail) < 0) return 0;
  // A log longer than the capture lost its end: the pair the cut went through is left out.
  const bool cut = text.size() >= CPromptScanner::kMaxCapture;
  // Goes back to the last line end, so the parser does not meet half a row. Without any line end
  // nothing is left to parse.
  if (cut) text.resize(text.rfind('\r') == std::string::npos ? 0 : text.rfind('\r'));
  std::vector<sentmail::LogPair> pairs;
  const bool whole = sentmail::ParseSentLog(text, &pairs);
  if (cut && whole && !pairs.empty()) pairs.pop_back();
  {
    // The inner block lets go of the list before the compacting dialogue with the host begins.
    HeldPlaceList list(doc_, record->m_pItem);
    if (list) {
      const int patrol = doc_.GetPatrolCounter();
      // One index per reading in place of a search of the whole list per
      // pair; like the search from the end, the last match wins, and an
      // entry matched once carries this patrol's number and matches no more.
      SentLogIndex known(*list.get(), patrol);
      // The log is taken from its end, so new entries are appended in reverse: pairs A, B, C go in
      // as C, B, A.
      for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        CItem item;
        item.m_nKind = KIND_SEND_STATUS;
        item.m_time = Date(it->sendDate);
        // The read time is set only for a mail that was read and not deleted; the check further
        // down uses it to tell whether cancelling is still possible.
        if (!it->deleted && !it->readAt.empty()) item.m_time2 = Date(it->readAt);
        item.m_dwFlags = it->deleted ? ITEM_GONE : 0;
        item.SetTitle(it->subject.c_str());
        CopyTextDbcsSafe(item.m_szName, it->name.c_str(), sizeof item.m_szName);
        item.m_strUserID = it->recipient;
        item.m_nPatrol = patrol;
        CItemRecord rec;
        rec.m_pItem = &item;
        rec.m_pList = list.get();
        rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_TIME | ITEM_FIELD_TIME2 | ITEM_FIELD_TITLE | ITEM_FIELD_NAME |
                       ITEM_FIELD_USER_ID | ITEM_FIELD_PATROL;
        const int i = known.Take(item);
        if (i < 0) {
          rec.m_nIndex = 0;
          // Flags are written whole only for a new entry. A known one may carry other bits, which
          // must survive.
          rec.m_dwMask |= ITEM_FIELD_FLAGS;
          const int added = list->AppendItem(&rec);
          if (added >= 0) s_.NotifyEntryAdded(list.get(), added);
          continue;
        }
        rec.m_nIndex = i;
        list->UpdateItem(&rec);
        // The mask limits the change to ITEM_GONE, which follows the log both ways: set for a
        // deleted mail, cleared for one that is not.
        list->SetFlagBits(i, item.m_dwFlags, ITEM_GONE);
        // A read or deleted mail can no longer be cancelled.
        if ((IsFileTimeSet(item.m_time2) || it->deleted) && list->GetReservation(i) != ENTRY_RSV_NO_STATE)
          list->ClearReservation(i);
        s_.NotifyEntryChanged(list.get(), i);
      }
      list->m_bDirty = TRUE;
    }
  }
  // Reported only now, so the pairs read before the bad row are already stored. Returning here
  // also keeps the host's log from being compacted after a reading that failed.
  if (!whole) {
    c.SetResult(PATROL_UNEXPECTED);
    return 0;
  }
  // The user's setting on the place. Each "1" goes out only after its question has come, so no
  // answer can land on another prompt.
  if (record->m_pItem->GetFlags() & PLACE_COMPACT_AFTER_FETCH) {
    s_.SendCommand("CON SDL\r", TRUE);
    if (s_.WaitFor(sentmail::kCompactMenu, kPromptMail) != 0) return 0;
    if (s_.WaitFor(kPromptColon) < 0) return 0;
    s_.SendCommand("1\r", TRUE);
    if (s_.WaitFor(sentmail::kCompactAsk) < 0 || s_.WaitFor(kPromptColon) < 0) return 0;
    s_.SendCommand("1\r", TRUE);
    s_.WaitFor(kPromptMail);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Cancelling

int CMailSender::CancelSentMail(CItemRecord* record) {
  if (s_.GetResult() != 0 || !record || !record->m_pItem) return 0;
  if (!s_.HasPendingReservations(record->m_nIndex)) return 0;
  HeldPlaceList list(doc_, record->m_pItem);
  if (!list) return 0;
  int firstPending = -1;
  bool stop = false;
  const int start = list->m_nFirstPending.load() > 0 ? list->m_nFirstPending.load() : 1;
  for (int i = start; i < list->GetCount() && s_.GetResult() == 0 && !stop; ++i) {
    if (list->GetFlags(i) & PATROL_SKIP_ONCE) {
      list->SetFlagBits(i, 0, PATROL_SKIP_ONCE);
      list->m_bDirty = TRUE;
      NoteFirst(&firstPending, i);
      continue;
    }
    // Entries with another reservation or none are passed over and do not count as pending for
    // cancelling.
    if (list->GetReservation(i) != ENTRY_RSV_DELETE) continue;
    CancelOne(record, list.get(), i, &firstPending, &stop);
    // What stays reserved is still pending.
    if (list->GetReservation(i) == ENTRY_RSV_DELETE) NoteFirst(&firstPending, i);
  }
  if (s_.GetResult() == 0) list->SetFirstPending(firstPending);
  list->m_bDirty = TRUE;
  return 0;
}

// The host lists the mails to one recipient that can still be cancelled. The right one is found by
// send date and title, and its number in that list is sent back. The entry is marked gone only on
// the host's own message that the cancelling is done.
void CMailSender::CancelOne(CItemRecord* record, CItemArray* list, int index, int* /*firstPending*/, bool* stop) {
  if (GoTo(record) != 0) {
    *stop = true;
    return;
  }
  s_.SendCommand("CAN " + OneLine(list->GetUserID(index)) + "\r", TRUE);
  // 0 is the header of the host's list; 1 is the mail prompt, which comes when there is no list.
  const int r = s_.WaitFor(sentmail::kCancelHeader, "MAIL>");
  if (r < 0) return;
  if (r == 1) {
    // Nothing to that recipient is unread any more.
    s_.ReportEvent(IDS_CANCEL_FAILED);
    // Dropped, as asking again in the next walk would bring the same answer.
    list->ClearReservation(index);
    s_.NotifyEntryChanged(list, index);
    return;
  }
  std::string text;
  if (s_.WaitAndCapture(&text, sentmail::kPromptTopLine) < 0) return;
  const FILETIME sendDate = list->GetTime(index);
  const std::string title = list->GetTitle(index);
  int number = 0;
  bool several = false;
  for (std::string_view line : sentmail::CutAtCr(text)) {
    sentmail::CancelLine l;
    if (!sentmail::ParseCancelLine(line, &l)) continue;
    CItem probe;
    // The listed subject goes through SetTitle, as it did in ReadSentLog, so that it has the form
    // and length of a stored title before the two are compared.
    probe.SetTitle(l.subject.c_str());
    if (qv::CompareFileTime(Date(l.sendDate), sendDate) != 0 || title != probe.m_szTitle) continue;
    if (number != 0) {
      // With two matches there is no telling which mail is meant, so none is cancelled. Setting
      // number back to 0 leads to the same way out as no match, and several keeps the second
      // message from appearing. The reservation stays.
      several = true;
      number = 0;
      s_.ReportEvent(IDS_CANCEL_AMBIGUOUS);
      break;
    }
    number = l.number;
  }
  if (number == 0) {
    // The host waits at its "＞": an empty line takes it back to the mail.
    s_.SendCommand("\r", TRUE);
    s_.WaitFor("MAIL>");
    if (!several) s_.ReportEvent(IDS_CANCEL_FAILED);
    return;
  }
  // This is the number from the host's list, not the index of the entry.
  s_.SendCommand(std::to_string(number) + "\r", TRUE);
  if (s_.WaitFor(sentmail::kCancelText) < 0) return;
  s_.SendCommand("\r", FALSE);
  if (s_.WaitFor(sentmail::kCancelAsk) < 0) return;
  s_.SendCommand("1\r", FALSE);
  const int done = s_.WaitFor(sentmail::kCancelDone, sentmail::kCancelNextId);
  if (done < 0) return;
  // 0 is the host's message that the mail was cancelled. If its question for the next ID comes
  // without that message, the entry keeps its reservation and is pending again.
  if (done == 0) {
    list->SetFlagBits(index, ITEM_GONE, ITEM_GONE);
    list->ClearReservation(index);
    // Needed only on this path; on the other one the wait above has already taken the question for
    // the next ID.
    if (s_.WaitFor(sentmail::kCancelNextId) < 0) return;
  }
  // An empty line in place of another ID ends the command and brings back the mail prompt.
  s_.SendCommand("\r", FALSE);
  s_.WaitFor("MAIL>");
  s_.NotifyEntryChanged(list, index);
}
