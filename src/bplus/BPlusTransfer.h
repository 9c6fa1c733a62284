// A B Plus session on a binary transfer: the run loop that answers the host
// between packets, the "+" parameter exchange, and the transfers the host asks
// for, downloads into the download folder and uploads of the one file
// registered for it. Threads and the line itself belong to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "bplus/BPlusLink.h"
#include "bplus/BPlusPackets.h"
#include "bplus/BinaryTransfer.h"

namespace qv {
class File;
}

struct BPlusSettings {
  std::string downloadFolder;
  // The one file an upload may send (its name must be the one the host asks
  // for); empty: every upload is refused.
  std::string uploadFile;
  // Continue an existing download instead of keeping it and taking a new name.
  bool resume = false;
  // Without a registered file the user is asked for one (a transfer the host
  // starts at the terminal); only the chosen file is sent.
  bool chooseUpload = false;
  int idleTimeoutMs = 20000;  // between packets
  BPlusTimeouts timeouts;
  // Seed of the four-digit names; 0 takes a random one.
  uint32_t nameSeed = 0;
};

struct BPlusOutcome {
  bool succeeded = false;  // the last transfer request ended with "TC"
  char direction = 0;      // 'D' or 'U' of the last transfer request, 0 none
  bool completed = false;  // that transfer ended with "TC"
  std::string path;        // where a completed download is; empty otherwise
};

class CBPlusTransfer : public CBinaryTransfer {
 public:
  CBPlusTransfer(TransferLine& line, TransferStatusSink& sink, const BPlusSettings& settings);

  // Runs until the host goes back to text, falls silent or the transfer is
  // aborted; true when the last transfer the host asked for ended with "TC"
  // (a "+" exchange alone moves no file and is a failure).
  bool Run();
  const BPlusOutcome& outcome() const { return outcome_; }

  // The answer to ESC 'I': the identification with its checksum and CR.
  static std::string Identification();

 private:
  // *stray (when given): the packet was one the last transfer had taken,
  // acknowledged again and otherwise ignored.
  bool HandleBPacket(bool leadInSeen, bool* stray = nullptr);
  // *pending: a packet came instead of the acknowledgement and waits in the link.
  bool Negotiate(bool* pending);
  bool TransferRequest();
  bool Download(const BPlusTransferRequest& request);
  bool Upload(const BPlusTransferRequest& request);
  // A failure: the status text and, with a code, the failure packet.
  bool Failed(std::string_view status, char code = 0, std::string_view text = {});
  bool LinkFailed();
  bool Cancelled();
  // Creates name + "." + four digits in the download folder.
  bool CreateNumbered(std::string_view name, qv::File* file, std::string* path, std::string* used);

  // Where the run stands between packets: what an ENQ there asks for.
  enum class Between {
    start,      // no "+" yet, or the last transfer failed: the host starts anew
    session,    // "+" exchanged, no transfer yet: the host resynchronises
    completed,  // a transfer ended with "TC": the host may have missed its acknowledgement
  };

  BPlusSettings settings_;
  CBPlusLink link_;
  Between between_ = Between::start;
  BPlusOutcome outcome_;
  std::mt19937 random_;
};

// The transfer thread's work: the session, its end (the unread bytes go back
// through the sink) and the final status. `decided`, when given, learns the
// outcome before any unread byte goes back, so that whoever waits for the
// text behind the transfer finds the outcome already there.
BPlusOutcome RunBPlusSession(TransferLine& line, TransferStatusSink& sink, const BPlusSettings& settings,
                             const std::function<void(const BPlusOutcome&)>& decided = {});
