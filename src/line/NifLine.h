// The user document's line: the patrol context, the serial line with its
// reader thread, the write batch and the break, connecting and losing the
// line, the receive path into the terminal ring, the communication log and
// the patrol queue, and the main frame's line timers. Everything here runs on
// the UI thread except the reader, patrol and B Plus transfer threads it
// owns. The Telnet line (CTelnetLine) runs on a socket whose notices come as
// WM_SOCKET_EVENT. What differs between the serial and the Telnet line is in
// NifLinePaths.cpp, the receive path in NifLineReceive.cpp, the transfers'
// start and end in NifLineTransfer.cpp, the patrol session's in
// NifLineSession.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "line/CommLine.h"
#include "line/CommLog.h"
#include "line/ConnectionSettings.h"
#include "line/LineDocument.h"
#include "line/ReceiveFilter.h"
#include "line/TelnetLine.h"
#include "line/TelnetParser.h"
#include "patrol/AccessPoint.h"
#include "patrol/PatrolContext.h"
#include "platform/Thread.h"
#include "platform/UiChannel.h"
#include "platform/Win32Types.h"
#include "store/SessionState.h"
#include "store/ViewHints.h"

class CTapiLine;
class SessionHooks;
class PatrolDocument;
class TextSendSink;
class TransferLine;
struct CPatrolSteps;

class CNifLine final : public SessionState, private ReceiveFilterSink, private TelnetAnswerSink {
 public:
  using PortFactory = std::function<std::unique_ptr<qv::CommPort>()>;

  static constexpr int kReadBufferSize = 12800;
  static constexpr int kOutputSize = CReceiveFilter::kOutputSize;
  static constexpr int kBatchSize = 2000;
  static constexpr int kWriteTimeoutMs = 5000;
  static constexpr int kOutputQueueLimit = 12784;
  static constexpr UINT kBreakMs = 600;
  static constexpr int kReaderStopCheckMs = 500;
  // How long a hang-up while dialling lets its CR leave the port.
  static constexpr int kDrainMs = 500;
  // While the socket holds more, the patrol thread is woken once for this
  // many bytes queued rather than for each chunk (and always when the
  // socket is read empty).
  static constexpr int kWakeBurst = CPatrolContext::kQueueSize / 2;
  // How long a full queue is watched for room before the wait that serves
  // the UI (the patrol thread frees it within microseconds once it runs).
  static constexpr int kRoomSpinMicros = 200;
  // Seconds between one access point and the next.
  static constexpr int kNextAccessPointSeconds = 5;
  // Reads of what a lost line still holds, at most.
  static constexpr int kReadDryRounds = 16;

  // The channel is the main frame's; the calling thread must be its owner.
  CNifLine(LineDocument& document, qv::UiChannel& channel);
  // Stops the reader and the session thread, closes the log.
  ~CNifLine() override;
  CNifLine(const CNifLine&) = delete;
  CNifLine& operator=(const CNifLine&) = delete;

  // The settings, the place tree and the data folder into the context (the
  // time-outs clamped to their page's ranges). Done at construction; again
  // at every session start.
  void LoadSettings();
  // Where serial ports come from (a tty by default).
  void SetPortFactory(PortFactory factory) { portFactory_ = std::move(factory); }
  // The device of port n (1..9): ComDevice<n> of the Settings section.
  static std::string ComDevicePath(int port);

  CPatrolContext& Context() { return context_; }
  CCommLine& Line() { return line_; }
  // The working copy of the access point in use.
  void SetAccessPoint(const CAccessPoint& accessPoint);
  // ACCESS_LINE of the working copy, -1 without one.
  int GetLineType() const override;
  bool IsSerialCdAlwaysOn() const override {
    return GetLineType() == ACCESS_LINE_SERIAL && context_.accessPoint && context_.accessPoint->m_nCdAlwaysOn != 0;
  }

