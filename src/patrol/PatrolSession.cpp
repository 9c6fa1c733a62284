/*
 * Carries the conversation of a patrol with the host, and its messages to the document side. A
 * producer fills the context's byte queue, and every wait ends up in MatchPrompts, which takes
 * bytes off that queue until a prompt matches or a result code ends the wait. SendCommand empties
 * the queue before it sends, so that a following wait is not answered by text left from an earlier
 * command. Commands, events and requests leave through the context's channel. The remaining
 * methods look up reservations in the place tree and keep its rooms and libraries up to date.
 */
#include "patrol/PatrolSession.h"

#include <cstring>
#include <memory>

#include "patrol/HostPrompts.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolStrings.h"
#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

namespace {

// Kind of a conference room place.
constexpr int kKindConferenceRoom = 6;
constexpr int kKindPatioRoom = 8;
// The handle name a request record carries.
constexpr size_t kHandleNameBytes = 39;

}  // namespace

CPatrolSession::CPatrolSession(CPatrolContext* context) : context_(context) {
  m_pPlaceTree = context_->placeTree;
  if (m_pPlaceTree && m_pPlaceTree->GetCount() > 0) m_pCurrent = m_pPlaceTree->GetAt(0);
  // -1 means no limit; the driver sets a real time-out once the line is connected.
  context_->timeout = -1;
  // The result code is not reset here: whoever starts the session does that
  // before the thread runs, and a cancel given meanwhile must stand.
  context_->spaceFreed.Reset();
  context_->sessionActive = 1;
}

CPatrolSession::~CPatrolSession() {
  // Cleared before the event is set, so a producer waiting for queue space wakes up to find the
  // session already inactive.
  context_->sessionActive = 0;
  context_->spaceFreed.Set();
  if (context_->channel) context_->channel->Wake();
}

PatrolDocument& CPatrolSession::Document() const { return *context_->patrolDocument; }

int CPatrolSession::NotifyNewMailFetched() {
  Send(qv::Message(WM_NEW_MAIL_FETCHED, context_->documentSerial, qv::IntArgs{0, 0}));
  return 0;
}

// Fills in the index and the handle name. The name is blanked first so that the previous place's
// name cannot remain in a reused record.
void CPatrolSession::GetPlace(CItemRecord* record, int index) const {
  record->m_nIndex = index;
  record->m_szText[0] = '\0';
  Document().GetHandleNameForPlace(record);
}

// Looks up the reservation that governs a place. Both outputs are set to "none" first and stay
// that way without a tree, without a reservation (0 or -1), with a skip-once mark, or when the
// document does not find the definition.
void CPatrolSession::GetPlacePriority(int index, DWORD* actions, int* priority, BOOL keepSkip) {
  *actions = 0;
  *priority = kNoPriority;
  CItemArray* tree = m_pPlaceTree;
  if (!tree) return;
  const CItemArray::Fields place = tree->GetFields(index);
  const int id = place.reservation;
  if (id == 0 || id == -1) return;
  if (place.flags & PATROL_SKIP_ONCE) {
    // The mark is used up by the first look-up that does not ask to keep it: that one reports no
    // priority, and the next one finds the definition again.
    if (!keepSkip) tree->SetFlagBits(index, 0, PATROL_SKIP_ONCE);
    return;
  }
  // Locals take the answer, so a look-up that fails cannot leave partial values in the caller's
  // variables.
  DWORD bits = 0;
  int level = kNoPriority;
  if (Document().FindReserve(place.kind, id, &bits, &level)) {
    *actions = bits;
    *priority = level;
  }
}

BOOL CPatrolSession::HasPendingReservations(int index) const {
  return m_pPlaceTree && (m_pPlaceTree->GetFlags(index) & PLACE_HAS_PENDING) ? TRUE : FALSE;
}

