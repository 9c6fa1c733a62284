// One patrol run on the patrol thread: the prompt matcher over the receive
// queue, the wait helpers every host dialogue is built on, the send
// operation, and the small requests and notices that go to the UI thread.
// It never touches the line, a window or the store's views itself; the
// driver (CPatrolRun) and the host areas are built on top of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "patrol/PatrolContext.h"
#include "patrol/PromptScanner.h"
#include "platform/Message.h"
#include "platform/Win32Types.h"

class CItem;
class CItemArray;
class PatrolDocument;
struct CItemRecord;

class CPatrolSession {
 public:
  // The time-out becomes -1 and the result code 0; space-freed is reset.
  explicit CPatrolSession(CPatrolContext* context);
  // Sets space-freed, so that a producer waiting for room runs on.
  ~CPatrolSession();
  CPatrolSession(const CPatrolSession&) = delete;
  CPatrolSession& operator=(const CPatrolSession&) = delete;

  CPatrolContext* GetContext() const { return context_; }
  PatrolDocument& Document() const;

  // The priority of a place without a definition: outside every level.
  static constexpr int kNoPriority = 999;
  // The place's action bits and priority from its kind's table (0 and 999
  // without a definition). A place marked to be skipped once answers 999
  // and loses the mark unless keepSkip is set.
  void GetPlacePriority(int index, DWORD* actions, int* priority, BOOL keepSkip);
  // The place holds entries waiting to be carried out.
  BOOL HasPendingReservations(int index) const;
  // priority <= the run's level, read now; 999 never is.
  BOOL IsWithinLevel(int priority) const;
  // The record names the place at a tree index: its item (null past the
  // last place) and the handle name in effect there.
  void GetPlace(CItemRecord* record, int index) const;
  // The mail-sorting rules run on the UI thread for this patrol's mail.
  int NotifyNewMailFetched();
  int GetResult() const { return context_->result.load(); }

  // ---- Connecting and logging in.
  // The connect loop over the access points, with redial; the result code.
  int Connect();
  // One attempt on each kind of line; the outcome is the result code.
  void DialTapiLine();
  void ConnectTelnet();
  void DialComModem();
  // Asks for the next access point and waits the seconds it gives; FALSE
  // when there is none or the wait was cancelled.
  BOOL WaitForRedial();
  // The log-in dialogue along the working copy's route, up to the password;
  // the result code.
  int Login();
  // The modem's dial command for an access point; nullopt when its number
  // cannot be part of a command.
  static std::optional<std::string> BuildDialCommand(const CAccessPoint& ap, std::string_view prefix,
                                                     std::string_view placeAreaCode);
  // Runs a log-in script (routes 6 and 7).
  void RunScript(std::string_view script);
  // A pause of the dialogue (scaled by the context's clock); a cancel ends it.
  void Pause(int ms);

  // The index of the prompt that matched (from 0) or a negative PATROL_RESULT.
  // count is 1 to 8; mustEnd may be null (all plain). With capture, *captured
  // gets the text received before the prompt (at most 49,999 bytes). A result
  // code ends the wait at once, but for a lost line: then the text queued
  // before the loss is still scanned, a must-end prompt at its very end
  // counts without the settle time, and the code comes once nothing is left.
  int MatchPrompts(int count, const std::string_view* prompts, const BOOL* mustEnd, BOOL capture,
                   std::string* captured);

  // One must-end flag for all prompts; no capture.
  int WaitFor(std::string_view p1, BOOL mustEnd = FALSE);
  int WaitFor(std::string_view p1, std::string_view p2, BOOL mustEnd = FALSE);
  int WaitFor(std::string_view p1, std::string_view p2, std::string_view p3, BOOL mustEnd = FALSE);
  int WaitFor(std::string_view p1, std::string_view p2, std::string_view p3, std::string_view p4, BOOL mustEnd = FALSE);
  int WaitFor(std::string_view p1, std::string_view p2, std::string_view p3, std::string_view p4, std::string_view p5,
              BOOL mustEnd = FALSE);
  int WaitFor(std::string_view p1, std::string_view p2, std::string_view p3, std::string_view p4, std::string_view p5,
              std::string_view p6, BOOL mustEnd = FALSE);
  // All plain; the text before the prompt.
  int WaitAndCapture(std::string* captured, std::string_view p1);
  int WaitAndCapture(std::string* captured, std::string_view p1, std::string_view p2);
  int WaitAndCapture(std::string* captured, std::string_view p1, std::string_view p2, std::string_view p3);
  int WaitAndCapture(std::string* captured, std::string_view p1, std::string_view p2, std::string_view p3,
                     std::string_view p4);
  int WaitAndCapture(std::string* captured, std::string_view p1, std::string_view p2, std::string_view p3,
                     std::string_view p4, std::string_view p5);
  // "\r\n" (plain, index 0: *line is the line) or the end prompt or up to four
  // more (must-end, index 1..5: the text before it); null = absent.
  int ReadLine(std::string* line, const char* endPrompt, const char* extra1 = nullptr, const char* extra2 = nullptr,
               const char* extra3 = nullptr, const char* extra4 = nullptr);
  // "\n：" or "\nLIB>", both must-end, capturing.
  int WaitLibraryPrompt(std::string* captured);
  // "\n：", "\nMAIL>" or "不在通知：", plain, capturing. After the absence
  // notice it waits again for "\n：" (must-end) or "\nMAIL>"; *captured is then
  // the first text, the notice and the second text, and the second index is returned.
  int WaitMailPrompt(std::string* captured);