  // ---- Access points: the application's list and the redial state.
  void SetConnectionSettings(CConnectionSettings* settings) { connection_ = settings; }
  CConnectionSettings* GetConnectionSettings() const { return connection_; }
  // The connection sheet (headless builds give a stand-in).
  void SetConnectionSheet(CConnectionSettings::SheetRunner sheet) { sheet_ = std::move(sheet); }
  // Redial rounds 0 and the first enabled access point; none: message
  // 18194, the auto-patrol flag cleared, the connection sheet, FALSE.
  BOOL SelectFirstAccessPoint();
  // The access point the index names, null when none.
  CAccessPoint* GetSelectedAccessPoint() const;
  // LINE_NEXT_REDIAL: the seconds to wait before dialling the next enabled
  // access point (now the working copy), 0 to give up. The failed attempt's
  // port or socket is closed first.
  intptr_t NextAccessPoint();
  int GetAccessPointIndex() const { return apIndex_; }
  int GetRedialRounds() const { return redialRounds_; }

  // The patrol thread; a session thread exists from its start until it is joined.
  qv::Thread& SessionThread() { return session_; }
  // Starts the patrol thread at normal priority. The queue counts as having
  // its consumer from now on, so that text arriving before the thread has
  // made its session is not dropped.
  BOOL StartSessionThread(std::function<int()> procedure);
  bool HasSessionThread() const { return session_.Exists(); }

  // ---- Sessions (UI thread).
  // What the run needs of the user document, and a step table in place of the
  // defaults (tests); neither is owned.
  void SetPatrolDocument(PatrolDocument* document) { context_.patrolDocument = document; }
  void SetPatrolSteps(const CPatrolSteps* steps) { context_.steps = steps; }
  // The first enabled access point becomes the working copy, the settings,
  // the data folder and the log-in data go into the context, the queue is
  // emptied and the patrol thread starts on it. FALSE without an access point
  // (SelectFirstAccessPoint's message and sheet), or when a session thread exists.
  BOOL StartSession();
  // When the thread has posted its end: joins it and keeps its exit code,
  // clears the auto-patrol flag and saves the document.
  void OnSessionEnded();
  // The exit code of the session joined last (0 before any).
  int GetLastExitCode() const { return lastExitCode_; }
  // The user's cancel: the waiting patrol wakes with the cancel code, its
  // abort event is set, and a running transfer is aborted (it tells the host
  // and ends; the patrol then finds the code). The line stays as it is.
  void AbortSession();

  // ---- The session commands (UI thread).
  // The main frame's window work for sessions; not owned, may be null.
  void SetSessionHooks(SessionHooks* hooks) { hooks_ = hooks; }
  // 32790: unless a session runs, result 0, the document saved and the
  // pre-patrol checks; when they pass, 16854, the auto-patrol flag and,
  // unless the telephony layer is busy, the session (the flag is cleared
  // again when it does not start).
  void StartAutoPatrol();
  void OnAutoPatrol() { StartAutoPatrol(); }
  // 32796: connected or connecting: disconnect (asked while connected);
  // else, when a session may start, a log-in only.
  void LoginOnlyOrDisconnect();
  bool IsLoginOnlyChecked() const { return IsConnected() || IsConnecting(); }
  bool IsLoginOnlyEnabled() const { return !IsTapiBusy(); }
  // 32916: only while connecting: hang up, result -21, 16837.
  void SkipAccessPoint();
  // Neither connected nor connecting: TRUE. Connected and not connecting:
  // asks 18197 and FALSE unless yes. Then the line is hung up and the
  // session told to stop.
  BOOL ConfirmDisconnect();
  // 32795: while connecting, ConfirmDisconnect first; then the cancel.
  void OnAbortCommand();
  bool CanStartSession() const { return !IsAutoPatrol() && !HasSessionThread() && !IsTapiBusy(); }
  bool IsConnecting() const { return context_.connecting.load() != 0; }
  bool IsAutoPatrol() const { return context_.autoPatrol.load() != 0; }
  // Whether the session running (or joined last) was a log-in only.
  bool IsLoginOnlySession() const { return loginOnly_; }

  // SessionState, for the user document (any thread).
  bool IsAutoPatrolRunning() const override {
    return context_.sessionActive.load() != 0 && context_.autoPatrol.load() != 0;
  }
  bool IsConnected() const override { return context_.connected.load() != 0; }
  bool IsTelephonyBusy() const override { return IsTapiBusy(); }