BOOL CPatrolSession::IsWithinLevel(int priority) const {
  // Smaller numbers come first: at patrol level 3, priorities up to 3 are within and 4 is not.
  // kNoPriority is ruled out separately, so its own value never enters the comparison.
  return priority != kNoPriority && priority <= Document().GetPatrolLevel() ? TRUE : FALSE;
}

intptr_t CPatrolSession::Send(qv::Message message) {
  // Without a channel the answer is 0, which callers such as SendReservedText read as a refusal.
  return context_->channel ? context_->channel->send(std::move(message)) : 0;
}

void CPatrolSession::Post(qv::PostedMessage message) {
  if (context_->channel) context_->channel->post(std::move(message));
}

// Every code ends a wait at once but a lost line's: the text the line
// delivered before it still answers the waits until it is used up.
bool CPatrolSession::EndsWaitAtOnce(int code) { return code != 0 && code != PATROL_LINE_LOST; }

// Waits for one of several prompts and returns its index, or the result code that ended the wait.
// Each round scans what is queued, removes it under the lock, and then decides whether to go on,
// accept a prompt standing at the end, or sleep until more arrives. Only one thread may call this,
// because the scan reads the queue without the lock.
int CPatrolSession::MatchPrompts(int count, const std::string_view* prompts, const BOOL* mustEnd, BOOL capture,
                                 std::string* captured) {
  CPatrolContext& c = *context_;
  std::string* out = capture ? captured : nullptr;
  // Cleared before the early return, so a wait that fails at once does not leave an earlier
  // capture behind.
  if (out) out->clear();
  if (EndsWaitAtOnce(c.result.load())) return c.result.load();
  // Begun once per wait; the pieces scanned below are fed to it in order as one continuous text.
  scanner_.Begin(count, prompts, mustEnd, out);
  for (;;) {
    // The queued bytes are scanned without the lock: the producer only ever
    // writes behind them, and only this thread takes them off.
    CPatrolContext::Pieces q;
    {
      qv::CriticalSectionLock lock(c.queueLock);
      q = c.QueuedPieces();
    }
    int consumed = 0;
    int matched = q.firstLength > 0 ? scanner_.Scan(q.first, q.firstLength, &consumed) : -1;
    if (matched < 0 && q.secondLength > 0) {
      matched = scanner_.Scan(q.second, q.secondLength, &consumed);
      // The second scan counts from the start of its own piece. With 10 bytes in the first piece
      // and a match after 3 bytes of the second, 13 bytes must leave the queue.
      consumed += q.firstLength;
    }
    bool wakeProducer = false;
    bool empty = false;
    {
      qv::CriticalSectionLock lock(c.queueLock);
      // The bytes after a prompt stay queued for the next call; without a
      // match everything scanned is gone.
      wakeProducer = c.Consume(matched >= 0 ? consumed : q.firstLength + q.secondLength);
      if (matched < 0 && c.count == 0) {
        // Reset only with the queue empty and the lock held: no append is missed.
        c.wake.Reset();
        empty = true;
      }
    }
    // Done after the lock is released, so the producer does not wake only to wait for the lock.
    if (wakeProducer) c.WakeProducer();
    if (matched >= 0) return matched;
    // Text that came in meanwhile is scanned first.
    if (!empty) continue;

    if (const int code = c.result.load()) {
      // A lost line does not return here: the loop keeps draining the queue, and its code is
      // returned only when the queue is empty and no prompt stands at the end.
      if (EndsWaitAtOnce(code)) return code;
      // The line is gone, but what it delivered before is read to its end:
      // text queued before the loss was set is visible now that the code is.
      if (c.QueuedCount() > 0) continue;
      // Nothing can follow it: a must-end prompt the text ends with stands.
      if (const int e = scanner_.EndPromptStanding(); e >= 0) {
        scanner_.CutCaptureBeforeEnd(e);
        return e;
      }
      return code;
    }

    // A must-end prompt at the end counts once nothing more arrives for the settle time.
    if (const int e = scanner_.EndPromptStanding(); e >= 0) {
      // A prompt that must end the text may simply be the latest piece of a longer one. If bytes
      // arrive within the settle time, the loop scans them and the prompt has to stand at the end
      // again.
      const bool arrived = c.wake.Wait(c.settleTime.load());
      if (const int code = c.result.load()) {
        if (EndsWaitAtOnce(code)) return code;
        // Back to the top, where the branch for a lost line reads the remaining text to its end.
        continue;
      }
      if (!arrived) {
        scanner_.CutCaptureBeforeEnd(e);
        return e;
      }
    }

    // An in-memory host (fuzzing) answers here instead of a producer thread.
    if (c.onQueueEmpty && c.QueuedCount() == 0) c.onQueueEmpty();
    if (c.QueuedCount() == 0 && !c.result.load()) {
      // The limit applies to silence, not to the whole wait, because it starts anew after each
      // arrival. With 20000 ms, a host that sends something every 10 seconds does not time out.
      const int limit = c.timeout.load();
      const bool woke = c.wake.Wait(limit < 0 ? -1 : limit);
      if (!woke && limit != -1) {
        // Stored in the context as well as returned, so the waits and sends that follow see the
        // code and do not each run into a time-out of their own.
        c.SetResult(PATROL_TIMEOUT);
        return PATROL_TIMEOUT;
      }
    }
    // A code set while the wake event was being reset above has lost its
    // wake; it is seen here rather than after a whole time-out.
    if (EndsWaitAtOnce(c.result.load())) return c.result.load();
  }
}

