// The B Plus packet layer on a CBinaryTransfer: framing with quoting and the
// checksum or CRC, the packet reader with its error recovery, send-ahead over
// a five-slot ring, acknowledgements and resynchronisation, and the protocol
// state these share. It knows no transfer packets and no files.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bplus/BPlusParameters.h"
#include "bplus/BPlusQuoteSet.h"
#include "bplus/BinaryTransfer.h"

struct BPlusTimeouts {
  int byteMs = 30000;   // each byte of a packet or an acknowledgement
  int errorLimit = 10;  // errors one read survives
};

class CBPlusLink {
 public:
  static constexpr int kStartBlockSize = 1025;
  static constexpr int kRingSlots = 5;

  // The outcome of the last read (as the protocol numbers it).
  enum class ReadStatus {
    none = 0,
    timeout = 1,
    packet = 3,
    endOfText = 4,
    tooLong = 5,
    checksumError = 6,
    crcError = 7,
    outOfSequence = 8,
  };
  // Why a read or send gave up.
  enum class Failure {
    none,
    aborted,        // the abort flag
    notResponding,  // the error limit was passed
    outOfSequence,  // ... and the last error was a packet out of sequence
    fellBack,       // DLE '+' while an acknowledgement was due
    panic,          // four DLE in a row
    writeFailed,
    remoteFailure,     // an 'F' packet came while acknowledgements were due
    unexpectedPacket,  // another packet came while acknowledgements were due
  };
  enum class Got { acknowledged, packet, failed };

  CBPlusLink(CBinaryTransfer& io, const BPlusTimeouts& timeouts);

  // Window, sequence numbers, ring, quote set and check method back to their
  // start values; the block size stays.
  void Reset();

  // Reads until a packet in sequence is taken: packet() holds its data.
  // leadInSeen: DLE 'B' has been read already.
  bool ReadPacket(bool leadInSeen);
  // The same between transfers: a packet the last transfer had already taken
  // (its sender missed the acknowledgement and sent it again) is acknowledged
  // again with that transfer's last digit and ends the read with *stray set
  // (and false returned), so that the text behind it stays text.
  bool ReadPacket(bool leadInSeen, bool* stray);
  // Frames data as the next packet and sends it, first waiting for
  // acknowledgements while more packets than the window are outstanding.
  bool SendPacket(std::string_view data);
  // Waits until at most limit packets are outstanding; a packet arriving
  // meanwhile ends the wait with Got::packet (it is in packet(), and failure()
  // says whether it is a failure packet).
  Got WaitForAcknowledgements(int limit = 0);
  // DLE and the digit of the last good packet.
  bool SendAck();
  // DLE and the last digit of the transfer before the last Reset: the
  // acknowledgement its sender may have missed.
  bool SendPreviousAck();
  // Sends an 'F' packet and waits for its acknowledgement; once the transfer
  // is aborted, only sends it.
  void SendFailure(char code, std::string_view text);

  // What an ENQ outside a packet gets: empty, the acknowledgement of the last
  // good packet; else these bytes (the answer to a new start).
  void SetEnqAnswer(std::string answer) { enqAnswer_ = std::move(answer); }
  // What ESC 'I' outside a packet gets; empty: nothing.
  void SetIdentification(std::string identification) { identification_ = std::move(identification); }

  void Apply(const BPlusAgreement& agreement);
  // Quote everything (this side's "+" packet) instead of the quote set.
  void SetQuoteAll(bool all) { quoteAll_ = all; }
  CBPlusQuoteSet& quotes() { return quotes_; }

  const std::string& packet() const { return in_; }
  ReadStatus status() const { return status_; }
  Failure failure() const { return failure_; }
  int blockSize() const { return blockSize_; }
  int window() const { return window_; }
  bool crc() const { return crc_; }
  int downloadResume() const { return downloadResume_; }
  bool fileInformation() const { return fileInformation_; }
  int outstanding() const { return outstanding_; }

 private:
  struct Slot {
    char seq = 0;
    std::string frame;
  };
  using Clock = std::chrono::steady_clock;

  // ackLimit < 0: read a packet; else read until at most ackLimit are outstanding.
  Got Read(bool leadInSeen, int ackLimit);
  // Inside a packet's data: takes the plain bytes that follow in what was
  // received, as the reader would one by one (keeping up the check the
  // packet carries, the CRC when crcCheck, else the checksum).
  void TakeRun(bool crcCheck, bool* discard, ReadStatus* fault, uint8_t* sum, uint16_t* crc);
  // Counts an error of the current read and, when notify is set, asks for the
  // packet again (NAK, or ENQ ENQ after a time-out with packets outstanding).
  // Returns the end of the read once the error limit is passed.
  std::optional<Got> Complain(int* errors, ReadStatus status, bool notify = true);
  std::string Frame(char seq, std::string_view data) const;
  void AppendQuoted(std::string* out, uint8_t byte) const;
  // false when a resend could not be written.
  bool ProcessAck(char digit);
  // ENQ ENQ: asks the other side for the acknowledgement of its last good
  // packet; again: even when such a request is already unanswered.
  bool Resync(bool again);
  Got Fail(Failure failure);
  Got WriteFailed() { return Fail(io_.Aborted() ? Failure::aborted : Failure::writeFailed); }

  CBinaryTransfer& io_;
  BPlusTimeouts timeouts_;

  int blockSize_ = kStartBlockSize;
  int window_ = 0;
  int transportLayer_ = 0;
  bool crc_ = false;
  bool quoteAll_ = false;
  CBPlusQuoteSet quotes_ = CBPlusQuoteSet::Start();
  int downloadResume_ = 0;
  int uploadResume_ = 0;
  bool fileInformation_ = false;

  std::string in_;
  ReadStatus status_ = ReadStatus::none;
  Failure failure_ = Failure::none;

  Slot ring_[kRingSlots];
  int oldest_ = 0;
  int outstanding_ = 0;
  char seq_ = '0';                // the one sequence counter of both directions
  char lastGood_ = '0';           // digit of the last good packet received
  char lastAck_ = 0;              // digit of the last acknowledgement received
  int outstandingAtLastAck_ = 0;  // packets still outstanding after it
  bool resent_ = false;           // outstanding packets resent since the last progress
  bool resyncing_ = false;
  // The digits of the last packets taken, and those of the transfer before
  // the last Reset with its last digit: what a sender may still resend.
  std::string taken_;
  std::string takenBefore_;
  char lastGoodBefore_ = '0';
  bool crcBefore_ = false;
  bool* stray_ = nullptr;  // set while a read between transfers runs
  std::string enqAnswer_;
  std::string identification_;
};