  // ---- The line.
  BOOL OpenComLine();
  BOOL SendByte(BYTE byte);
  BOOL SendBytes(const char* data, int length);
  BOOL SendString(std::string_view text);
  BOOL FlushBatch();
  BOOL SendBreak();
  void EndBreak();
  BOOL CanSendBreak() const;
  bool IsBreakInProgress() const { return breakInProgress_; }
  void HangUp(BOOL declare);
  void MarkLineLost();
  // The host closed or the carrier dropped: what the line still holds goes
  // through the receive path first, then the loss is declared. Served while
  // a receive waits for room in the queue, it waits for that receive's end.
  void OnLineLost();
  void StopReader();
  void OnConnectionState(bool carrier);
  void OnCommTimer();
  // The main frame's timers: ID_TIMER_BREAK ends the break (and is killed),
  // ID_TIMER_LINE is OnCommTimer.
  void OnTimer(UINT id);
  // Set while the patrol talks to the modem before dialling.
  void SetAtDialPhase(bool on) { atDialPhase_ = on; }
  bool IsAtDialPhase() const { return atDialPhase_.load(); }
  FILETIME GetConnectTime() const { return connectTime_; }
  FILETIME GetDisconnectTime() const { return disconnectTime_; }
  // 100-ns ticks of all connections so far.
  uint64_t GetConnectedTotal() const { return connectedTotal_; }
  const qv::CommSettings& GetSettingsInUse() const { return settingsInUse_; }

  // ---- The Telnet line.
  // The host's address, stored by the patrol thread before it asks for the
  // connect.
  void SetTelnetAddress(const sockaddr_in& address) { telnet_.address = address; }
  const sockaddr_in& GetTelnetAddress() const { return telnet_.address; }
  BOOL OpenTelnetLine();
  // FD_CONNECT; error is the notice's error number (0 connected).
  void OnTelnetConnected(intptr_t socket, int error = 0);
  BOOL SendOnSocket(const char* data, int length);
  BOOL SendTelnetOption(BYTE command, BYTE option) override;
  // 0 pass, 1 swallow, 2 a literal 0xFF.
  int FilterTelnetByte(BYTE b) { return telnet_.Parser().Filter(b); }
  void ReceiveBinaryTelnet();
  intptr_t GetSocket() const { return line_.socket.load(); }
  // Tells the current socket's notices from those of an earlier one.
  uint32_t GetSocketGeneration() const { return telnet_.Generation(); }
  const CTelnetParser& TelnetParser() const { return telnet_.Parser(); }
  // Connected and no auto patrol running.
  bool IsOnlineAndIdle() const { return IsConnected() && !IsAutoPatrolRunning(); }
  // A serial handle or a socket is open.
  bool IsLineOpen() const { return line_.IsPortOpen() || line_.socket.load() != -1; }

  // ---- The telephony line (the process's one, owned by the application).
  void SetTelephony(CTapiLine* tapi) { tapi_ = tapi; }
  // LINE_TAPI_DIAL: the access point's number translated and the call made.
  BOOL DialTapi();
  // WM_TAPI_CONNECTED: the call's comm handle becomes the line.
  void OnTapiConnected(intptr_t commHandle);
  // WM_TAPI_CALLSTATE: the call is gone (busy or not).
  void OnTapiDropped(bool busy);
  // WM_TAPI_DEVICES_CHANGED: nothing to do.
  void OnTapiDevicesChanged() {}

  // ---- The receive path.
  BOOL ReadAndDispatch();
  int ReadLineData(char* buffer);
  int FilterReceived(char* out, int outSize, const char* in, int length);
  void QueueReceivedText(const char* text, int length);
  void SetTextSendSink(TextSendSink* sink) { textSend_ = sink; }
  // The Telnet command parser, while the line is Telnet.
  void SetTelnetGate(ReceiveByteGate* gate) { telnetGate_ = gate; }

