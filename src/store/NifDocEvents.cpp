// The event log of the document: entries made from string ids, their
// images, the limit, and the road from other threads to the UI thread.
#include <algorithm>

#include "platform/FileTime.h"
#include "platform/FrameMessages.h"
#include "platform/StringTable.h"
#include "platform/UiChannel.h"
#include "platform/UiServices.h"
#include "store/NifDoc.h"
#include "store/StoreEvents.h"

namespace {

// ClampEventLogLimit keeps the limit in this range: 5 becomes 10 and 5000 becomes 1000.
constexpr int kMinEventLogLimit = 10;
constexpr int kMaxEventLogLimit = 1000;

// Events listed here get the error image, all others the information image. The search is linear,
// so the order does not matter.
constexpr UINT kErrorIds[] = {1025,  1031,  1032,  1033,  1036,  1051,  1094,  1096,  1097,  1101,
                              1102,  1115,  1118,  1121,  1122,  1123,  1140,  1142,  1151,  16834,
                              16850, 16867, 16872, 16873, 16874, 16875, 16876, 16877, 16883, 18203,
                              18224, 18281, 18300, 18312, 18313, 18314, 18315, 18316, 18317, 18318};

// Events not echoed in the patrol-status bar: navigation notes, refusals
// during a patrol, file errors and the end of a text send.
constexpr UINT kNoPatrolStatusIds[] = {1025, 1055, 1056, 1057, 1058, 1065, 1072, 1074, 1075, 1085, 1099, 16840};

template <size_t N>
bool Contains(const UINT (&ids)[N], UINT id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Event times are local time, not UTC.
FILETIME LocalNow() {
  SYSTEMTIME st;
  qv::GetLocalTime(&st);
  FILETIME ft{};
  qv::SystemTimeToFileTime(st, &ft);
  return ft;
}

}  // namespace

// Replaces only the first %1 and does not scan the inserted text again. With "%1 failed" and the
// argument "a%1" the result is "a%1 failed". Without a placeholder the argument is dropped.
std::string CNifDoc::FormatString(UINT id, std::string_view argument) {
  std::string text = qv::LoadString(id);
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

// On the UI thread the event is reported at once; from any other thread it takes the road through
// PostEventToMainFrame.
void CNifDoc::AddEvent(UINT id) {
  if (!IsUiThread()) {
    PostEventToMainFrame(id, nullptr);
    return;
  }
  ReportEvent(qv::LoadString(id), id);
}

void CNifDoc::AddEventFormatted(UINT id, std::string_view argument) {
  if (!IsUiThread()) {
    const std::string copy(argument);
    PostEventToMainFrame(id, &copy);
    return;
  }
  ReportEvent(FormatString(id, argument), id);
}

// Goes through the queue even when called on the UI thread. The type of the payload tells the two
// cases apart: TextArg carries an argument, IntArgs none.
void CNifDoc::PostEventAsync(UINT id, const std::string* argument) {
  qv::PostedMessage message(WM_EVENT_LOG, m_nSerial);
  if (argument) message.payload = qv::TextArg{static_cast<intptr_t>(id), *argument};
  else message.payload = qv::IntArgs{static_cast<intptr_t>(id), 0};
  qv::MainFrameChannel().post(std::move(message));
}

void CNifDoc::PostEventToMainFrame(UINT id, const std::string* argument) {
  // Under a store lock the event waits in the queue: the UI thread, or a
  // view it would run now, may need that lock.
  if (qv::HeldCriticalSections() > 0) {
    PostEventAsync(id, argument);
    return;
  }
  // This cannot recurse without end: AddEvent and AddEventFormatted come back here only when they
  // are not on the UI thread.
  if (IsUiThread()) {
    if (argument) AddEventFormatted(id, *argument);
    else AddEvent(id);
    return;
  }
  qv::Message message(WM_EVENT_LOG, m_nSerial);
  if (argument) message.payload = qv::TextArg{static_cast<intptr_t>(id), *argument};
  else message.payload = qv::IntArgs{static_cast<intptr_t>(id), 0};
  qv::MainFrameChannel().send(std::move(message));
}

// A message box runs only on the UI thread and with no store lock held, since its message loop
// could run code that needs the lock. Otherwise the alert is queued as an event.
void CNifDoc::AlertUser(UINT id, const std::string& argument) {
  if (IsUiThread() && qv::HeldCriticalSections() == 0) {
    qv::Ui().MessageBox(FormatString(id, argument), MB_OK | MB_ICONSTOP);
    return;
  }
  PostEventAsync(id, &argument);
}

// Reports a refused operation to the log from any thread; the beep is added only on the UI thread.
void CNifDoc::RefuseWhileHeldElsewhere() {
  PostEventToMainFrame(IDS_NOT_DURING_PATROL, nullptr);
  if (IsUiThread()) qv::Ui().MessageBeep(MB_OK);
}

// The last step of both AddEvent methods, on the UI thread. Transfer progress goes to the status
// text but not into the log, where its repeated reports would push out older events.
void CNifDoc::ReportEvent(std::string_view text, UINT id) {
  qv::Ui().SetStatusText(text);
  if (id != IDS_TRANSFER_PROGRESS) AppendEvent(text, GetEventImage(id));
  if (!Contains(kNoPatrolStatusIds, id)) qv::Ui().SetPatrolStatusText(text);
}

int CNifDoc::GetEventImage(UINT id) {
  return Contains(kErrorIds, id) ? CEventEntry::kImageError : CEventEntry::kImageInformation;
}

// One event goes out for each that comes in, so a full log keeps its size. The hint tells the
// views whether the indexes have shifted: with a limit of 10 and 10 events, the old entry 1
// becomes 0 and the new one gets index 9.
void CNifDoc::AppendEvent(std::string_view text, int image) {
  bool dropped = false;
  if (!m_events.empty() && static_cast<int>(m_events.size()) >= m_nEventLogMax) {
    m_events.pop_front();
    dropped = true;
  }
  m_events.push_back(std::make_unique<CEventEntry>(std::string(text), LocalNow(), image));
  const int index = static_cast<int>(m_events.size()) - 1;
  UpdateAllViews(dropped ? HINT_EVENT_APPENDED_DROPPED : HINT_EVENT_APPENDED, HintEventIndex{index});
}

// The log keeps ownership. The pointer is good only until its entry is dropped, trimmed or
// cleared; an index out of range gives null.
const CEventEntry* CNifDoc::GetEvent(int index) const {
  if (index < 0 || index >= static_cast<int>(m_events.size())) return nullptr;
  return m_events[static_cast<size_t>(index)].get();
}

int CNifDoc::ClampEventLogLimit(int maximum) { return std::clamp(maximum, kMinEventLogLimit, kMaxEventLogLimit); }

void CNifDoc::SetEventLogLimit(int maximum) {
  maximum = ClampEventLogLimit(maximum);
  if (maximum == m_nEventLogMax) return;
  qv::WaitCursor wait;
  if (static_cast<int>(m_events.size()) > maximum) {
    // The oldest events go: with 50 events and a new limit of 20, the first 30 are erased. The
    // test above keeps end() - maximum inside the container.
    m_events.erase(m_events.begin(), m_events.end() - maximum);
    UpdateAllViews(HINT_EVENT_LOG_TRIMMED, HintObject{});
  }
  m_nEventLogMax = maximum;
}

// Sends no hint, so a caller with open views must send one itself, as OnClearEventLog does.
void CNifDoc::ClearEventLog() { m_events.clear(); }

void CNifDoc::OnClearEventLog() {
  if (qv::Ui().MessageBox(qv::LoadString(IDS_CLEAR_EVENT_LOG), MB_YESNO | MB_ICONEXCLAMATION) == IDNO) return;
  ClearEventLog();
  UpdateAllViews(HINT_EVENT_LOG_CLEARED, HintObject{});
}