// Gives all prompts the same must-end rule. The flag array has room for kMaxPrompts entries, which
// is the upper limit for the list.
int CPatrolSession::Wait(std::initializer_list<std::string_view> prompts, BOOL mustEnd, std::string* captured) {
  BOOL flags[CPromptScanner::kMaxPrompts];
  for (BOOL& f : flags) f = mustEnd;
  return MatchPrompts(static_cast<int>(prompts.size()), prompts.begin(), flags, captured != nullptr, captured);
}

// In all these forms the result is the position of the prompt in the argument list, counted from
// 0. A comparison with 0 therefore tells the first prompt apart from the others and from a nonzero
// result code.
int CPatrolSession::WaitFor(std::string_view p1, BOOL mustEnd) { return Wait({p1}, mustEnd, nullptr); }
int CPatrolSession::WaitFor(std::string_view p1, std::string_view p2, BOOL mustEnd) {
  return Wait({p1, p2}, mustEnd, nullptr);
}
int CPatrolSession::WaitFor(std::string_view p1, std::string_view p2, std::string_view p3, BOOL mustEnd) {
  return Wait({p1, p2, p3}, mustEnd, nullptr);
}
int CPatrolSession::WaitFor(std::string_view p1, std::string_view p2, std::string_view p3, std::string_view p4,
                            BOOL mustEnd) {
  return Wait({p1, p2, p3, p4}, mustEnd, nullptr);
}
int CPatrolSession::WaitFor(std::string_view p1, std::string_view p2, std::string_view p3, std::string_view p4,
                            std::string_view p5, BOOL mustEnd) {
  return Wait({p1, p2, p3, p4, p5}, mustEnd, nullptr);
}
int CPatrolSession::WaitFor(std::string_view p1, std::string_view p2, std::string_view p3, std::string_view p4,
                            std::string_view p5, std::string_view p6, BOOL mustEnd) {
  return Wait({p1, p2, p3, p4, p5, p6}, mustEnd, nullptr);
}