  // ---- B Plus transfers.
  // After the ENQ answer: binary mode on, line state 3, the patrol's wait
  // without a time-out, and the transfer thread. An ENQ among the bytes
  // handed back at the end of a transfer starts the next one once that
  // transfer has reported its end.
  void StartBPlus();
  // WM_TRANSFER_STATUS from the transfer thread (codes of TransferStatusCode).
  intptr_t OnTransferStatus(int code, intptr_t argument);
  // The end of a transfer (status 5): line state 0, the patrol wakes with
  // its time-out back, text-mode reading again.
  void EndBPlus();
  // The file of an upload the host starts at the terminal, chosen by the user
  // (the upload folder first, remembered on OK); empty when cancelled.
  std::string ChooseUploadFile();
  // A transfer runs (from its start until it has reported its end).
  bool IsTransferRunning() const { return line_.lineState.load() != 0; }
  // A transfer thread exists that has not been joined yet.
  bool HasTransferThread() const { return transfer_ != nullptr || finishing_ != nullptr; }

  // ---- The terminal.
  const char* GetTerminalLine(int line) const;
  void SetTerminalLines(int lines);
  int GetTerminalLineCount() const;
  void ClearTerminal();
  void OnClearTerminal();
  // A view-wide repaint that OnIdle sends once.
  void SetPendingRepaint(const HintObject& object) { pendingRepaint_ = object; }
  void OnIdle();

  // ---- The communication log.
  std::string GetCommLogPath() const;
  BOOL OpenCommLog();
  void WriteCommLog(const char* data, int length);
  void CloseCommLog();
  // Writes what the log has gathered (the line timer does it every second).
  void FlushCommLog();
  bool IsCommLogOpen() const { return log_.IsOpen(); }
  // Command 32789: starts or stops the log; enabled while connected.
  void OnCommLogCommand();
  bool IsCommLogCommandEnabled() const { return IsConnected(); }

 private:
  // ReceiveFilterSink
  void OnTermHint(uint32_t hint) override;
  void OnBell() override;
  void OnEnquiry() override;
  // TelnetAnswerSink
  void SendTelnetCommand(const char* data, int length) override;
  // One read through the receive path; the bytes read. With setWake false
  // the patrol thread's wake is owed (see SetOwedWake); queued tells whether
  // any text went to the patrol queue.
  int ReceiveChunk(bool setWake = true, bool* queued = nullptr);
  // Reads what the line still holds through the receive path.
  void ReadLineDry();
  // Through the batch like SendBytes, but every byte as it stands.
  BOOL SendRawBytes(const char* data, int length);
  BOOL AppendToBatch(const char* data, int length);

  bool IsTelnet() const;

  // What differs between the kinds of line while one is in use: the Telnet
  // socket (SocketPath) and the serial handle of a modem or telephony line
  // (PortPath). The coordinator picks the one in use (Path()) and leaves the
  // rest to it.
  class LinePath {
   public:
    explicit LinePath(CNifLine& line) : line_(line) {}
    virtual ~LinePath() = default;
    // Whether bytes may go out at all now.
    virtual bool CanSend() const = 0;
    // Whether a data byte 0xFF goes out doubled (IAC IAC).
    virtual bool DoublesIac() const = 0;
    // Bytes out now, waiting for room as the line needs; FALSE when they
    // could not go.
    virtual BOOL Write(const char* data, int length) = 0;
    // The break; FALSE when the line has nothing to send it on.
    virtual BOOL Break() = 0;
    // The hang-up of a line that is up (or dialling on telephony).
    virtual void HangUp(BOOL declare) = 0;
    // The line was declared lost: what of it stops at once.
    virtual void OnMarkedLost() = 0;
    // The host or the carrier ended the line: what of it closes.
    virtual void OnEndedByPeer() = 0;

   protected:
    CNifLine& line_;
  };
  class PortPath final : public LinePath {
   public:
    using LinePath::LinePath;
    bool CanSend() const override;
    bool DoublesIac() const override { return false; }
    BOOL Write(const char* data, int length) override;
    BOOL Break() override;
    void HangUp(BOOL declare) override;
    void OnMarkedLost() override;
    void OnEndedByPeer() override {}
  };
  class SocketPath final : public LinePath {
   public:
    using LinePath::LinePath;
    bool CanSend() const override { return true; }  // a closed socket fails the write
    bool DoublesIac() const override { return true; }
    BOOL Write(const char* data, int length) override;
    BOOL Break() override;
    void HangUp(BOOL declare) override;
    void OnMarkedLost() override {}
    void OnEndedByPeer() override;
  };
  LinePath& Path();

