// What the host's side of a B Plus transfer is told and what it leaves for
// the test: the host's "+" parameters and time-outs, the faults it plays per
// packet, and one record per transfer (the values both sides settled on, the
// bytes an upload brought, why a transfer failed). Plain data held in the
// World; BPlusHost carries it out.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nifsim {

struct BPlusParams {
  // The host's "+" packet, field by field. Values go out as given (255 included).
  int windowSend = 2;
  int windowReceive = 2;
  int blockSize = 8;    // in units of 128 bytes; 0 stands for 4
  int checkMethod = 1;  // 0 checksum, anything else CRC
  int quoteLevel = 1;   // the default quoting level byte
  int transport = 0;
  std::array<uint8_t, 8> quoteMask{0x14, 0x00, 0xD4, 0x00, 0x00, 0x00, 0x00, 0x00};  // 0x00-0x1F, 0x80-0x9F
  int downloadResume = 2;  // 0 none; 1 resume or refuse with 'F'; 2 resume or refuse with "Tf"
  int uploadResume = 0;
  int fileInfo = 1;  // "TI" before the data
  // Bytes of the "+" that go out (1 to 18; more are padded with 0). The
  // fields left out count as 0 on both sides, the quote bytes left out
  // follow the quoting level.
  size_t plusLength = 18;

  // ESC 'I' right after the ENQ answer, before the "+": the client's
  // identification, asked up to enqTries times, enqWaitMs each.
  bool askIdentification = false;

  int enqTries = 5;
  long enqWaitMs = 3000;       // for DLE '+' '+' DLE '0' after each ENQ
  long byteTimeoutMs = 30000;  // per byte, and for an acknowledgement
  int errorLimit = 10;
  // The area's prompt goes out in the same write as the last packet of the
  // transfer (a download's "TC", an upload's acknowledgement of "TC").
  bool promptBehindLastPacket = false;
};

enum class BPlusFaultKind {
  // On the host's n-th packet of a transfer, counted when it is first sent
  // (its "+" is 1, "TD"/"TU" 2, "TI" 3 when sent, ...):
  Corrupt,     // one data byte changed, the check left as it was (first sending only)
  WrongDigit,  // sent with the digit after the right one (first sending only)
  Truncate,    // only the first `offset` bytes of the framed packet go out (first sending only;
               // Lose: none, so the host waits for the acknowledgement and resynchronises)
  Duplicate,   // sent twice in a row
  Replace,     // its data is `data` instead (every sending)
  Fail,        // an 'F' packet with `data` (code and text) goes out instead; the transfer ends
  Inject,      // `data` is sent `count` times, `ms` apart, before it (Wait: DLE ';')
  Pause,       // nothing goes out for `ms` before it; then the transfer goes on
  Silence,     // nothing goes out for `ms`; then the transfer is given up and the area's prompt follows
  IgnoreAck,   // the client's acknowledgement naming it is ignored once
  // On the client's n-th packet, counted in order of arrival of new packets
  // (its "+" is 1; a resent one is the same packet):
  DropAck,    // taken, not acknowledged
  Nak,        // answered NAK and thrown away, the first `count` times it comes
  InjectAck,  // `data` sent `count` times, `ms` apart, before the acknowledgement
  FailAck,    // an 'F' packet with `data` instead of the acknowledgement; the transfer ends
};

struct BPlusFault {
  BPlusFaultKind kind = BPlusFaultKind::Corrupt;
  int packet = 1;
  int transfer = 0;  // 0: every transfer; n: only the host's n-th transfer
  int count = 1;
  long ms = 0;
  size_t offset = 0;  // Corrupt: the data byte; Truncate: the bytes that go out
  std::string data;

  static BPlusFault Corrupt(int hostPacket, size_t dataByte = 0);
  static BPlusFault WrongDigit(int hostPacket);
  static BPlusFault Truncate(int hostPacket, size_t keepBytes);
  static BPlusFault Lose(int hostPacket) { return Truncate(hostPacket, 0); }
  static BPlusFault Duplicate(int hostPacket);
  static BPlusFault Replace(int hostPacket, std::string packetData);
  static BPlusFault Fail(int hostPacket, std::string codeAndText);
  static BPlusFault Inject(int hostPacket, std::string bytes, int times = 1, long gapMs = 0);
  static BPlusFault Wait(int hostPacket, int times = 1, long gapMs = 0);
  static BPlusFault Pause(int hostPacket, long ms);
  static BPlusFault Silence(int hostPacket, long ms);
  static BPlusFault IgnoreAck(int hostPacket);
  static BPlusFault DropAck(int clientPacket);
  static BPlusFault Nak(int clientPacket, int times = 1);
  static BPlusFault InjectAck(int clientPacket, std::string bytes, int times = 1, long gapMs = 0);
  static BPlusFault WaitAck(int clientPacket, int times = 1, long gapMs = 0);
  static BPlusFault FailAck(int clientPacket, std::string codeAndText);
  BPlusFault& inTransfer(int n) {
    transfer = n;
    return *this;
  }
};