// The capturing forms accept a prompt anywhere in the text, without waiting for the settle time.
int CPatrolSession::WaitAndCapture(std::string* captured, std::string_view p1) { return Wait({p1}, FALSE, captured); }
int CPatrolSession::WaitAndCapture(std::string* captured, std::string_view p1, std::string_view p2) {
  return Wait({p1, p2}, FALSE, captured);
}
int CPatrolSession::WaitAndCapture(std::string* captured, std::string_view p1, std::string_view p2,
                                   std::string_view p3) {
  return Wait({p1, p2, p3}, FALSE, captured);
}
int CPatrolSession::WaitAndCapture(std::string* captured, std::string_view p1, std::string_view p2, std::string_view p3,
                                   std::string_view p4) {
  return Wait({p1, p2, p3, p4}, FALSE, captured);
}
int CPatrolSession::WaitAndCapture(std::string* captured, std::string_view p1, std::string_view p2, std::string_view p3,
                                   std::string_view p4, std::string_view p5) {
  return Wait({p1, p2, p3, p4, p5}, FALSE, captured);
}

// Returns 0 for a finished line, 1 for the end prompt and 2 to 5 for the extras. A prompt left out
// still keeps its slot, so the numbers do not shift.
int CPatrolSession::ReadLine(std::string* line, const char* endPrompt, const char* extra1, const char* extra2,
                             const char* extra3, const char* extra4) {
  auto view = [](const char* p) { return p ? std::string_view(p) : std::string_view(); };
  const std::string_view prompts[6] = {kPromptLineEnd, view(endPrompt), view(extra1),
                                       view(extra2),   view(extra3),    view(extra4)};
  // Only the line end matches at once. The others have to stand at the end of the text, so the
  // same characters inside a line do not end the reading.
  const BOOL mustEnd[6] = {FALSE, TRUE, TRUE, TRUE, TRUE, TRUE};
  return MatchPrompts(6, prompts, mustEnd, TRUE, line);
}

// Both prompts must stand at the end, so neither one counts while the host is still sending text
// behind it.
int CPatrolSession::WaitLibraryPrompt(std::string* captured) {
  const std::string_view prompts[2] = {kPromptColon, kPromptLibrary};
  const BOOL mustEnd[2] = {TRUE, TRUE};
  return MatchPrompts(2, prompts, mustEnd, TRUE, captured);
}

// Returns 0 for the colon, 1 for the mail prompt, or a result code. An absence notice is not an
// answer in itself: a second wait follows, and the caller gets one text made of the part before
// the notice, the notice and the part after it. captured must not be null.
int CPatrolSession::WaitMailPrompt(std::string* captured) {
  const std::string_view prompts[3] = {kPromptColon, kPromptMail, kPromptAbsenceNotice};
  const int index = MatchPrompts(3, prompts, nullptr, TRUE, captured);
  if (index != 2) return index;
  std::string second;
  const std::string_view again[2] = {kPromptColon, kPromptMail};
  const BOOL mustEnd[2] = {TRUE, FALSE};
  const int next = MatchPrompts(2, again, mustEnd, TRUE, &second);
  captured->append(kPromptAbsenceNotice);
  captured->append(second);
  return next;
}

void CPatrolSession::SendCommand(std::string_view text, BOOL waitEcho) {
  CPatrolContext& c = *context_;
  if (const int code = c.result.load()) {
    // After a lost line the waits still read what came before it, but that
    // text answered the commands sent until then, never this one.
    if (code == PATROL_LINE_LOST) DiscardQueue();
    return;
  }
  // Leftovers of the previous command could contain the very prompt the next wait looks for, so
  // they are dropped before sending, never after, when the reply may already be there.
  DiscardQueue();
  Send(qv::Message(WM_LINE_REQUEST, c.documentSerial, qv::LineRequest{LINE_SEND_TEXT, 0, std::string(text)}));
  // With "1\r" this waits until the host has sent "1\r" back, so the caller's next wait starts
  // behind the echo. A failure shows only in the context's result code.
  if (waitEcho && !text.empty()) WaitFor(text, FALSE);
}

void CPatrolSession::DiscardQueue() {
  CPatrolContext& c = *context_;
  bool wakeProducer = false;
  {
    qv::CriticalSectionLock lock(c.queueLock);
    // The wake event is not reset here. MatchPrompts does that itself when it finds the queue
    // empty.
    wakeProducer = c.Consume(c.count);
  }
  if (wakeProducer) c.WakeProducer();
}

