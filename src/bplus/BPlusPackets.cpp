/*
 * Parses and builds the text of transfer packets, working on packet data without the framing that
 * the link layer adds. Short or malformed input produces a fault, 0 or an empty text instead of an
 * error.
 */
#include "bplus/BPlusPackets.h"

#include <cstdio>

#include "platform/Cp932.h"

// Missing bytes become 0 and so end up as a direction or type fault; the first fault found is the
// one reported. "TDBA.TXT" gives 'D', 'B' and "A.TXT".
BPlusTransferRequest ParseTransferRequest(std::string_view packet) {
  BPlusTransferRequest r;
  r.direction = packet.size() > 1 ? packet[1] : 0;
  r.type = packet.size() > 2 ? packet[2] : 0;
  if (packet.size() > 3) r.name.assign(packet.substr(3));
  if (r.direction != 'D' && r.direction != 'U') r.fault = BPlusTransferRequest::Fault::direction;
  else if (r.type != 'A' && r.type != 'B') r.fault = BPlusTransferRequest::Fault::type;
  else if (r.name.empty() || r.name.size() > kBPlusMaxNameLength) r.fault = BPlusTransferRequest::Fault::name;
  return r;
}

uint32_t ParseFileInformation(std::string_view packet) {
  if (packet.size() < 3) return 0;
  size_t nul = packet.find('\0', 3);
  if (nul == std::string_view::npos) return 0;
  size_t i = nul + 1;
  if (i < packet.size() && packet[i] == '-') return 0;
  uint64_t size = 0;
  size_t digits = 0;
  for (; i < packet.size() && packet[i] >= '0' && packet[i] <= '9'; ++i, ++digits) {
    size = size * 10 + static_cast<uint64_t>(packet[i] - '0');
    // Testing after each digit keeps size from overflowing 64 bits: 4294967295 passes, 4294967296
    // gives 0.
    if (size > UINT32_MAX) return 0;
  }
  if (digits == 0) return 0;
  if (i < packet.size() && packet[i] != ' ' && packet[i] != '\0') return 0;
  return static_cast<uint32_t>(size);
}

// Size 1000 and CRC 513 give "Tr1000 513 ". The longest result has 29 characters, so text holds
// it.
std::string BuildResumeRequest(uint64_t size, uint16_t crc) {
  char text[48];
  int n = std::snprintf(text, sizeof text, kBPlusResumeRequestFormat, static_cast<unsigned long long>(size),
                        static_cast<unsigned>(crc));
  return std::string(text, static_cast<size_t>(n));
}

std::string BuildFailure(char code, std::string_view text) {
  std::string p = "F";
  p += code;
  p += text;
  return p;
}

std::string FailureText(std::string_view packet) {
  return packet.size() > 2 ? CutText(packet.substr(2), kBPlusMaxFailureText) : std::string();
}

std::string CutText(std::string_view text, size_t max) {
  if (text.size() <= max) return std::string(text);
  size_t end = 0;
  while (end < max) {
    size_t step = qv::IsDBCSLeadByte(text[end]) ? 2 : 1;
    // With max 78 and a lead byte at index 77, the cut falls at 77 and drops the whole pair.
    if (end + step > max) break;
    end += step;
  }
  return std::string(text.substr(0, end));
}
