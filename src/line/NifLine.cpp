#include "line/NifLine.h"
#include "line/TextSendSink.h"

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "line/LineStrings.h"
#include "line/TapiLine.h"
#include "line/TransferStatusSender.h"
#include "platform/FileTime.h"
#include "platform/FrameMessages.h"
#include "platform/Settings.h"
#include "platform/TermiosCommPort.h"
#include "platform/UiServices.h"
#include "store/Dates.h"
#include "store/TerminalRing.h"

namespace {

using Clock = std::chrono::steady_clock;

int MillisSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

constexpr BYTE kIac = CTelnetParser::IAC;

}  // namespace

CNifLine::CNifLine(LineDocument& document, qv::UiChannel& channel)
    : doc_(document), channel_(channel), filter_(document.GetTerminalRing(), *this) {
  portFactory_ = [] { return std::make_unique<qv::TermiosCommPort>(); };
  context_.channel = &channel_;
  context_.setAtDialPhase = [this](bool on) { atDialPhase_ = on; };
  line_.channel = &channel_;
  telnetGate_ = &telnet_.Parser();
  LoadSettings();
}

CNifLine::~CNifLine() {
  if (session_.Exists()) {
    // The run ends at its next wait; its requests are served meanwhile.
    context_.SetResult(PATROL_CANCELLED);
    context_.abort.Set();
    WaitServing([this] { return !session_.HasEnded(); }, 30000, [this](int ms) { session_.WaitEnded(ms); });
    session_.Join();
  }
  StopTransfer();
  StopReader();
  CloseSocket();
  CloseCommLog();
}

void CNifLine::LoadSettings() {
  const LineSettings settings = doc_.GetLineSettings();
  context_.SetTimeouts(settings.timeoutMs, settings.idleTimeMs);
  context_.placeTree = doc_.GetPlaceTree();
  context_.dataFolder = doc_.GetDataFolder();
  context_.documentSerial = doc_.GetDocumentSerial();
  line_.documentSerial = context_.documentSerial;
  line_.downloadFolder = settings.downloadFolder;
  line_.uploadFolder = settings.uploadFolder;
}

std::string CNifLine::ComDevicePath(int port) {
  char key[16];
  std::snprintf(key, sizeof key, "ComDevice%d", port);
  char fallback[24];
  std::snprintf(fallback, sizeof fallback, "/dev/ttyS%d", port - 1);
  return qv::Settings::App().GetString("Settings", key, fallback);
}

BOOL CNifLine::StartSessionThread(std::function<int()> procedure) {
  if (session_.Exists()) return FALSE;
  context_.sessionActive = 1;
  if (session_.Start(std::move(procedure))) return TRUE;
  context_.sessionActive = 0;
  return FALSE;
}

void CNifLine::SetAccessPoint(const CAccessPoint& accessPoint) { CopyWorkingAccessPoint(accessPoint); }

void CNifLine::CopyWorkingAccessPoint(const CAccessPoint& accessPoint) {
  // The copy before it stays valid until this one replaces it; the dial
  // number's global parts travel with it, so that the patrol thread never
  // reads the application's list.
  context_.accessPoint = std::make_unique<CAccessPoint>(accessPoint);
  if (connection_) {
    context_.placeAreaCode = connection_->m_strPlaceAreaCode;
    context_.prefixCode = connection_->m_strPrefixCode;
  }
}

// ---------------------------------------------------------------- access points

BOOL CNifLine::SelectFirstAccessPoint() {
  redialRounds_ = 0;
  const int first = connection_ ? connection_->FindEnabled(0) : -1;
  if (first >= 0) {
    apIndex_ = first;
    return TRUE;
  }
  apIndex_ = 0;
  doc_.MessageBox(IDS_NO_ACCESS_POINT, {}, MB_ICONEXCLAMATION);
  context_.autoPatrol = 0;
  if (connection_) connection_->EditConnectionSettings(sheet_);
  return FALSE;
}