void CPatrolSession::RequestHangUp() {
  Post(qv::PostedMessage(WM_LINE_REQUEST, context_->documentSerial, qv::LineRequest{LINE_HANG_UP, 0, {}}));
}

void CPatrolSession::ReportEvent(UINT id) {
  Send(qv::Message(WM_EVENT_LOG, context_->documentSerial, qv::IntArgs{static_cast<intptr_t>(id), 0}));
}

void CPatrolSession::ReportEventText(UINT id, std::string_view text) {
  Send(qv::Message(WM_EVENT_LOG, context_->documentSerial, qv::TextArg{static_cast<intptr_t>(id), std::string(text)}));
}

// A posted message is handled later, so it carries unique ids instead of the list pointer. The
// entry's id goes along with its index, and a list without a place is reported with place id 0.
void CPatrolSession::NotifyEntry(UINT code, CItemArray* list, int index) {
  if (!list) return;
  const int32_t placeUid = list->m_pPlace ? list->m_pPlace->m_nUniqueId : 0;
  Post(qv::PostedMessage(code, context_->documentSerial, qv::EntryRef{placeUid, index, list->GetUniqueId(index)}));
}

void CPatrolSession::NotifyEntryChanged(CItemArray* list, int index) { NotifyEntry(WM_ENTRY_CHANGED, list, index); }
void CPatrolSession::NotifyEntryAdded(CItemArray* list, int index) { NotifyEntry(WM_ENTRY_ADDED, list, index); }
void CPatrolSession::NotifyEntryDownloaded(CItemArray* list, int index) {
  NotifyEntry(WM_ENTRY_DOWNLOADED, list, index);
}

intptr_t CPatrolSession::RequestOpenSentLog(intptr_t argument) {
  return Send(
      qv::Message(WM_LINE_REQUEST, context_->documentSerial, qv::LineRequest{LINE_OPEN_SENT_LOG, argument, {}}));
}

void CPatrolSession::RequestDeleteItem(CItemArray* list, int item, int value) {
  // The record lives on the heap for the time of the call.
  auto record = std::make_unique<CItemRecord>();
  record->m_pList = list;
  record->m_nIndex = item;
  record->m_nListValue = value;
  Send(qv::Message(WM_LINE_REQUEST, context_->documentSerial, qv::LineRecordRequest{LINE_DELETE_ITEM, record.get()}));
}

void CPatrolSession::RequestPosted(CItemArray* list, int item) {
  auto record = std::make_unique<CItemRecord>();
  record->m_pList = list;
  record->m_nIndex = item;
  // The message holds a bare pointer to a record that is freed on return, so it goes through Send
  // and must not be posted.
  Send(qv::Message(WM_LINE_REQUEST, context_->documentSerial, qv::LineRecordRequest{LINE_POSTED, record.get()}));
}

int CPatrolSession::ResolveDestinations(std::string_view list, std::string* out) {
  // Emptied first, so the caller finds no old text when there is no channel to answer the request.
  out->clear();
  return static_cast<int>(
      Send(qv::Message(WM_RESOLVE_DESTINATIONS, context_->documentSerial, qv::DestinationsRequest{list, out})));
}

intptr_t CPatrolSession::BeginBodyText(CItemArray* list, int item, const char* handleName) {
  auto record = std::make_unique<CItemRecord>();
  record->m_pList = list;
  record->m_nIndex = item;
  static_assert(sizeof record->m_szText > kHandleNameBytes);
  // The size passed is 40: up to 39 bytes of the name and one for the terminating zero. The
  // assertion above keeps the field from becoming smaller than that.
  CPatrolContext::CopyField(record->m_szText, kHandleNameBytes + 1, handleName);
  return Send(
      qv::Message(WM_LINE_REQUEST, context_->documentSerial, qv::LineRecordRequest{LINE_BEGIN_BODY, record.get()}));
}

