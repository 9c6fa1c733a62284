/*
 * Runs the host side of one B Plus file transfer over a Wire, in either direction, with scripted
 * faults mixed in. A transfer starts with ENQ, may ask for an identification, exchanges "+"
 * packets to settle the parameters, then moves the file as "N" packets closed by "TC". Input
 * becomes events in next(), and handle() updates the ring of unacknowledged packets, the queue of
 * taken packets and the error count. Failures leave by throwing Stop, which download() and
 * upload() catch, so the record is filled in either way. Run() ties this to a session: parameters,
 * phase, record and the closing prompt.
 */
#include "nifsim/BPlusHost.h"

#include <algorithm>
#include <cstdio>

#include "nifsim/Session.h"

namespace nifsim {
namespace {

using F = BPlusFrame;

std::string Hex(int b) {
  char s[8];
  std::snprintf(s, sizeof s, "0x%02X", b & 0xFF);
  return s;
}

// "Tr" + size + " " + CRC, with or without a blank at the end; false for anything else.
bool ParseResume(const std::string& tr, uint64_t* size, unsigned* crc) {
  size_t i = 2;
  auto number = [&](uint64_t limit, uint64_t* out) {
    size_t start = i;
    uint64_t v = 0;
    while (i < tr.size() && tr[i] >= '0' && tr[i] <= '9') {
      unsigned d = static_cast<unsigned>(tr[i] - '0');
      // Checks before multiplying, so the value cannot pass the limit: with 65535, a 5 after 6553
      // is taken and a 6 is refused.
      if (v > (limit - d) / 10) return false;
      v = v * 10 + d;
      ++i;
    }
    *out = v;
    return i > start;
  };
  uint64_t s = 0, c = 0;
  // The size may use all 64 bits; whether it fits the file is left to resume().
  if (tr.size() < 2 || tr[0] != 'T' || tr[1] != 'r' || !number(UINT64_MAX, &s)) return false;
  if (i >= tr.size() || tr[i] != ' ') return false;
  ++i;
  if (!number(0xFFFF, &c)) return false;
  if (i < tr.size() && tr[i] == ' ') ++i;
  if (i != tr.size()) return false;
  *size = s;
  *crc = static_cast<unsigned>(c);
  return true;
}

std::string Digit(int d) { return std::string{static_cast<char>(F::kDle), static_cast<char>('0' + d)}; }

}  // namespace

BPlusHost::BPlusHost(Wire& wire, const BPlusParams& params, const std::vector<BPlusFault>& faults, int transfer,
                     std::string prompt)
    : wire_(wire), p_(params), prompt_(std::move(prompt)) {
  // Transfer 0 in a fault means every transfer. The used flags belong to this object, so such a
  // fault is armed afresh for the next one.
  for (const auto& f : faults)
    if (f.transfer == 0 || f.transfer == transfer) faults_.push_back({f, false});
}

std::string BPlusHost::PlusData(const BPlusParams& p) {
  std::string d;
  for (int v :
       {static_cast<int>('+'), p.windowSend, p.windowReceive, p.blockSize, p.checkMethod, p.quoteLevel, p.transport})
    d += static_cast<char>(v & 0xFF);
  for (uint8_t m : p.quoteMask) d += static_cast<char>(m);
  for (int v : {p.downloadResume, p.uploadResume, p.fileInfo}) d += static_cast<char>(v & 0xFF);
  // A full packet has 18 bytes: '+', six settings, eight mask bytes and three more settings. The
  // length setting cuts it short or pads it with zeros, but the '+' stays.
  d.resize(std::max<size_t>(1, p.plusLength), '\0');
  return d;
}

BPlusHost::Plus BPlusHost::ParsePlus(std::string_view data) {
  // A client may send a short "+"; settings past its end read as 0.
  auto field = [&](size_t i) { return i < data.size() ? static_cast<int>(static_cast<unsigned char>(data[i])) : 0; };
  Plus p;
  p.windowSend = field(1);
  p.windowReceive = field(2);
  p.blockSize = field(3);
  p.checkMethod = field(4);
  p.quoteLevel = field(5);
  p.transport = field(6);
  BPlusFrame::Mask level = BPlusFrame::LevelMask(p.quoteLevel);
  // Each mask byte the packet lacks is filled in from its default quoting level.
  for (size_t i = 0; i < 8; ++i) p.mask[i] = 7 + i < data.size() ? static_cast<uint8_t>(data[7 + i]) : level[i];
  p.downloadResume = field(15);
  p.uploadResume = field(16);
  p.fileInfo = field(17);
  return p;
}

BPlusNegotiated BPlusHost::Negotiate(const Plus& h, const Plus& c) {
  // Sizes count units of 128 bytes; 0 stands for 4 and values over 16 count as 16.
  auto units = [](int v) { return v == 0 ? 4 : std::min(v, 16); };
  BPlusNegotiated n;
  n.sendWindow = std::min({h.windowSend, c.windowReceive, 4});  // five slots: four besides the one sent
  // The one extra byte is for the packet's type letter: sizes 0 and 8 settle on 4 units, 4 * 128 +
  // 1 = 513.
  n.blockSize = std::min(units(h.blockSize), units(c.blockSize)) * 128 + 1;
  n.crc = h.checkMethod != 0 && c.checkMethod != 0;
  n.transport = std::min(h.transport, c.transport);
  n.downloadResume = std::min(h.downloadResume, c.downloadResume);
  n.uploadResume = std::min(h.uploadResume, c.uploadResume);
  n.fileInfo = h.fileInfo != 0 && c.fileInfo != 0;
  // A byte is quoted when either side asks for it.
  for (size_t i = 0; i < 8; ++i) n.quoteMask[i] = static_cast<uint8_t>(h.mask[i] | c.mask[i]);
  return n;
}

// Finds the first unused fault of this kind for a packet ordinal, or null. Callers set used
// themselves where the same ordinal can come up again, as with a refused packet that the client
// repeats.
BPlusHost::Armed* BPlusHost::fault(BPlusFaultKind kind, int ordinal) {
  for (auto& a : faults_)
    if (!a.used && a.fault.kind == kind && a.fault.packet == ordinal) return &a;
  return nullptr;
}

// ---- input ----

int BPlusHost::byte(long timeoutMs) {
  // Bytes already read are used up before the wire is asked again, so in_ can be emptied without
  // losing any.
  if (at_ < in_.size()) return static_cast<unsigned char>(in_[at_++]);
  in_.clear();
  at_ = 0;
  if (!wire_.readSome(in_, SteadyClock::now() + Millis(std::max(0L, timeoutMs)))) return -1;
  return static_cast<unsigned char>(in_[at_++]);
}

bool BPlusHost::inputReady() {
  if (at_ < in_.size()) return true;
  in_.clear();
  at_ = 0;
  // The deadline is now, so this polls and does not wait.
  return wire_.readSome(in_, SteadyClock::now());
}

// Turns the byte stream into one event. The time-out runs anew for each byte skipped as noise, so
// a noisy line can keep this waiting longer than timeoutMs.
BPlusHost::Event BPlusHost::next(long timeoutMs) {
  int b = byte(timeoutMs);
  while (true) {
    if (b < 0) return Ev(Event::Timeout);
    if (b == F::kNak) return Ev(Event::Nak);
    if (b == F::kEnq) return Ev(Event::Enq);
    if (b == F::kEtx) return Ev(Event::Bad, 0, {}, "ETX outside a packet");
    if (b != F::kDle) {
      b = byte(timeoutMs);  // noise between packets
      continue;
    }
    int c = byte(p_.byteTimeoutMs);
    if (c < 0) return Ev(Event::Bad, 0, {}, "DLE and then nothing");
    if (c >= '0' && c <= '9') return Ev(Event::Ack, c - '0');
    if (c == ';') return Ev(Event::Wait);
    if (c == 'B') return readPacket();
    // After DLE DLE the second one may open a sequence itself: DLE DLE '3' is still an
    // acknowledgement of 3.
    b = c == F::kDle ? c : byte(timeoutMs);  // DLE and anything else is ignored
  }
}

// Reads a packet after its DLE 'B'. A time-out ends it at once, while bad quoting or too much data
// is reported only after the check bytes are read, so that they are not mistaken for the start of
// something new.
BPlusHost::Event BPlusHost::readPacket() {
  const long t = p_.byteTimeoutMs;
  auto bad = [](std::string why) { return Ev(Event::Bad, 0, {}, std::move(why)); };
  int d = byte(t);
  if (d < 0) return bad("no sequence digit before the time-out");
  if (d < '0' || d > '9') return bad("sequence byte " + Hex(d));
  // A fault inside the data is kept until the packet's end, so that one bad
  // packet is one error and the reader stays in step with the framing.
  std::string data, problem;
  while (true) {
    int c = byte(t);
    if (c < 0) return bad("no ETX before the time-out");
    if (c == F::kEtx) break;
    if (c == F::kDle) {
      int x = byte(t);
      if (x < 0) return bad("DLE at the end of the data before the time-out");
      c = F::Unquote(static_cast<unsigned char>(x));
      if (c < 0) {
        if (problem.empty()) problem = "DLE followed by " + Hex(x) + " inside a packet";
        continue;
      }
    }
    // The limit counts unquoted bytes, type letter included; bytes beyond it are read but not
    // stored.
    if (data.size() >= blockSize_) {
      if (problem.empty()) problem = "longer than the block size";
    } else {
      data += static_cast<char>(c);
    }
  }
  // Takes one check byte, unquoted if needed; -1 stands for both a time-out and a bad quote.
  auto checkByte = [&]() {
    int c = byte(t);
    if (c != F::kDle) return c;
    int x = byte(t);
    return x < 0 ? -1 : F::Unquote(static_cast<unsigned char>(x));
  };
  const char head[1] = {static_cast<char>(d)};
  const char etx[1] = {static_cast<char>(F::kEtx)};
  if (crc_) {
    int hi = checkByte(), lo = checkByte();
    if (hi < 0 || lo < 0) return bad("a CRC byte missing or badly quoted");
    if (!problem.empty()) return bad(problem);
    const char tail[2] = {static_cast<char>(hi), static_cast<char>(lo)};
    uint16_t v = F::Crc(std::string_view(head, 1));
    v = F::Crc(std::string_view(tail, 2), F::Crc(std::string_view(etx, 1), F::Crc(data, v)));
    // Running the CRC on over its own two bytes, high byte first, gives 0 for an intact packet.
    if (v != 0) return bad("CRC error");
  } else {
    int s = checkByte();
    if (s < 0) return bad("the checksum byte missing or badly quoted");
    if (!problem.empty()) return bad(problem);
    uint8_t v = F::Checksum(std::string_view(etx, 1), F::Checksum(data, F::Checksum(std::string_view(head, 1))));
    if (v != s) return bad("checksum error");
  }
  return Ev(Event::Packet, d - '0', std::move(data));
}

// ---- handling what comes ----

void BPlusHost::countError(const std::string& why) {
  ++errors_;
  rec_.errors = errors_;
  note("error " + std::to_string(errors_) + ": " + why);
  // Errors add up over the whole transfer and are not reset by progress. At the limit giveUp()
  // throws, so what a caller does after countError(), such as sending NAK, no longer happens.
  if (errors_ >= p_.errorLimit) giveUp("too many errors; the last: " + why);
}

void BPlusHost::answerDigit(int digit) { wire_.sendNow(Digit(digit)); }

void BPlusHost::resync() {
  // Two ENQ ask the client for its last acknowledgement; onAck() decides from the answers what
  // goes out again.
  wire_.sendNow("\x05\x05");
  resyncing_ = true;
}

// Sends the kept frames, which are the undamaged ones even where a fault spoiled the first
// sending.
void BPlusHost::resendAll() {
  for (const auto& s : ring_) {
    wire_.sendNow(s.framed);
    ++rec_.resent;
  }
}

void BPlusHost::handle(const Event& e, bool packetsWelcome) {
  // Anything but another wait, a time-out included, ends the run of waits and renews the free
  // period.
  if (e.kind != Event::Wait) waiting_ = false;
  switch (e.kind) {
    case Event::Ack: onAck(e.digit); return;
    case Event::Nak:
      // With nothing unacknowledged there is nothing to send again, so the NAK is not even
      // counted.
      if (ring_.empty()) return;
      countError("NAK from the client");
      // A further NAK during a resync counts as an error but does not send a second pair of ENQ.
      if (!resyncing_) resync();
      return;
    // The client has lost track; it gets the digit of the last packet taken from it.
    case Event::Enq: answerDigit(lastTaken_); return;
    case Event::Wait:
      // Free for one byte time-out; each wait after that counts.
      if (!waiting_) {
        waiting_ = true;
        waitingSince_ = SteadyClock::now();
      } else if (SteadyClock::now() - waitingSince_ > Millis(p_.byteTimeoutMs)) {
        // Restarts the period, so a client that keeps waiting costs one error per byte time-out,
        // not one per wait.
        waitingSince_ = SteadyClock::now();
        countError("waits beyond the byte time-out");
      }
      return;
    case Event::Timeout:
      if (ring_.empty()) {
        countError("nothing from the client before the time-out");
      } else {
        countError("no acknowledgement before the time-out");
        resync();
      }
      return;
    case Event::Bad:
      countError(e.why);
      wire_.sendNow(std::string(1, static_cast<char>(F::kNak)));
      return;
    case Event::Packet: onPacket(e, packetsWelcome); return;
  }
}

// Acknowledgements are cumulative. With 3, 4 and 5 in the ring after a resync, a first 3 removes
// packet 3; a second 3 matches lastAck_ and sends 4 and 5 again.
void BPlusHost::onAck(int digit) {
  size_t i = 0;
  while (i < ring_.size() && ring_[i].digit != digit) ++i;
  if (i < ring_.size()) {
    if (Armed* a = fault(BPlusFaultKind::IgnoreAck, ring_[i].ordinal)) {
      a->used = true;
      note("the acknowledgement of packet " + std::to_string(ring_[i].ordinal) + " ignored (fault)");
      // Leaves before lastAck_ is updated, as if the digit had not come.
      return;
    }
    ring_.erase(ring_.begin(), ring_.begin() + static_cast<long>(i) + 1);
    if (ring_.empty()) resyncing_ = false;
  } else if (resyncing_ && digit == lastAck_) {
    // The same acknowledgement again after ENQ ENQ: everything after it goes again.
    note("resending " + std::to_string(ring_.size()) + " packets after " + std::to_string(digit));
    resendAll();
    resyncing_ = false;
  }
  lastAck_ = digit;
}

void BPlusHost::onPacket(const Event& e, bool packetsWelcome) {
  // An 'F' is taken whatever its digit, since a client giving up may be out of step.
  bool failure = !e.data.empty() && e.data[0] == 'F';
  if (!failure && e.digit != nextDigit()) {
    // The client repeats a packet when our acknowledgement was lost; it is answered but not queued
    // twice.
    if (e.digit == lastTaken_) {
      answerDigit(lastTaken_);  // a repeat: acknowledged again
      return;
    }
    countError("sequence digit " + std::to_string(e.digit) + " where " + std::to_string(nextDigit()) + " was due");
    wire_.sendNow(std::string(1, static_cast<char>(F::kNak)));
    return;
  }
  int ordinal = clientOrdinal_ + 1;
  if (!failure)
    if (Armed* a = fault(BPlusFaultKind::Nak, ordinal)) {
      // The ordinal advances only when a packet is accepted, so a count of 2 refuses the same
      // packet twice and takes its third sending.
      if (--a->fault.count <= 0) a->used = true;
      note("client packet " + std::to_string(ordinal) + " answered NAK (fault)");
      wire_.sendNow(std::string(1, static_cast<char>(F::kNak)));
      return;
    }
  clientOrdinal_ = ordinal;
  rec_.clientPackets = ordinal;
  seq_ = e.digit;
  lastTaken_ = e.digit;
  if (!ring_.empty()) {
    // A new packet of the client acknowledges everything the host sent before it.
    lastAck_ = ring_.back().digit;
    ring_.clear();
    resyncing_ = false;
  }
  if (Armed* a = fault(BPlusFaultKind::FailAck, ordinal))
    failWith(a->fault.data,
             "the host's F in place of the acknowledgement of client packet " + std::to_string(ordinal) + " (fault)");
  if (Armed* a = fault(BPlusFaultKind::InjectAck, ordinal))
    for (int i = 0; i < a->fault.count; ++i) {
      wire_.sendNow(a->fault.data);
      if (a->fault.ms > 0) wire_.pause(a->fault.ms);
    }
  if (fault(BPlusFaultKind::DropAck, ordinal)) {
    // The packet is still taken and queued; when the client repeats it, the check against
    // lastTaken_ above acknowledges it.
    note("client packet " + std::to_string(ordinal) + " not acknowledged (fault)");
  } else if (uploading_ && p_.promptBehindLastPacket && e.data == "TC") {
    // The acknowledgement and the prompt go out in one call, with no gap for the client between
    // them.
    wire_.sendNow(Digit(e.digit) + prompt_);
    promptSent_ = true;
  } else {
    answerDigit(e.digit);
  }
  if (failure) {
    rec_.clientFailure = e.data.substr(1);
    rec_.failure = "the client sent F";
    note("F from the client: " + Transcript::Readable(rec_.clientFailure));
    throw Stop{};
  }
  if (!packetsWelcome)
    failWith("NUnexpected packet type", "unexpected packet " + Transcript::Readable(e.data.substr(0, 2)));
  // Already acknowledged at this point; takePacket() or download() picks it up.
  taken_.push_back(e.data);
}

// Does not return: it sends 'F', waits a short while for its acknowledgement and throws Stop. It
// reads with next() and not handle(), so errors met here are not counted and cannot lead back into
// giveUp().
void BPlusHost::failWith(const std::string& codeAndText, const std::string& why) {
  rec_.failure = why;
  note("sending F: " + why);
  seq_ = nextDigit();
  wire_.sendNow(F::Frame(static_cast<char>('0' + seq_), "F" + codeAndText, crc_, quote_));
  // The client acknowledges an 'F'; take that if it comes.
  auto until = SteadyClock::now() + Millis(p_.byteTimeoutMs);
  while (true) {
    long left = static_cast<long>(std::chrono::duration_cast<Millis>(until - SteadyClock::now()).count());
    if (left <= 0) break;
    Event e = next(left);
    // Other events are dropped; the deadline set above limits the whole wait, however many come.
    if (e.kind == Event::Timeout || (e.kind == Event::Ack && e.digit == seq_)) break;
  }
  throw Stop{};
}

void BPlusHost::giveUp(const std::string& why) { failWith("ETransfer failed: too many errors", why); }

// ---- sending ----

void BPlusHost::sendPacketNow(const std::string& framed, bool last) {
  if (last && p_.promptBehindLastPacket) {
    wire_.sendNow(framed + prompt_);
    promptSent_ = true;
  } else {
    wire_.sendNow(framed);
  }
}

// Handles events until at most this many packets are unacknowledged. A silent client does not hold
// it forever: each time-out counts as an error, and the limit throws.
void BPlusHost::drainTo(size_t outstanding, bool packetsWelcome) {
  while (ring_.size() > outstanding) handle(next(p_.byteTimeoutMs), packetsWelcome);
}

std::string BPlusHost::takePacket() {
  while (taken_.empty()) handle(next(p_.byteTimeoutMs), true);
  std::string d = std::move(taken_.front());
  taken_.pop_front();
  return d;
}

// Sends one packet through the window and returns its data as framed, which differs from the
// argument after a Replace fault. Faults are looked up by the packet's ordinal, which a resend
// does not advance.
std::string BPlusHost::send(std::string data, bool last) {
  while (inputReady()) handle(next(p_.byteTimeoutMs), false);  // acknowledgements already here
  // A window of 0 waits until everything is acknowledged; a window of 4 lets this packet be the
  // fifth in the ring.
  drainTo(window_, false);
  int ordinal = ++hostOrdinal_;
  rec_.hostPackets = ordinal;
  std::string tag = "packet " + std::to_string(ordinal);
  if (Armed* a = fault(BPlusFaultKind::Replace, ordinal)) data = a->fault.data;
  if (Armed* a = fault(BPlusFaultKind::Fail, ordinal))
    failWith(a->fault.data, "the host's F in place of " + tag + " (fault)");
  if (Armed* a = fault(BPlusFaultKind::Silence, ordinal)) {
    note("silent for " + std::to_string(a->fault.ms) + " ms before " + tag + " (fault)");
    wire_.pause(a->fault.ms);
    // Drops what was read and what is waiting on the wire, so finish() has nothing left to hand to
    // the dialogue.
    in_.clear();
    at_ = 0;
    std::string dropped;
    while (wire_.readSome(dropped, SteadyClock::now())) dropped.clear();
    rec_.failure = "the host fell silent before " + tag + " (fault)";
    throw Stop{};
  }
  if (Armed* a = fault(BPlusFaultKind::Pause, ordinal)) {
    note("pause of " + std::to_string(a->fault.ms) + " ms before " + tag + " (fault)");
    wire_.pause(a->fault.ms);
  }
  if (Armed* a = fault(BPlusFaultKind::Inject, ordinal))
    for (int i = 0; i < a->fault.count; ++i) {
      wire_.sendNow(a->fault.data);
      if (a->fault.ms > 0) wire_.pause(a->fault.ms);
    }
  seq_ = nextDigit();
  const char digit = static_cast<char>('0' + seq_);
  // The good frame is stored before the faults below alter the outgoing copy, so a resend repairs
  // the damage.
  ring_.push_back({seq_, ordinal, F::Frame(digit, data, crc_, quote_)});
  std::string out = ring_.back().framed;
  if (fault(BPlusFaultKind::Corrupt, ordinal) && !data.empty()) {
    std::string changed = data;
    // Flips the lowest bit; an offset past the end hits the last byte. The check is still made
    // from the unchanged data, so the client must find it wrong.
    changed[std::min(fault(BPlusFaultKind::Corrupt, ordinal)->fault.offset, changed.size() - 1)] ^= 0x01;
    out = F::Frame(digit, changed, data, crc_, quote_);
    note(tag + " goes out with a changed byte (fault)");
  }
  if (fault(BPlusFaultKind::WrongDigit, ordinal)) {
    out = F::Frame(static_cast<char>('0' + (seq_ + 1) % 10), data, crc_, quote_);
    note(tag + " goes out with the wrong digit (fault)");
  }
  if (Armed* a = fault(BPlusFaultKind::Truncate, ordinal)) {
    out.resize(std::min(a->fault.offset, out.size()));
    note(tag + " goes out cut after " + std::to_string(out.size()) + " bytes (fault)");
  }
  if (fault(BPlusFaultKind::Duplicate, ordinal)) {
    out += out;
    note(tag + " goes out twice (fault)");
  }
  sendPacketNow(out, last);
  return data;
}

// ---- the transfer ----

void BPlusHost::start() {
  // The client's expected answer to ENQ; its last two bytes have the form of an acknowledgement of
  // digit 0, which is why the counters below start there.
  static const std::string answer = {static_cast<char>(F::kDle), '+', '+', static_cast<char>(F::kDle), '0'};
  for (int i = 0; i < std::max(1, p_.enqTries); ++i) {
    wire_.sendNow(std::string(1, static_cast<char>(F::kEnq)));
    // A deadline for the whole attempt, so noise cannot stretch it.
    auto until = SteadyClock::now() + Millis(p_.enqWaitMs);
    size_t matched = 0;
    while (true) {
      long left = static_cast<long>(std::chrono::duration_cast<Millis>(until - SteadyClock::now()).count());
      if (left <= 0) break;
      int b = byte(left);
      if (b < 0) break;
      if (b == static_cast<unsigned char>(answer[matched])) {
        if (++matched == answer.size()) {
          seq_ = lastTaken_ = lastAck_ = 0;
          return;
        }
      } else {
        // After a mismatch a DLE may already be the first byte of the real answer; anything else
        // starts the match over.
        matched = b == F::kDle ? 1 : 0;
      }
    }
  }
  rec_.failure = "no answer to " + std::to_string(std::max(1, p_.enqTries)) + " ENQ";
  note(rec_.failure);
  throw Stop{};
}

void BPlusHost::identify() {
  for (int i = 0; i < std::max(1, p_.enqTries); ++i) {
    wire_.sendNow("\x1BI");
    rec_.identificationAsks = i + 1;
    auto until = SteadyClock::now() + Millis(p_.enqWaitMs);
    std::string answer;
    while (true) {
      long left = static_cast<long>(std::chrono::duration_cast<Millis>(until - SteadyClock::now()).count());
      if (left <= 0) break;
      int b = byte(left);
      if (b < 0) break;
      // Skips leftovers until '#'; from there everything up to the carriage return is kept.
      if (answer.empty() && b != '#') continue;  // not the answer's start
      answer += static_cast<char>(b);
      if (b == '\r') {
        rec_.identification = answer;
        note("identification " + Transcript::Readable(answer));
        return;
      }
    }
  }
  // A missing identification is noted and the transfer goes on.
  note("no identification after " + std::to_string(rec_.identificationAsks) + " asks");
}

void BPlusHost::exchange() {
  // Nothing is agreed yet, so the "+" packets use fixed settings: every quotable byte quoted,
  // checksum, 1025 bytes and one packet at a time.
  quote_ = F::Everything();
  crc_ = false;
  blockSize_ = 1025;
  window_ = 0;
  // Keeps what was really sent, so that a shortened or replaced "+" also counts in the
  // negotiation.
  std::string mine = send(PlusData(p_));
  std::string theirs = takePacket();  // it acknowledges ours
  if (theirs.empty() || theirs[0] != '+')
    failWith("NUnexpected packet type",
             "the client answered the \"+\" with " + Transcript::Readable(theirs.substr(0, 2)));
  BPlusNegotiated n = Negotiate(ParsePlus(mine), ParsePlus(theirs));
  n.clientPlus = theirs;
  // The new settings apply only now, with both "+" packets through; changing check or quoting
  // earlier would garble the exchange.
  window_ = static_cast<size_t>(n.sendWindow);
  blockSize_ = static_cast<size_t>(n.blockSize);
  crc_ = n.crc;
  quote_ = F::FromMask(n.quoteMask);
  quote_[F::kEtx] = quote_[F::kDle] = true;  // the framing needs these whatever the sets say
  rec_.negotiated = n;
  rec_.negotiatedDone = true;
  note("settled: window " + std::to_string(n.sendWindow) + ", block " + std::to_string(n.blockSize) +
       (n.crc ? ", CRC" : ", checksum") + ", resume " + std::to_string(n.downloadResume) +
       (n.fileInfo ? ", file information" : ""));
}

// Decides on a "Tr" and returns the offset to send from. It accepts only if the client's size fits
// the content and its CRC matches that many leading bytes; otherwise the settled level chooses
// between "Tf" with a full resend and an 'F' that ends the transfer.
uint64_t BPlusHost::resume(const std::string& request, const std::string& content) {
  rec_.resumeRequest = request;
  uint64_t size = 0;
  unsigned crc = 0;
  bool parsed = ParseResume(request, &size, &crc);
  int level = rec_.negotiated.downloadResume;
  if (level >= 1 && parsed && size <= content.size() &&
      F::Crc(std::string_view(content).substr(0, static_cast<size_t>(size))) == crc) {
    rec_.resume = BPlusResume::Accepted;
    rec_.resumedAt = size;
    note("resume at " + std::to_string(size));
    return size;
  }
  if (level >= 2) {
    rec_.resume = BPlusResume::RefusedTf;
    note("resume refused with Tf");
    send("Tf");
    // Waits for the client to acknowledge the refusal before data follows from the start.
    drainTo(0, false);
    return 0;
  }
  rec_.resume = BPlusResume::RefusedF;
  failWith("ECannot resume this file", "resume refused");
}

const BPlusRecord& BPlusHost::download(const std::string& name, const std::string& content) {
  rec_.direction = BPlusRecord::Direction::Download;
  rec_.name = name;
  try {
    start();
    if (p_.askIdentification) identify();
    exchange();
    send("TDB" + name);
    // A "Tr" also empties the ring, because a new client packet acknowledges what was sent before
    // it; taken_ tells the two answers apart.
    drainTo(0, true);  // its acknowledgement, or a "Tr" in its place
    uint64_t offset = 0;
    if (!taken_.empty()) {
      std::string request = std::move(taken_.front());
      taken_.pop_front();
      if (request.size() < 2 || request[0] != 'T' || request[1] != 'r')
        failWith("NUnexpected packet type", "unexpected packet " + Transcript::Readable(request.substr(0, 2)));
      offset = resume(request, content);
    }
    // Gives the full content size, also when the transfer resumes partway.
    if (rec_.negotiated.fileInfo) send(std::string("TI") + '\0' + '\0' + std::to_string(content.size()));
    // Leaves room for the 'N': a block of 513 carries 512 bytes. If the offset equals the size, or
    // the content is empty, no "N" packet goes out.
    size_t chunk = blockSize_ - 1;
    for (size_t at = static_cast<size_t>(offset); at < content.size(); at += chunk)
      send("N" + content.substr(at, chunk));
    send("TC", true);
    drainTo(0, false);
    // Reached only after "TC" has been acknowledged.
    rec_.ok = true;
  } catch (const Stop&) {}
  // Runs after success and after Stop, but not when the line closes; that exception passes on to
  // Run().
  finish();
  return rec_;
}

const BPlusRecord& BPlusHost::upload(const std::string& name) {
  rec_.direction = BPlusRecord::Direction::Upload;
  rec_.name = name;
  try {
    start();
    if (p_.askIdentification) identify();
    exchange();
    // From here on, a "TC" may be acknowledged with the prompt behind it.
    uploading_ = true;
    send("TUB" + name);
    while (true) {
      std::string d = takePacket();
      if (!d.empty() && d[0] == 'N') {
        rec_.content.append(d, 1, std::string::npos);
      } else if (d == "TC") {
        rec_.ok = true;
        break;
      } else {
        // The packet was already acknowledged on arrival, so this 'F' follows that
        // acknowledgement.
        failWith("NUnexpected packet type", "unexpected packet " + Transcript::Readable(d.substr(0, 2)));
      }
    }
  } catch (const Stop&) {}
  finish();
  return rec_;
}

void BPlusHost::finish() {
  // What the client sent after the transfer belongs to the dialogue, less
  // stray acknowledgements and control bytes of the protocol.
  std::string rest;
  for (size_t i = at_; i < in_.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(in_[i]);
    if (c == F::kDle) {
      // Drops the DLE together with the byte after it, so no stray digit turns up as typed input.
      ++i;
      continue;
    }
    rest += static_cast<char>(c);
  }
  in_.clear();
  at_ = 0;
  wire_.unread(rest);
  note(rec_.ok ? "transfer done" : "transfer failed: " + rec_.failure);
}

void BPlusHost::Run(Session& s, bool upload, const std::string& name, const std::string& content) {
  BPlusParams params;
  std::vector<BPlusFault> faults;
  int index = 0;
  {
    auto w = s.world();
    params = w->bplus.params;
    faults = w->bplus.faults;
    // Transfers are numbered from 1, one past those recorded, and faults select by this number.
    index = static_cast<int>(w->bplus.transfers.size()) + 1;
  }
  // The record is stored before the notify, so whoever wakes finds it there.
  auto keep = [&s](const BPlusRecord& r) {
    s.world()->bplus.transfers.push_back(r);
    s.host().lifetime().notify();
  };
  Wire& wire = s.wire();
  Phase before = wire.phase();
  wire.setPhase(Phase::Transfer);
  // The prompt text is made before the transfer, since it may have to go out directly behind the
  // last packet.
  BPlusHost h(wire, params, faults, index, s.current().prompt(s));
  try {
    if (upload) h.upload(name);
    else h.download(name, content);
  } catch (const LineClosed&) {
    // finish() did not run here, so the outcome is set on a copy; the record is kept before the
    // exception goes on to the caller.
    BPlusRecord r = h.record();
    r.ok = false;
    r.failure = "the line closed";
    keep(r);
    throw;
  }
  keep(h.record());
  wire.setPhase(before);
  // Skipped when the prompt already went out with the last packet; otherwise the user would see it
  // twice.
  if (!h.promptSent()) s.prompt();
}

void BPlusHost::Download(Session& s, const std::string& name, const std::string& content) {
  Run(s, false, name, content);
}

void BPlusHost::Upload(Session& s, const std::string& name) { Run(s, true, name, {}); }

}  // namespace nifsim
