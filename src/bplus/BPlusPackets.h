// The transfer packets above the B Plus packet layer: reading a transfer
// request ("TD"/"TU") and file information ("TI"), building a resume request
// ("Tr") and a failure packet ("F"), and the texts this side sends and shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Longest file name a transfer request may carry.
constexpr size_t kBPlusMaxNameLength = 63;
// The resume request: size and CRC of the file held so far, each followed by a blank.
constexpr char kBPlusResumeRequestFormat[] = "Tr%llu %u ";
// Longest failure text kept from the other side.
constexpr size_t kBPlusMaxFailureText = 78;

// Failure texts (packet texts and status texts).
namespace bplus_text {
constexpr char kTransferCancelled[] = "Transfer cancelled";
constexpr char kAbortAcknowledged[] = "Transfer abort acknowledged";
constexpr char kCannotCreate[] = "Cannot create file ";
constexpr char kCannotAccess[] = "Cannot access file ";
constexpr char kDiskWrite[] = "Disk write error";
constexpr char kDiskRead[] = "Disk read error";
constexpr char kNotImplemented[] = "Not implemented";
constexpr char kUnexpectedPacket[] = "Unexpected packet type";
constexpr char kInvalidDirection[] = "Invalid transfer direction";
constexpr char kInvalidType[] = "Invalid transfer type";
constexpr char kOutOfSequence[] = "Protocol out of sequence";
constexpr char kNotResponding[] = "Remote is not responding";
constexpr char kEmptyFailure[] = "Empty error packet from remote";
constexpr char kCannotResume[] = "Can not resume transfer";
constexpr char kCannotResumePrefix[] = "Can not resume transfer: ";
constexpr char kFailurePrefix[] = "B protocol Failure: ";
}  // namespace bplus_text

struct BPlusTransferRequest {
  enum class Fault { none, direction, type, name };
  char direction = 0;  // 'D' download, 'U' upload
  char type = 0;       // 'A' text, 'B' binary
  std::string name;
  Fault fault = Fault::none;
};

// packet: a packet's data starting with 'T'. An empty name and one longer than
// kBPlusMaxNameLength are faults.
BPlusTransferRequest ParseTransferRequest(std::string_view packet);

// The file size of a "TI" packet: byte 2 is skipped, then a field ended by NUL,
// then the size in decimal, ended by the packet's end, a blank or NUL. 0 when
// it is unknown: no NUL, a negative, non-decimal or over 32-bit size.
uint32_t ParseFileInformation(std::string_view packet);

std::string BuildResumeRequest(uint64_t size, uint16_t crc);
// 'F', the code and the text.
std::string BuildFailure(char code, std::string_view text);
// The text of a failure packet from the other side, cut to kBPlusMaxFailureText.
std::string FailureText(std::string_view packet);
// text cut to at most max bytes without splitting a double-byte character.
std::string CutText(std::string_view text, size_t max);