CAccessPoint* CNifLine::GetSelectedAccessPoint() const { return connection_ ? connection_->GetAt(apIndex_) : nullptr; }

intptr_t CNifLine::NextAccessPoint() {
  CloseFailedAttempt();
  if (!connection_) return 0;
  const int next = connection_->FindEnabled(apIndex_ + 1);
  if (next >= 0) {
    apIndex_ = next;
    CopyWorkingAccessPoint(*connection_->GetAt(next));
    return kNextAccessPointSeconds;
  }
  // The last working copy stays until a new copy replaces it: the main frame
  // and the hang-up still read it.
  if (connection_->m_nRedial && redialRounds_ < connection_->m_nRedialMaxCount) {
    // The list may have been emptied or disabled meanwhile.
    const int first = connection_->FindEnabled(0);
    if (first < 0) return 0;
    ++redialRounds_;
    apIndex_ = first;
    CopyWorkingAccessPoint(*connection_->GetAt(first));
    doc_.AddEvent(IDS_REDIAL_WAITING);
    return connection_->m_nRedialInterval > 0 ? connection_->m_nRedialInterval : 1;
  }
  return 0;
}

void CNifLine::CloseFailedAttempt() {
  atDialPhase_ = false;
  if (IsConnected()) return;
  if (line_.reader.Exists() || line_.IsPortOpen()) StopReader();
  if (line_.socket.load() != -1) CloseSocket();
  // A call whose wait ran out without a connection may still be dialling.
  if (GetLineType() == ACCESS_LINE_TAPI && tapi_ && tapi_->IsCallActive()) StartTapiHangUp();
}

int CNifLine::GetLineType() const { return context_.accessPoint ? context_.accessPoint->m_nLine : -1; }

bool CNifLine::IsTelnet() const { return context_.accessPoint && context_.accessPoint->IsTelnet(); }

CNifLine::LinePath& CNifLine::Path() {
  if (IsTelnet()) return socketPath_;
  return portPath_;
}

void CNifLine::WaitServing(const std::function<bool()>& stillWaiting, int ms,
                           const std::function<void(int)>& fallback) {
  const auto start = Clock::now();
  if (channel_.IsOwnerThread() && channel_.ServeWhile(stillWaiting, std::chrono::milliseconds(ms))) return;
  // A channel that could not serve here returned early: wait the rest plainly.
  const int left = ms - MillisSince(start);
  if (left > 0 && stillWaiting()) fallback(left);
}

// ---------------------------------------------------------------- the line