inline BPlusFault MakeBPlusFault(BPlusFaultKind kind, int packet, std::string data = {}, int count = 1, long ms = 0,
                                 size_t offset = 0) {
  BPlusFault f;
  f.kind = kind;
  f.packet = packet;
  f.data = std::move(data);
  f.count = count;
  f.ms = ms;
  f.offset = offset;
  return f;
}

inline BPlusFault BPlusFault::Corrupt(int p, size_t b) {
  return MakeBPlusFault(BPlusFaultKind::Corrupt, p, {}, 1, 0, b);
}
inline BPlusFault BPlusFault::WrongDigit(int p) { return MakeBPlusFault(BPlusFaultKind::WrongDigit, p); }
inline BPlusFault BPlusFault::Truncate(int p, size_t keep) {
  return MakeBPlusFault(BPlusFaultKind::Truncate, p, {}, 1, 0, keep);
}
inline BPlusFault BPlusFault::Duplicate(int p) { return MakeBPlusFault(BPlusFaultKind::Duplicate, p); }
inline BPlusFault BPlusFault::Replace(int p, std::string d) {
  return MakeBPlusFault(BPlusFaultKind::Replace, p, std::move(d));
}
inline BPlusFault BPlusFault::Fail(int p, std::string d) {
  return MakeBPlusFault(BPlusFaultKind::Fail, p, std::move(d));
}
inline BPlusFault BPlusFault::Inject(int p, std::string bytes, int times, long gap) {
  return MakeBPlusFault(BPlusFaultKind::Inject, p, std::move(bytes), times, gap);
}
inline BPlusFault BPlusFault::Wait(int p, int times, long gap) { return Inject(p, "\x10;", times, gap); }
inline BPlusFault BPlusFault::Pause(int p, long ms) { return MakeBPlusFault(BPlusFaultKind::Pause, p, {}, 1, ms); }
inline BPlusFault BPlusFault::Silence(int p, long ms) { return MakeBPlusFault(BPlusFaultKind::Silence, p, {}, 1, ms); }
inline BPlusFault BPlusFault::IgnoreAck(int p) { return MakeBPlusFault(BPlusFaultKind::IgnoreAck, p); }
inline BPlusFault BPlusFault::DropAck(int p) { return MakeBPlusFault(BPlusFaultKind::DropAck, p); }
inline BPlusFault BPlusFault::Nak(int p, int times) { return MakeBPlusFault(BPlusFaultKind::Nak, p, {}, times); }
inline BPlusFault BPlusFault::InjectAck(int p, std::string bytes, int times, long gap) {
  return MakeBPlusFault(BPlusFaultKind::InjectAck, p, std::move(bytes), times, gap);
}
inline BPlusFault BPlusFault::WaitAck(int p, int times, long gap) { return InjectAck(p, "\x10;", times, gap); }
inline BPlusFault BPlusFault::FailAck(int p, std::string d) {
  return MakeBPlusFault(BPlusFaultKind::FailAck, p, std::move(d));
}

// What the host settled on after the "+" exchange.
struct BPlusNegotiated {
  int sendWindow = 0;  // packets the host may have unacknowledged besides the one it sends
  int blockSize = 0;   // largest packet data in bytes ("N" included): units x 128 + 1
  bool crc = false;
  int transport = 0;
  int downloadResume = 0;
  int uploadResume = 0;
  bool fileInfo = false;
  std::array<uint8_t, 8> quoteMask{};  // what the host quotes: both sides' sets
  std::string clientPlus;              // the data of the client's "+" as it came
};

enum class BPlusResume { None, Accepted, RefusedTf, RefusedF };

struct BPlusRecord {
  enum class Direction { Download, Upload };
  Direction direction = Direction::Download;
  std::string name;           // the name the host sent in "TD"/"TU"
  bool ok = false;            // "TC" sent and acknowledged, or taken
  std::string failure;        // why not, in the host's words
  std::string clientFailure;  // the client's 'F' packet after the 'F': its code and text
  bool negotiatedDone = false;
  BPlusNegotiated negotiated;
  std::string content;  // an upload: the bytes that came, in order
  BPlusResume resume = BPlusResume::None;
  std::string resumeRequest;  // the data of the client's "Tr"
  uint64_t resumedAt = 0;     // the offset the data started at
  int hostPackets = 0;        // distinct packets the host sent
  int clientPackets = 0;      // distinct packets the host took
  int resent = 0;             // packets sent again after a resynchronisation
  int errors = 0;
  std::string identification;  // the client's answer to ESC 'I', CR included; empty: none
  int identificationAsks = 0;
};

struct BPlusSettings {
  // "BPLDOW <file>" and "BPLUPL" at every service prompt start a transfer.
  bool testCommands = false;
  std::map<std::string, std::string> files;  // what "BPLDOW <file>" sends, by file
  BPlusParams params;
  std::vector<BPlusFault> faults;
  std::vector<BPlusRecord> transfers;  // added by the host as each transfer ends
};

}  // namespace nifsim
