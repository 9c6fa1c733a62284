/*
 * Frames, sends and reads numbered B Plus packets over a CBinaryTransfer and recovers from lost or
 * damaged ones. SendPacket keeps a frame in a ring slot until ProcessAck frees it or a packet with
 * the next number arrives. Incoming bytes go through Read, a state machine that serves both packet
 * reads and waits for acknowledgements, with Complain counting errors and asking for repeats. Both
 * directions advance the one counter seq_, so a packet sent also moves the number expected from
 * the other side. Read does not acknowledge a packet it hands over; that is left to the caller.
 */
#include "bplus/BPlusLink.h"

#include "bplus/BPlusCheck.h"
#include "bplus/BPlusPackets.h"

namespace {

constexpr char kEtx = 0x03;
constexpr char kEnq = 0x05;
constexpr char kDle = 0x10;
constexpr char kNak = 0x15;
constexpr char kEsc = 0x1B;

// The digits run in a circle of ten, so '9' is followed by '0'.
char Next(char seq) { return seq == '9' ? '0' : static_cast<char>(seq + 1); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// DLE x stands for x with 0x80 added when x is 0x60 or more, masked with 0x9F.
bool IsQuotedValue(int c) { return c >= 0x40 && c <= 0x7F; }
// 0x43 gives 0x03, and 0x61 gives 0xE1 & 0x9F = 0x81, the reverse of AppendQuoted.
uint8_t Unquote(int c) { return static_cast<uint8_t>((c >= 0x60 ? c + 0x80 : c) & 0x9F); }
bool IsFailurePacket(const std::string& data) { return !data.empty() && data[0] == 'F'; }

}  // namespace

// io is held by reference and must outlive the link; the timeouts are copied.
CBPlusLink::CBPlusLink(CBinaryTransfer& io, const BPlusTimeouts& timeouts) : io_(io), timeouts_(timeouts) {
  in_.reserve(static_cast<size_t>(blockSize_));
}

// The digits, last digit and check method of the ending transfer are saved before they are
// cleared, because ReadPacket with stray still needs them to recognise and acknowledge a late
// repeat.
void CBPlusLink::Reset() {
  takenBefore_.swap(taken_);
  taken_.clear();
  lastGoodBefore_ = lastGood_;
  crcBefore_ = crc_;
  window_ = 0;
  crc_ = false;
  quoteAll_ = false;
  quotes_ = CBPlusQuoteSet::Start();
  for (Slot& slot : ring_) slot = Slot();
  oldest_ = outstanding_ = 0;
  seq_ = lastGood_ = '0';
  lastAck_ = 0;
  outstandingAtLastAck_ = 0;
  resent_ = resyncing_ = false;
  status_ = ReadStatus::none;
  failure_ = Failure::none;
}

// Frames already in the ring keep the check they were built with; the new method applies from the
// next Frame call on.
void CBPlusLink::Apply(const BPlusAgreement& agreement) {
  window_ = agreement.window;
  crc_ = agreement.crc;
  blockSize_ = agreement.blockSize;
  transportLayer_ = agreement.transportLayer;
  downloadResume_ = agreement.downloadResume;
  uploadResume_ = agreement.uploadResume;
  fileInformation_ = agreement.fileInformation;
  in_.reserve(static_cast<size_t>(blockSize_));
}

CBPlusLink::Got CBPlusLink::Fail(Failure failure) {
  failure_ = failure;
  return Got::failed;
}

// The limit is tested before anything is sent, so with errorLimit 10 the eleventh error ends the
// read without another request. Without notify, status_ keeps the last reported error, and that
// one picks the failure.
std::optional<CBPlusLink::Got> CBPlusLink::Complain(int* errors, ReadStatus status, bool notify) {
  if (notify) status_ = status;
  if (++*errors > timeouts_.errorLimit)
    return Fail(status_ == ReadStatus::outOfSequence ? Failure::outOfSequence : Failure::notResponding);
  if (!notify) return std::nullopt;
  bool sent = status == ReadStatus::timeout && outstanding_ > 0 ? Resync(true) : io_.PutByte(kNak);
  if (!sent) return WriteFailed();
  return std::nullopt;
}

// Until ProcessAck clears resyncing_, a NAK brings no second request, while a time-out forces one.
// Clearing resent_ lets the answer trigger a resend again.
bool CBPlusLink::Resync(bool again) {
  if (resyncing_ && !again) return true;
  resyncing_ = true;
  resent_ = false;
  return io_.WriteBlock("\x05\x05", 2);
}

// An acknowledgement covers its packet and the older ones: with '1', '2' and '3' outstanding, '2'
// is found at i = 1, oldest_ moves on two slots and '3' remains.
bool CBPlusLink::ProcessAck(char digit) {
  resyncing_ = false;
  for (int i = 0; i < outstanding_; ++i) {
    if (ring_[(oldest_ + i) % kRingSlots].seq == digit) {
      oldest_ = (oldest_ + i + 1) % kRingSlots;
      outstanding_ -= i + 1;
      resent_ = false;
      lastAck_ = digit;
      outstandingAtLastAck_ = outstanding_;
      return true;
    }
  }
  // The same acknowledgement twice: what was outstanding at the first one is
  // lost. Packets sent after it are not, so an echo of an answer resends nothing.
  bool ok = true;
  // With '2' and '3' outstanding after '1', a second '1' resends both. resent_ stops a third '1'
  // from doing so again until there is progress or a new Resync.
  if (digit == lastAck_ && outstandingAtLastAck_ > 0 && outstanding_ > 0 && !resent_) {
    resent_ = true;
    for (int i = 0; i < outstanding_ && ok; ++i) ok = io_.WriteBlock(ring_[(oldest_ + i) % kRingSlots].frame);
  }
  lastAck_ = digit;
  outstandingAtLastAck_ = outstanding_;
  return ok;
}

CBPlusLink::Got CBPlusLink::Read(bool leadInSeen, int ackLimit) {
  enum class State { dle, afterDle, seq, data, check };
  State state = leadInSeen ? State::seq : State::dle;
  int errors = 0;
  int dles = 0;          // DLE bytes in a row
  bool quoted = false;   // a DLE inside the packet waits for its value
  bool discard = false;  // the packet is already bad; read on to its end
  ReadStatus fault = ReadStatus::none;
  bool waiting = false;
  bool escaped = false;  // ESC outside a packet: 'I' asks for the identification
  Clock::time_point waitEnd;
  char seq = 0;
  uint8_t sum = 0;
  uint16_t crc = 0;
  uint8_t check[2] = {0, 0};
  int checkCount = 0;
  // Between transfers a packet sent again still carries the check of the
  // transfer it belongs to.
  const bool crcCheck = stray_ && !takenBefore_.empty() ? crcBefore_ : crc_;
  const ReadStatus checkError = crcCheck ? ReadStatus::crcError : ReadStatus::checksumError;
  status_ = ReadStatus::none;

  auto take = [&](uint8_t v) {
    if (discard) return;
    if (in_.size() >= static_cast<size_t>(blockSize_)) {
      discard = true;
      fault = ReadStatus::tooLong;
      return;
    }
    in_ += static_cast<char>(v);
    sum = BPlusChecksumUpdate(sum, v);
    crc = BPlusCrcUpdate(crc, v);
  };

  for (;;) {
    // Tested before each byte, since ProcessAck may just have lowered the count. A packet read
    // passes -1 and does not end here.
    if (ackLimit >= 0 && outstanding_ <= ackLimit) return Got::acknowledged;
    int c = io_.GetByte(timeouts_.byteMs);
    if (c == CBinaryTransfer::kAborted) return Fail(Failure::aborted);
    if (c == CBinaryTransfer::kTimedOut) {
      if (auto end = Complain(&errors, ReadStatus::timeout)) return *end;
      // A half-read packet is dropped, and the reader looks for a new DLE.
      state = State::dle;
      continue;
    }
    dles = c == kDle ? dles + 1 : 0;
    if (dles >= 4) return Fail(Failure::panic);

    switch (state) {
      case State::dle: {
        // The flag lasts for one byte, so 'I' counts only directly after ESC.
        const bool afterEsc = escaped;
        escaped = false;
        if (c == kDle) {
          state = State::afterDle;
        } else if (c == kEsc) {
          escaped = !identification_.empty();
        } else if (c == 'I' && afterEsc) {
          if (auto end = Complain(&errors, ReadStatus::none, false)) return *end;
          if (!io_.WriteBlock(identification_)) return WriteFailed();
        } else if (c == kNak) {
          if (auto end = Complain(&errors, ReadStatus::none, false)) return *end;
          // A NAK does not resend frames by itself; the digit that answers ENQ ENQ lets ProcessAck
          // decide what to free or resend.
          if (outstanding_ > 0 && !Resync(false)) return WriteFailed();
        } else if (c == kEnq) {
          if (auto end = Complain(&errors, ReadStatus::none, false)) return *end;
          if (!(enqAnswer_.empty() ? SendAck() : io_.WriteBlock(enqAnswer_))) return WriteFailed();
        } else if (c == kEtx) {
          if (auto end = Complain(&errors, ReadStatus::endOfText)) return *end;
        }
        break;
      }

      case State::afterDle:
        if (IsDigit(c)) {
          if (!ProcessAck(static_cast<char>(c))) return WriteFailed();
          state = State::dle;
        } else if (c == ';') {
          // Wait: no error for as long as one byte may take.
          if (!waiting) {
            // The deadline is set once per read, so DLE ';' repeated after it counts as a time-out
            // error.
            waiting = true;
            waitEnd = Clock::now() + std::chrono::milliseconds(timeouts_.byteMs);
          } else if (Clock::now() > waitEnd) {
            if (auto end = Complain(&errors, ReadStatus::timeout)) return *end;
          }
          state = State::dle;
        } else if (c == 'B') {
          state = State::seq;
        } else if (c == '+' && ackLimit >= 0) {
          return Fail(Failure::fellBack);
        } else if (c != kDle) {
          // A further DLE stays in this state, so DLE DLE 'B' still starts a packet.
          state = State::dle;
        }
        break;

      case State::seq:
        if (IsDigit(c)) {
          seq = static_cast<char>(c);
          in_.clear();
          // The check covers the digit, the unquoted data and ETX, in the same order as in Frame.
          sum = BPlusChecksumUpdate(0, static_cast<uint8_t>(c));
          crc = BPlusCrcUpdate(kBPlusCrcInitial, static_cast<uint8_t>(c));
          quoted = discard = false;
          checkCount = 0;
          state = State::data;
        } else if (c == kDle) {
          state = State::afterDle;
        } else {
          if (auto end = Complain(&errors, checkError)) return *end;
          state = State::dle;
        }
        break;

      case State::data:
        if (quoted) {
          quoted = false;
          if (IsQuotedValue(c)) {
            take(Unquote(c));
          } else if (!discard) {
            // AppendQuoted puts no byte outside 0x40 to 0x7F after a DLE, so the packet counts as
            // damaged.
            discard = true;
            fault = checkError;
          }
        } else if (c == kDle) {
          quoted = true;
        } else if (c == kEtx) {
          sum = BPlusChecksumUpdate(sum, kEtx);
          crc = BPlusCrcUpdate(crc, kEtx);
          state = State::check;
        } else {
          take(static_cast<uint8_t>(c));
          TakeRun(crcCheck, &discard, &fault, &sum, &crc);
        }
        break;

      case State::check: {
        // Check bytes may be quoted too, so one of them can take two bytes on the line.
        if (!quoted && c == kDle) {
          quoted = true;
          break;
        }
        if (quoted && !IsQuotedValue(c) && !discard) {
          discard = true;
          fault = checkError;
        }
        check[checkCount++] = quoted ? Unquote(c) : static_cast<uint8_t>(c);
        quoted = false;
        if (checkCount < (crcCheck ? 2 : 1)) break;
        state = State::dle;
        // Running the CRC on over its own high and low byte, in the order Frame sends them, leaves
        // 0 for an intact packet.
        bool good = crcCheck ? BPlusCrcUpdate(BPlusCrcUpdate(crc, check[0]), check[1]) == 0 : sum == check[0];
        if (discard || !good) {
          if (auto end = Complain(&errors, discard ? fault : checkError)) return *end;
        } else if (seq == Next(seq_) || IsFailurePacket(in_)) {
          // A packet with the next number shows that the other side has
          // taken everything this side sent.
          if (seq == Next(seq_)) {
            oldest_ = (oldest_ + outstanding_) % kRingSlots;
            outstanding_ = 0;
          }
          // An 'F' packet is taken whatever its number, and its digit becomes the counter.
          seq_ = lastGood_ = seq;
          taken_ += seq;
          // There are just ten digits, so a longer list would soon match any number as a repeat.
          if (taken_.size() > static_cast<size_t>(kRingSlots)) taken_.erase(0, 1);
          status_ = ReadStatus::packet;
          return Got::packet;
        } else if (seq == lastGood_) {
          // The sender missed the acknowledgement: it is repeated, the data is not handed over,
          // and no error is counted.
          if (!SendAck()) return WriteFailed();
        } else if (stray_ && takenBefore_.find(seq) != std::string::npos) {
          // If that transfer ended with '4', a repeated '3' is answered with '4', which covers the
          // older packets too.
          const char ack[2] = {kDle, lastGoodBefore_};
          if (!io_.WriteBlock(ack, 2)) return WriteFailed();
          *stray_ = true;
          return Got::acknowledged;
        } else {
          if (auto end = Complain(&errors, ReadStatus::outOfSequence)) return *end;
        }
        break;
      }
    }
  }
}

// Runs after a plain byte, when Read's count of DLE bytes is 0, so passing over more plain bytes
// leaves that count right. DLE and ETX are left for Read, which changes state on them.
void CBPlusLink::TakeRun(bool crcCheck, bool* discard, ReadStatus* fault, uint8_t* sum, uint16_t* crc) {
  // The plain bytes already received after this one: up to the next DLE or
  // ETX, as many as the packet still has room for.
  const std::string_view ahead = io_.Ahead();
  size_t run = 0;
  while (run < ahead.size() && ahead[run] != static_cast<char>(kDle) && ahead[run] != static_cast<char>(kEtx)) ++run;
  if (run == 0) return;
  // The whole run is consumed, even what finds no room, because it still belongs to this packet.
  io_.Skip(run);
  if (*discard) return;
  // With blockSize_ 513 and 500 bytes held, room is 13: a run of 20 adds 13 bytes and marks the
  // packet tooLong.
  const size_t room = static_cast<size_t>(blockSize_) - std::min(in_.size(), static_cast<size_t>(blockSize_));
  const size_t taken = std::min(run, room);
  const char* p = ahead.data();
  in_.append(p, taken);
  // Only the check the packet carries is kept up.
  if (crcCheck) {
    *crc = BPlusCrcUpdate(*crc, p, taken);
  } else {
    uint8_t s = *sum;
    for (size_t i = 0; i < taken; ++i) s = BPlusChecksumUpdate(s, static_cast<uint8_t>(p[i]));
    *sum = s;
  }
  if (run > room) {
    *discard = true;
    *fault = ReadStatus::tooLong;
  }
}

bool CBPlusLink::ReadPacket(bool leadInSeen) { return Read(leadInSeen, -1) == Got::packet; }

bool CBPlusLink::ReadPacket(bool leadInSeen, bool* stray) {
  *stray = false;
  // A set pointer makes Read use the previous transfer's digits and check method, so it has to be
  // null again for reads within a transfer.
  stray_ = stray;
  const bool taken = Read(leadInSeen, -1) == Got::packet;
  stray_ = nullptr;
  return taken;
}

// A packet with the next number empties the ring but still ends the wait with Got::packet, so test
// the result and not outstanding().
CBPlusLink::Got CBPlusLink::WaitForAcknowledgements(int limit) {
  if (outstanding_ <= limit) return Got::acknowledged;
  Got got = Read(false, limit);
  if (got == Got::packet) failure_ = IsFailurePacket(in_) ? Failure::remoteFailure : Failure::unexpectedPacket;
  return got;
}

// With window_ 0 a packet waits for the one before it; in general window_ + 1 packets may be
// outstanding afterwards. window_ must therefore stay below kRingSlots, or the chosen slot would
// still hold an unacknowledged frame.
bool CBPlusLink::SendPacket(std::string_view data) {
  if (WaitForAcknowledgements(window_) != Got::acknowledged) return false;
  seq_ = Next(seq_);
  Slot& slot = ring_[(oldest_ + outstanding_) % kRingSlots];
  slot.seq = seq_;
  slot.frame = Frame(seq_, data);
  ++outstanding_;
  if (!io_.WriteBlock(slot.frame)) {
    WriteFailed();
    return false;
  }
  return true;
}

bool CBPlusLink::SendAck() {
  const char ack[2] = {kDle, lastGood_};
  return io_.WriteBlock(ack, 2);
}

bool CBPlusLink::SendPreviousAck() {
  const char ack[2] = {kDle, lastGoodBefore_};
  return io_.WriteBlock(ack, 2);
}

// After an abort the frame bypasses the ring and can't be resent, but seq_ still advances so that
// it carries the next digit.
void CBPlusLink::SendFailure(char code, std::string_view text) {
  std::string data = BuildFailure(code, text);
  if (io_.Aborted()) {
    seq_ = Next(seq_);
    io_.WriteBlockDespiteAbort(Frame(seq_, data));
    return;
  }
  if (SendPacket(data)) WaitForAcknowledgements(0);
}

// Quoting is possible just for 0x00 to 0x1F and 0x80 to 0x9F, whatever the set says: 0x10 becomes
// DLE 0x50 and 0x90 becomes DLE 0x70.
void CBPlusLink::AppendQuoted(std::string* out, uint8_t byte) const {
  bool quotable = byte < 0x20 || (byte >= 0x80 && byte < 0xA0);
  if (!quotable || !(quoteAll_ || quotes_.Quotes(byte))) {
    *out += static_cast<char>(byte);
    return;
  }
  *out += kDle;
  *out += static_cast<char>(byte < 0x20 ? byte + 0x40 : byte - 0x20);
}

// The check is computed over the plain bytes, before quoting, because Read computes it after
// unquoting.
std::string CBPlusLink::Frame(char seq, std::string_view data) const {
  // Everything quoted needs twice the data, plus DLE 'B', the digit, ETX and
  // up to four bytes of quoted check.
  std::string out;
  out.reserve(2 * data.size() + 8);
  out += kDle;
  out += 'B';
  out += seq;
  uint8_t sum = BPlusChecksumUpdate(0, static_cast<uint8_t>(seq));
  uint16_t crc = BPlusCrcUpdate(kBPlusCrcInitial, static_cast<uint8_t>(seq));
  for (char ch : data) {
    uint8_t b = static_cast<uint8_t>(ch);
    sum = BPlusChecksumUpdate(sum, b);
    crc = BPlusCrcUpdate(crc, b);
    AppendQuoted(&out, b);
  }
  sum = BPlusChecksumUpdate(sum, kEtx);
  crc = BPlusCrcUpdate(crc, kEtx);
  out += kEtx;
  if (crc_) {
    AppendQuoted(&out, static_cast<uint8_t>(crc >> 8));
    AppendQuoted(&out, static_cast<uint8_t>(crc & 0xFF));
  } else {
    AppendQuoted(&out, sum);
  }
  return out;
}