intptr_t CPatrolSession::NextBodyLine() {
  return Send(qv::Message(WM_LINE_REQUEST, context_->documentSerial, qv::LineRequest{LINE_NEXT_BODY_LINE, 0, {}}));
}

// Sends a stored body line by line, waiting for a line end from the host before asking for the
// next. bytes is added to, not reset: starting at 0, lines of 12 and 30 bytes leave 42 and return
// 2. A result of 0 means that a code was already set, the body could not be begun, or it had no
// lines.
int CPatrolSession::SendReservedText(CItemArray* list, int item, const char* handleName, int* bytes) {
  if (GetResult() != 0) return 0;
  if (!BeginBodyText(list, item, handleName)) return 0;
  int lines = 0;
  for (;;) {
    const intptr_t sent = NextBodyLine();
    // Zero and negative answers both end the body, so the caller sees only the number of lines
    // sent until then.
    if (sent <= 0) break;
    WaitFor(kPromptLineEnd, FALSE);
    if (bytes) *bytes += static_cast<int>(sent);
    ++lines;
  }
  return lines;
}

// Finds a room or library under its parent by id, kind and number, and adds it or brings it up to
// date. Returns its tree index, or -1 without a tree, when adding fails, or when the place is new
// and noAdd forbids adding.
int CPatrolSession::AddOrUpdatePlace(int parent, int number, int kind, const char* id, const char* title, int lineCount,
                                     int extra, FILETIME time, DWORD flagBits, BOOL noAdd) {
  CItemArray* tree = m_pPlaceTree;
  if (!tree) return -1;
  const bool room = kind == kKindConferenceRoom || kind == kKindPatioRoom;
  int index = tree->FindByIdKindNumber(parent, id, kind, number);
  if (index < 0) {
    if (noAdd) return -1;
    ReportEventText(room ? IDS_ROOM_ADDED : IDS_LIBRARY_ADDED, title ? title : "");
    index = tree->AddItem(parent, number, 0, id, title, kind, lineCount, time, "", "", extra, 0);
    if (index < 0) return -1;
    Post(qv::PostedMessage(WM_PLACE_ADDED, context_->documentSerial, qv::PlaceRef{tree->GetUniqueId(index)}));
    tree->SetFlagBits(index, flagBits, flagBits);
    return index;
  }
  // The stored title is cut to its field; compare with the title cut the same way.
  CItem probe;
  probe.SetTitle(title ? title : "");
  // Compared with the full title, an overlong one would differ from the stored form every time and
  // be reported as renamed on each patrol.
  if (tree->GetTitle(index) != probe.m_szTitle) {
    ReportEventText(room ? IDS_ROOM_RENAMED : IDS_LIBRARY_RENAMED, title ? title : "");
    tree->SetTitle(index, title ? title : "");
  }
  tree->SetLineCount(index, lineCount);
  tree->SetExtra(index, extra);
  tree->SetTime(index, time);
  // The same bits serve as value and mask, so the given flags are switched on and all others, such
  // as a skip-once mark, stay as they are.
  tree->SetFlagBits(index, flagBits, flagBits);
  Post(qv::PostedMessage(WM_PLACE_CHANGED, context_->documentSerial, qv::PlaceRef{tree->GetUniqueId(index)}));
  return index;
}

BOOL CPatrolSession::IsMessageHeaderLine(std::string_view line) {
  // The length test also covers the fixed positions read below, of which 22 is the highest.
  if (line.size() < 32) return FALSE;
  // Only the separators are tested, not the digits between them. "00001[11/22/33 44:55]  "
  // followed by at least 9 more characters passes, and so would letters in place of the digits.
  return line[5] == '[' && line[8] == '/' && line[11] == '/' && line[14] == ' ' && line[17] == ':' && line[20] == ']' &&
         line[21] == ' ' && line[22] == ' ';
}
