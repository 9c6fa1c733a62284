// The B Plus transfer thread: one session on the line's binary buffer, its
// outcome published to the patrol context, the unread bytes handed back and
// the end reported, every report a WM_TRANSFER_STATUS sent to the main frame.
// The document's line starts it on an ENQ and joins it afterwards.
#pragma once

#include <memory>

#include "bplus/BPlusTransfer.h"

class CCommLine;
class TransferLine;
struct CPatrolContext;

namespace qv {
class UiChannel;
}

struct BPlusThreadArgs {
  CCommLine* line = nullptr;
  // The line's byte I/O for the transfer (serial or Telnet).
  std::unique_ptr<TransferLine> io;
  CPatrolContext* context = nullptr;
  qv::UiChannel* channel = nullptr;
  BPlusSettings settings;
};

// 0 when the run succeeded, 1 when it failed. After its last report (status
// 5) it touches nothing of the line any more.
int BPlusThreadProc(BPlusThreadArgs& args);