  // Appends to the patrol queue; with setWake false the wake is owed and
  // set by SetOwedWake.
  void QueueForSession(const char* text, int length, bool setWake);
  void SetOwedWake();
  // Waits a short while for the patrol thread to make room for length bytes.
  bool SpinForRoom(int length);
  bool IsSerial() const { return GetLineType() == ACCESS_LINE_SERIAL; }
  // Received bytes (a read, or bytes a transfer handed back) through the
  // filter to the text-send window and the patrol queue, in pieces that the
  // filter's output always holds; true when text went to the patrol queue.
  bool DispatchReceived(const char* data, int length, bool setWake = true);
  // The transfer's byte I/O on this line; null when the line has none.
  std::unique_ptr<TransferLine> MakeTransferLine();
  // Joins the transfer threads that have ended.
  void ReapTransfers();
  // The line goes away: a running transfer is aborted and, unless one of
  // its reports is being handled right now, waited for.
  void StopTransfer();
  // Closes what a failed connect attempt left open: the reader and its port,
  // the socket, or the telephony call; nothing while the line is up.
  void CloseFailedAttempt();
  void CopyWorkingAccessPoint(const CAccessPoint& accessPoint);
  BOOL WriteBatch();
  void WaitForOutputRoom(int length);
  void WaitForOutputEmpty(int ms);
  BOOL WriteToPort(const char* data, int length);
  void StartConnectClock();
  // Waits up to ms while stillWaiting() holds, running the workers' queued
  // calls meanwhile; fallback waits when the channel cannot serve here.
  void WaitServing(const std::function<bool()>& stillWaiting, int ms, const std::function<void(int)>& fallback);

  bool IsTapiBusy() const;
  void StartTapiHangUp();
  void CloseSocket();

  LineDocument& doc_;
  qv::UiChannel& channel_;
  CTapiLine* tapi_ = nullptr;
  CPatrolContext context_;
  CCommLine line_;
  CReceiveFilter filter_;
  CCommLog log_;
  PortFactory portFactory_;
  qv::CommSettings settingsInUse_;
  qv::Thread session_;
  CConnectionSettings* connection_ = nullptr;
  CConnectionSettings::SheetRunner sheet_;
  int apIndex_ = 0;
  int redialRounds_ = 0;
  int lastExitCode_ = 0;
  SessionHooks* hooks_ = nullptr;
  bool loginOnly_ = false;

  // The write batch.
  bool batching_ = false;
  int batchCount_ = 0;
  char batch_[kBatchSize] = {};
  bool breakInProgress_ = false;
  std::atomic<bool> atDialPhase_{false};
  bool stoppingReader_ = false;
  bool inReceive_ = false;
  bool lossPending_ = false;
  // Bytes queued whose wake is still owed to the patrol thread (UI thread).
  int wakeOwedBytes_ = 0;

  FILETIME connectTime_{};
  FILETIME disconnectTime_{};
  uint64_t connectedTotal_ = 0;

  char readBuffer_[kReadBufferSize] = {};
  char output_[kOutputSize + 1] = {};
  TextSendSink* textSend_ = nullptr;
  ReceiveByteGate* telnetGate_ = nullptr;
  // The transfer thread, and one that has reported its end but was still
  // waiting for the answer when the next transfer started.
  std::unique_ptr<qv::Thread> transfer_;
  std::unique_ptr<qv::Thread> finishing_;
  bool transferRestart_ = false;
  bool handingBack_ = false;  // the filter takes bytes a transfer hands back
  int transferStatusDepth_ = 0;
  size_t handBackCount_ = 0;
  std::optional<HintObject> pendingRepaint_;

  // The Telnet line; its answers to the host go out through this line's sends.
  CTelnetLine telnet_{*this};
  bool rawSend_ = false;
  PortPath portPath_{*this};
  SocketPath socketPath_{*this};
};