BOOL CNifLine::OpenComLine() {
  if (line_.IsPortOpen() || line_.socket.load() != -1) return TRUE;
  const CAccessPoint* ap = context_.accessPoint.get();
  if (!ap) return FALSE;
  if (ap->m_nPort == 0) {
    doc_.MessageBox(IDS_PORT_NOT_GIVEN, {}, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (ap->m_nPort < 1 || ap->m_nPort > 9) {
    doc_.AddEvent(IDS_PORT_NOT_GIVEN);
    return FALSE;
  }
  std::unique_ptr<qv::CommPort> port = portFactory_();
  int error = 0;
  if (!port || !port->Open(ComDevicePath(ap->m_nPort), &error)) {
    doc_.AddEvent(IDS_PORT_OPEN_FAILED);
    return FALSE;
  }
  qv::CommSettings settings;
  settings.baudRate = static_cast<DWORD>(ap->m_nBaudRate);
  settings.ctsFlow = ap->m_nFlow == 1;
  settings.xonXoff = ap->m_nFlow == 2;
  if (!port->SaveSettings()) {
    // Not even the port's own settings can be read: no serial port.
    doc_.AddEvent(IDS_PORT_SETTINGS_FAILED);
    port->Close();
    return FALSE;
  }
  if (!port->ApplySettings(settings)) {
    doc_.AddEvent(IDS_PORT_SETTINGS_FAILED);
    if (!port->RestoreSettings()) {
      port->Close();
      return FALSE;
    }
  } else {
    settingsInUse_ = settings;
  }

  line_.port = std::move(port);
  line_.readerStop = 0;
  line_.binaryMode = 0;
  line_.ignoreCarrier = ap->m_nCdAlwaysOn != 0;
  line_.readingEnabled.Set();
  if (!line_.reader.Start([this] { return SerialReaderProc(&line_); }, true, qv::Thread::Priority::belowNormal)) {
    line_.port->Close();
    line_.port.reset();
    return FALSE;
  }
  // Carrier reports of the modem before dialling are no connection; the
  // phase is set before the reader can make its first report.
  atDialPhase_ = true;
  line_.port->SetDtr(true);
  line_.reader.Resume();
  return TRUE;
}

BOOL CNifLine::WriteToPort(const char* data, int length) {
  int written = 0, error = 0;
  if (line_.port->Write(data, length, kWriteTimeoutMs, &written, &error)) return TRUE;
  doc_.AddEventFormatted(IDS_WRITE_FAILED, std::to_string(static_cast<unsigned long>(error)));
  return FALSE;
}

void CNifLine::WaitForOutputRoom(int length) {
  qv::CommPort& port = *line_.port;
  const auto start = Clock::now();
  // Bounded by the write time-out: a write that still finds no room fails then.
  while (port.OutputCount() >= kOutputQueueLimit - length) {
    const int left = kWriteTimeoutMs - MillisSince(start);
    if (left <= 0) return;
    if (port.WaitOutputRoom(std::min(left, 10)) && port.OutputCount() >= kOutputQueueLimit - length) {
      // Room for the driver is not yet room below the limit.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 10)));
    }
  }
}

// The reader's purge at its end would discard what has not gone out yet.
void CNifLine::WaitForOutputEmpty(int ms) {
  const auto start = Clock::now();
  while (line_.IsPortOpen() && line_.port->OutputCount() > 0 && MillisSince(start) < ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

BOOL CNifLine::SendByte(BYTE byte) {
  if (IsTapiBusy()) return FALSE;
  LinePath& path = Path();
  if (!path.CanSend()) return FALSE;
  // On Telnet a data byte 0xFF goes out as IAC IAC, or the host would read
  // what follows as a command; commands of the line itself go out as they are.
  const bool doubled = path.DoublesIac() && byte == kIac && !rawSend_;
  const char pair[2] = {static_cast<char>(byte), static_cast<char>(byte)};
  if (batching_) return AppendToBatch(pair, doubled ? 2 : 1);
  return path.Write(pair, doubled ? 2 : 1);
}

BOOL CNifLine::AppendToBatch(const char* data, int length) {
  // A batch without room goes out first; batching goes on. A doubled byte
  // is never split across two writes.
  if (batchCount_ + length > kBatchSize && !WriteBatch()) return FALSE;
  std::memcpy(batch_ + batchCount_, data, static_cast<size_t>(length));
  batchCount_ += length;
  return TRUE;
}

BOOL CNifLine::SendRawBytes(const char* data, int length) {
  const bool outer = rawSend_;
  rawSend_ = true;
  const BOOL ok = SendBytes(data, length);
  rawSend_ = outer;
  return ok;
}

BOOL CNifLine::SendBytes(const char* data, int length) {
  batching_ = true;
  BOOL ok = TRUE;
  for (int i = 0; i < length && ok; ++i) ok = SendByte(static_cast<BYTE>(data[i]));
  const BOOL flushed = FlushBatch();
  return ok && flushed;
}

BOOL CNifLine::SendString(std::string_view text) {
  if (text.empty()) return TRUE;
  return SendBytes(text.data(), static_cast<int>(text.size()));
}

BOOL CNifLine::WriteBatch() {
  const int n = batchCount_;
  if (n == 0) return TRUE;
  batchCount_ = 0;
  return Path().Write(batch_, n);
}

BOOL CNifLine::FlushBatch() {
  const BOOL ok = WriteBatch();
  batchCount_ = 0;
  batching_ = false;
  return ok;
}

// ---------------------------------------------------------- the Telnet line

BOOL CNifLine::OpenTelnetLine() {
  CloseSocket();
  int error = 0;
  if (!telnet_.Create(&error)) {
    doc_.AddEvent(IDS_SOCKET_CREATE_FAILED);
    doc_.AddEvent(IDS_NO_CONNECTION);
    return FALSE;
  }
  line_.socket = telnet_.Handle();
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &telnet_.address.sin_addr, dotted, sizeof dotted);
  doc_.AddEventFormatted(IDS_TELNET_CONNECTING, dotted);
  if (!telnet_.Connect(channel_, context_.documentSerial, &error)) {
    CloseSocket();
    doc_.AddEvent(IDS_NO_CONNECTION);
    return FALSE;
  }
  return TRUE;
}

void CNifLine::OnTelnetConnected(intptr_t socket, int error) {
  if (socket == -1 || socket != line_.socket.load()) return;
  if (error != 0) {
    // A refused or timed-out connect is no connection.
    CloseSocket();
    doc_.AddEvent(IDS_NO_CONNECTION);
    context_.result = PATROL_LINE_LOST;
    context_.wake.Set();
    return;
  }
  bool sent = true;
  {
    qv::CriticalSectionLock lock(context_.queueLock);
    context_.connected = 1;
    StartConnectClock();
    telnet_.OnConnected();
    for (const auto& request : CTelnetLine::kConnectRequests) {
      if (!SendTelnetOption(request[0], request[1])) {
        sent = false;
        break;
      }
    }
    if (!sent) {
      if (IsConnected()) MarkLineLost();
      context_.result = PATROL_LINE_LOST;
      CloseSocket();
    }
  }
  if (sent) {
    doc_.AddEvent(IDS_CONNECTED);
    OpenCommLog();
    telnet_.ArmRead();
  } else {
    doc_.AddEvent(IDS_NO_CONNECTION);
  }
  context_.wake.Set();
}

BOOL CNifLine::SendOnSocket(const char* data, int length) {
  if (!telnet_.IsOpen()) return FALSE;
  int error = 0;
  if (telnet_.SendAll(data, length, kWriteTimeoutMs, &error)) return TRUE;
  doc_.AddEventFormatted(IDS_WRITE_FAILED, std::to_string(static_cast<unsigned long>(error)));
  if (IsConnected()) MarkLineLost();
  CloseSocket();
  context_.connected = 0;
  return FALSE;
}

BOOL CNifLine::SendTelnetOption(BYTE command, BYTE option) {
  char bytes[3];
  telnet_.MakeOption(command, option, bytes);
  return SendRawBytes(bytes, 3);
}

void CNifLine::SendTelnetCommand(const char* data, int length) { SendRawBytes(data, length); }

void CNifLine::ReceiveBinaryTelnet() {
  if (!telnet_.IsOpen()) return;
  {
    qv::CriticalSectionLock lock(line_.binaryLock);
    const int room = CCommLine::kBinaryBufferSize - line_.binaryCount;
    if (room <= 0) return;  // the line timer announces the data again
    const int kept = telnet_.ReceiveBinary(line_.binaryBuffer + line_.binaryCount, room);
    if (kept <= 0) return;
    line_.binaryCount += kept;
  }
  line_.binaryData.Set();
}

void CNifLine::CloseSocket() {
  // The transfer sends on the socket itself: it ends before the socket closes.
  StopTransfer();
  // The notice the held-back wake waited for will not come now.
  SetOwedWake();
  telnet_.Close();
  line_.socket = -1;
}

BOOL CNifLine::SendBreak() {
  if (!IsConnected() || !Path().Break()) return FALSE;
  doc_.AddEvent(IDS_BREAK_SENT);
  return TRUE;
}

void CNifLine::EndBreak() {
  breakInProgress_ = false;
  if (IsConnected() && line_.IsPortOpen()) line_.port->SetBreak(false);
}

BOOL CNifLine::CanSendBreak() const { return IsConnected() && !HasSessionThread() && !breakInProgress_; }

void CNifLine::OnTimer(UINT id) {
  if (id == ID_TIMER_BREAK) {
    doc_.KillTimer(ID_TIMER_BREAK);
    EndBreak();
  } else if (id == ID_TIMER_LINE) {
    OnCommTimer();
  }
}

void CNifLine::HangUp(BOOL declare) {
  // A transfer on the line cancels at once instead of waiting for the carrier to drop.
  if (IsTransferRunning()) line_.Abort();
  if (IsConnected()) {
    doc_.AddEvent(IDS_HANGING_UP);
  } else if (IsSerial()) {
    // A CR stops the modem's dialling; nothing was connected, so nothing is lost.
    if (context_.connecting.load() && line_.IsPortOpen() && SendByte('\r')) WaitForOutputEmpty(kDrainMs);
    StopReader();
    return;
  }
  Path().HangUp(declare);
}

void CNifLine::MarkLineLost() {
  if (textSend_) textSend_->CancelSend();
  // A transfer on the line fails at its next read or write.
  if (IsTransferRunning()) line_.Abort();
  context_.connected = 0;
  // A code the run has already set names why it ends (the host's "crowded"
  // before it drops the line, a cancel before the hang-up): the loss that
  // follows it does not replace it, whichever thread gets there first.
  int32_t none = 0;
  context_.result.compare_exchange_strong(none, PATROL_LINE_LOST);
  CloseCommLog();
  doc_.StopConnectTime();
  Path().OnMarkedLost();
  disconnectTime_ = GetLocalFileTimeNow();
  if (IsFileTimeSet(connectTime_) && qv::CompareFileTime(disconnectTime_, connectTime_) > 0) {
    connectedTotal_ += qv::ToTicks(disconnectTime_) - qv::ToTicks(connectTime_);
  }
  connectTime_ = FILETIME{};
  context_.wake.Set();
}

void CNifLine::OnLineLost() {
  if (!IsConnected()) return;
  if (inReceive_) {
    // Served while a received chunk waits for room in the queue.
    lossPending_ = true;
    return;
  }
  // What the line delivered before it went takes the whole receive path
  // (ring, log, queue) before the loss is declared.
  ReadLineDry();
  lossPending_ = false;        // a notice served meanwhile is this one
  if (!IsConnected()) return;  // an answer to the host failed meanwhile
  MarkLineLost();
  Path().OnEndedByPeer();
  doc_.AddEvent(IDS_LINE_LOST);
}

void CNifLine::StopReader() {
  if (stoppingReader_) return;  // a message served below asked again
  stoppingReader_ = true;
  // The transfer writes to the port itself: it ends before the port closes.
  StopTransfer();
  if (line_.reader.Exists()) {
    line_.readerStop = 1;
    while (!line_.reader.HasEnded()) {
      if (line_.port) line_.port->SetEventMask(0);
      line_.readingEnabled.Set();
      line_.binaryRoom.Set();
      WaitServing([this] { return !line_.reader.HasEnded(); }, kReaderStopCheckMs,
                  [this](int ms) { line_.reader.WaitEnded(ms); });
    }
    line_.reader.Join();
  }
  // The port is closed here, once the reader is gone, never under its feet.
  if (line_.port) {
    line_.port->Purge();
    line_.port->Close();
    line_.port.reset();
  }
  line_.readerStop = 0;
  context_.connected = 0;
  stoppingReader_ = false;
}

void CNifLine::StartConnectClock() {
  connectTime_ = GetLocalFileTimeNow();
  doc_.StartConnectTime();
}

void CNifLine::OnConnectionState(bool carrier) {
  // Before dialling the modem's carrier means nothing.
  if (atDialPhase_) {
    line_.readingEnabled.Set();
    return;
  }
  if (carrier != IsConnected()) {
    if (carrier) {
      doc_.AddEvent(IDS_CONNECTED);
      OpenCommLog();
      StartConnectClock();
    } else {
      OnLineLost();
    }
  }
  // A loss put off behind a receive still finds the line up.
  if (!lossPending_) context_.connected = carrier ? 1 : 0;
  line_.readingEnabled.Set();
}

void CNifLine::OnCommTimer() {
  CTerminalRing& ring = doc_.GetTerminalRing();
  if (ring.repaintPending) {
    ring.repaintPending = false;
    doc_.UpdateAllViews(MakeTermHint(TERM_HINT_SHOW_CARET), HintObject{});
  }
  // Data whose notice was ignored is announced again.
  if (telnet_.IsOpen() && IsConnected()) telnet_.ArmRead();
  SetOwedWake();
  // A reader stuck in its wait looks at the port again.
  if (line_.inWait.IsSet() && line_.port) line_.port->SetEventMask(CCommLine::kEventMask);
  // What the log gathered reaches its file within a second.
  FlushCommLog();
  ReapTransfers();
}

// ---------------------------------------------------------- telephony line

bool CNifLine::IsTapiBusy() const { return tapi_ && tapi_->IsTapiBusy(); }

void CNifLine::StartTapiHangUp() {
  if (tapi_) tapi_->StartHangUp();
}

BOOL CNifLine::DialTapi() {
  const CAccessPoint* ap = context_.accessPoint.get();
  if (!ap || !tapi_ || !tapi_->IsLoaded()) return FALSE;
  const std::string canonical =
      CTapiLine::CanonicalNumber(ap->m_strCountryName, ap->m_strAreaCode, ap->m_strPhoneNumber);
  if (canonical.empty()) return FALSE;
  if (!tapi_->IsLineAppOpen() && !tapi_->LineInitialize(nullptr)) return FALSE;
  const bool haveConfig = ap->m_dwTAPISizeDeviceConfig > 0 && ap->m_deviceConfig.size() >= ap->m_dwTAPISizeDeviceConfig;
  DWORD device = 0;
  if (haveConfig && !tapi_->FindDeviceByPermanentId(&device, ap->m_dwTAPIPermanentLineID)) device = 0;
  std::string dialable, displayable;
  if (tapi_->TranslateAddress(device, canonical, &dialable, &displayable) != 0) return FALSE;
  atDialPhase_ = false;
  return tapi_->MakeCall(dialable, displayable, ap->m_dwTAPIPermanentLineID,
                         haveConfig ? reinterpret_cast<const char*>(ap->m_deviceConfig.data()) : nullptr,
                         haveConfig ? ap->m_dwTAPISizeDeviceConfig : 0);
}

void CNifLine::OnTapiConnected(intptr_t commHandle) {
  const int fd = static_cast<int>(commHandle);
  if (fd < 0) return;
  if (line_.IsPortOpen() || line_.reader.Exists() || (tapi_ && (!tapi_->IsCallActive() || tapi_->IsTapiBusy()))) {
    // A line is in use already, or the call is (or was) hung up meanwhile: this handle has no place.
    ::close(fd);
    StartTapiHangUp();
    return;
  }
  auto port = std::make_unique<qv::TermiosCommPort>();
  if (!port->Adopt(fd)) {
    ::close(fd);
    StartTapiHangUp();
    return;
  }
  line_.port = std::move(port);
  line_.readerStop = 0;
  line_.binaryMode = 0;
  // The telephony layer watches the carrier; the reader only reports a device that went away.
  line_.ignoreCarrier = true;
  line_.readingEnabled.Set();
  atDialPhase_ = false;
  if (!line_.reader.Start([this] { return SerialReaderProc(&line_); }, true, qv::Thread::Priority::belowNormal)) {
    line_.port->Close();
    line_.port.reset();
    StartTapiHangUp();
    return;
  }
  context_.connected = 1;
  doc_.AddEvent(IDS_CONNECTED);
  OpenCommLog();
  StartConnectClock();
  line_.reader.Resume();
  context_.wake.Set();
}

void CNifLine::OnTapiDropped(bool) {
  if (context_.connecting.load()) {
    context_.SetResult(PATROL_LINE_LOST);
    context_.wake.Set();
    context_.connected = 0;
  } else {
    // What the port still holds is read before the loss, as on a carrier drop.
    OnLineLost();
  }
}

// -------------------------------------------------------------- terminal

const char* CNifLine::GetTerminalLine(int line) const { return doc_.GetTerminalRing().GetTerminalLine(line); }

void CNifLine::SetTerminalLines(int lines) {
  CTerminalRing& ring = doc_.GetTerminalRing();
  if (CTerminalRing::ClampLines(lines) == ring.GetLineCount()) return;
  {
    qv::WaitCursor wait;
    ring.Resize(lines);
  }
  doc_.UpdateAllViews(MakeTermHint(TERM_HINT_REDRAW), HintObject{});
}

int CNifLine::GetTerminalLineCount() const { return doc_.GetTerminalRing().GetLineCount(); }

void CNifLine::ClearTerminal() { doc_.GetTerminalRing().ZeroRows(); }

void CNifLine::OnClearTerminal() {
  if (doc_.MessageBox(IDS_CLEAR_TERMINAL, {}, MB_YESNO) == IDNO) return;
  doc_.GetTerminalRing().Reset();
  doc_.UpdateAllViews(MakeTermHint(TERM_HINT_REDRAW), HintObject{});
}

void CNifLine::OnIdle() {
  if (!pendingRepaint_) return;
  const HintObject object = *pendingRepaint_;
  pendingRepaint_.reset();
  doc_.UpdateAllViews(HINT_REPAINT_VIEW, object);
}

// ------------------------------------------------------- communication log

std::string CNifLine::GetCommLogPath() const {
  return CCommLog::MakePath(doc_.GetLineSettings(), GetLocalFileTimeNow());
}

BOOL CNifLine::OpenCommLog() {
  const LineSettings settings = doc_.GetLineSettings();
  if (settings.logMode == 0 || log_.IsOpen()) return log_.IsOpen();
  const std::string path = CCommLog::MakePath(settings, GetLocalFileTimeNow());
  switch (log_.Open(path)) {
    case CCommLog::OpenResult::opened: return TRUE;
    case CCommLog::OpenResult::openFailed: doc_.AddEventFormatted(IDS_LOG_OPEN_FAILED, path); return FALSE;
    case CCommLog::OpenResult::seekFailed: doc_.AddEventFormatted(IDS_LOG_WRITE_FAILED, path); return FALSE;
  }
  return FALSE;
}

void CNifLine::WriteCommLog(const char* data, int length) {
  if (!log_.IsOpen()) return;
  // A failure is told once; the log stays closed until the next connect.
  if (!log_.Write(data, length)) doc_.AddEventFormatted(IDS_LOG_WRITE_FAILED, log_.GetPath());
}

void CNifLine::CloseCommLog() {
  if (!log_.IsOpen()) return;
  if (!log_.Close()) doc_.AddEventFormatted(IDS_LOG_WRITE_FAILED, log_.GetPath());
}

void CNifLine::FlushCommLog() {
  if (log_.IsOpen() && !log_.Flush()) doc_.AddEventFormatted(IDS_LOG_WRITE_FAILED, log_.GetPath());
}

void CNifLine::OnCommLogCommand() {
  if (log_.IsOpen()) {
    CloseCommLog();
  } else {
    OpenCommLog();
  }
}