  // Nothing when a result code is set (but a lost line's queue is emptied).
  // Else empties the queue, has the UI thread send the text, and with
  // waitEcho waits for a non-empty text's echo.
  void SendCommand(std::string_view text, BOOL waitEcho);
  // A notice posted to the main frame, stamped with the document's serial by the caller.
  void Post(qv::PostedMessage message);
  // Posted: the UI thread hangs up (without declaring).
  void RequestHangUp();
  // Event-log entries by string id, with the "%1" argument (sent).
  void ReportEvent(UINT id);
  void ReportEventText(UINT id, std::string_view text);
  // Posted notices of an entry of a place's list.
  void NotifyEntryChanged(CItemArray* list, int index);
  void NotifyEntryAdded(CItemArray* list, int index);
  void NotifyEntryDownloaded(CItemArray* list, int index);

  // Requests served on the UI thread; each waits for its answer.
  intptr_t RequestOpenSentLog(intptr_t argument);
  void RequestDeleteItem(CItemArray* list, int item, int value);
  // The entry was posted: its composition goes.
  void RequestPosted(CItemArray* list, int item);
  // The destination list expanded through the address book into *out:
  // 0, 1 (a destination is malformed) or 2 (the list is too long).
  int ResolveDestinations(std::string_view list, std::string* out);
  // The handle name is cut to 39 bytes.
  intptr_t BeginBodyText(CItemArray* list, int item, const char* handleName);
  // The bytes the UI thread sent, 0 at the end of the text.
  intptr_t NextBodyLine();
  // Sends a reserved text line by line, each after the host echoed the one
  // before; adds the bytes to *bytes; the number of lines sent.
  int SendReservedText(CItemArray* list, int item, const char* handleName, int* bytes);

  // A conference room (kind 6) or library found in a host list: added under
  // parent (-1 with noAdd when it is not there) or updated; its tree index.
  int AddOrUpdatePlace(int parent, int number, int kind, const char* id, const char* title, int lineCount, int extra,
                       FILETIME time, DWORD flagBits, BOOL noAdd);

  // The header line of a home-party or patio message.
  static BOOL IsMessageHeaderLine(std::string_view line);

  // Where the host is believed to stand (the root at the start).
  CItem* m_pCurrent = nullptr;
  CItemArray* m_pPlaceTree = nullptr;
  // The library list took the host to the library folder itself; the host
  // must be moved into the library again. The navigator clears both.
  void SetLibraryFolderFlag(BOOL on) { m_bLibraryFolder = on; }
  void SetLibraryReentryFlag(BOOL on) { m_bLibraryReentry = on; }
  BOOL m_bLibraryFolder = FALSE;
  BOOL m_bLibraryReentry = FALSE;
  // The place whose title list the host has just shown, standing at that
  // list's prompt (announcements, board); null once anything else was sent.
  CItem* m_pListedPlace = nullptr;

 private:
  intptr_t Send(qv::Message message);
  void NotifyEntry(UINT code, CItemArray* list, int index);
  int Wait(std::initializer_list<std::string_view> prompts, BOOL mustEnd, std::string* captured);
  static bool EndsWaitAtOnce(int code);
  // Drops the queued text, waking a producer that waits for room.
  void DiscardQueue();
  void SetAtDialPhase(bool on);
  // "C NIF" until the service selection prompt (routes 1 and 2).
  void CallNifty();
  // Waits on the wake event for up to ms (scaled); false when it timed out.
  bool WaitForWake(int ms);

  CPatrolContext* context_;
  CPromptScanner scanner_;
};
