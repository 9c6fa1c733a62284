// The document line's B Plus transfers: the byte I/O of the line in use, the
// transfer thread's start after the ENQ answer, its reports on the UI
// thread, its end, and stopping it when the line goes away.
#include "line/NifLine.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "line/BPlusThread.h"
#include "line/LineStrings.h"
#include "line/SerialTransferLine.h"
#include "line/TelnetTransferLine.h"
#include "line/TransferStatusSender.h"
#include "platform/UiServices.h"
#include "store/PathNames.h"

std::unique_ptr<TransferLine> CNifLine::MakeTransferLine() {
  if (IsTelnet()) {
    if (!telnet_.IsOpen()) return nullptr;
    return std::make_unique<CTelnetTransferLine>(line_, telnet_.Socket());
  }
  if (IsTapiBusy() || !line_.IsPortOpen()) return nullptr;
  return std::make_unique<CSerialTransferLine>(line_);
}

void CNifLine::StartBPlus() {
  if (IsTransferRunning()) {
    // Only the bytes a transfer hands back at its end reach the filter
    // while it runs: the next transfer waits for this one's end.
    transferRestart_ = true;
    return;
  }
  std::unique_ptr<TransferLine> io = MakeTransferLine();
  if (!io) return;
  ReapTransfers();
  if (transfer_) {
    // It has reported its end and is waiting for the answer (the restart
    // above): joined later.
    if (finishing_) finishing_->Join();
    finishing_ = std::move(transfer_);
  }

  const LineSettings settings = doc_.GetLineSettings();
  line_.downloadFolder = settings.downloadFolder;
  line_.uploadFolder = settings.uploadFolder;
  {
    qv::CriticalSectionLock lock(line_.binaryLock);
    line_.binaryCount = 0;
    line_.binaryMode = 1;
  }
  line_.lineState = 3;
  line_.telnet = IsTelnet() ? 1 : 0;
  // Cleared here rather than on the transfer thread, so that a carrier lost
  // before the thread runs is not forgotten.
  line_.abortFlag = 0;
  line_.transferTotal = 0;
  line_.transferProgress = 0;
  doc_.AddEvent(IDS_BPLUS_STARTED);
  // The patrol waits without a time-out; a wait already under way looks at
  // the time-out again.
  context_.timeout = -1;
  context_.wake.Set();

  auto args = std::make_shared<BPlusThreadArgs>();
  args->line = &line_;
  args->io = std::move(io);
  args->context = &context_;
  args->channel = &channel_;
  args->settings.downloadFolder = line_.downloadFolder;
  args->settings.resume = settings.resumeDownloads;
  args->settings.uploadFile = context_.TakeUploadRegistration();
  // A transfer the host starts at the terminal: the user chooses the upload.
  args->settings.chooseUpload = !HasSessionThread();
  auto thread = std::make_unique<qv::Thread>();
  if (!thread->Start([args] { return BPlusThreadProc(*args); }, false, qv::Thread::Priority::belowNormal)) {
    // No thread: the line goes back to text as after a failed transfer.
    line_.EndBinary(nullptr);
    EndBPlus();
    return;
  }
  transfer_ = std::move(thread);
}

intptr_t CNifLine::OnTransferStatus(int code, intptr_t argument) {
  ++transferStatusDepth_;
  const auto bytes = [argument]() -> std::string_view {
    return argument ? *reinterpret_cast<const std::string_view*>(argument) : std::string_view();
  };
  char number[48];
  switch (code) {
    case TRANSFER_FILE_STARTED: break;
    case TRANSFER_PROGRESS:
      std::snprintf(number, sizeof number, "%llu/%llu", static_cast<unsigned long long>(line_.transferProgress.load()),
                    static_cast<unsigned long long>(line_.transferTotal.load()));
      doc_.AddEventFormatted(IDS_BPLUS_PROGRESS, number);
      break;
    case TRANSFER_STATUS_TEXT: doc_.AddEventFormatted(IDS_BPLUS_STATUS, bytes()); break;
    case TRANSFER_ENDED: EndBPlus(); break;
    case TRANSFER_FILE_SIZE:
      std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(line_.transferTotal.load()));
      doc_.AddEventFormatted(IDS_BPLUS_FILE_SIZE, number);
      break;
    case TRANSFER_TERMINAL_BYTE: {
      const char c = static_cast<char>(argument);
      handingBack_ = true;
      DispatchReceived(&c, 1);
      handingBack_ = false;
      break;
    }
    case TRANSFER_HAND_BACK_COUNT: handBackCount_ = argument > 0 ? static_cast<size_t>(argument) : 0; break;
    case TRANSFER_HAND_BACK: {
      const std::string_view back = bytes();
      const size_t n = std::min(handBackCount_, back.size());
      handBackCount_ = 0;
      // All of it: the host's next prompt may stand anywhere in it.
      handingBack_ = true;
      DispatchReceived(back.data(), static_cast<int>(n));
      handingBack_ = false;
      break;
    }
    case TRANSFER_CHOOSE_UPLOAD: {
      auto* choice = reinterpret_cast<UploadChoice*>(argument);
      if (choice) choice->path = ChooseUploadFile();
      break;
    }
    default: break;
  }
  --transferStatusDepth_;
  return 0;
}

void CNifLine::EndBPlus() {
  doc_.AddEvent(IDS_BPLUS_ENDED);
  line_.binaryMode = 0;
  line_.lineState = 0;
  if (HasSessionThread()) context_.timeout = context_.defaultTimeout.load();
  context_.wake.Set();
  // Text-mode reading again: the reader looks at the port anew.
  line_.readingEnabled.Set();
  if (line_.port) line_.port->SetEventMask(CCommLine::kEventMask);
  if (telnet_.IsOpen() && IsConnected()) telnet_.ArmRead();
  if (transferRestart_) {
    transferRestart_ = false;
    StartBPlus();
  }
}

void CNifLine::ReapTransfers() {
  for (std::unique_ptr<qv::Thread>* t : {&finishing_, &transfer_}) {
    if (*t && (*t)->HasEnded()) {
      (*t)->Join();
      t->reset();
    }
  }
}

void CNifLine::StopTransfer() {
  if (!HasTransferThread()) return;
  if (IsTransferRunning()) line_.Abort();
  transferRestart_ = false;
  // Inside one of its reports the transfer waits for this very handler and
  // is joined later. Only the reports that can get here (the bytes handed
  // back to the receive path, which may wait for room in the patrol queue
  // and serve messages meanwhile, and the end) come after its last use of
  // the port.
  if (transferStatusDepth_ > 0) return;
  for (std::unique_ptr<qv::Thread>* t : {&finishing_, &transfer_}) {
    if (!*t) continue;
    qv::Thread& thread = **t;
    while (!thread.HasEnded()) {
      WaitServing([&thread] { return !thread.HasEnded(); }, kReaderStopCheckMs,
                  [&thread](int ms) { thread.WaitEnded(ms); });
    }
    thread.Join();
    t->reset();
  }
}

std::string CNifLine::ChooseUploadFile() {
  qv::FileChoiceRequest request;
  request.kind = qv::FileChoiceRequest::Kind::open;
  request.filters = {qv::FileFilter{"*.*", {"*.*"}}};
  request.hideReadOnly = true;
  std::string folder = doc_.GetLineSettings().uploadFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  request.firstFolder = folder;
  const auto choice = qv::Ui().ChooseFile(request);
  if (!choice || choice->path.empty()) return {};
  doc_.SetUploadFolder(GetFolderPart(choice->path));
  return choice->path;
}
