// The rows of the attachment pages (paths of an item being composed, the
// encoded attachments of a read message) and the checks of the file and
// advanced pages. Sizes are 64-bit and never below 0; no window here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Win32Types.h"

struct CEnclosure;

// The text lines a file of size bytes takes once uuencoded (45 bytes a line
// and four lines of frame), and its size as "%dKB".
int64_t EncodedLineCount(int64_t size);
std::string SizeText(int64_t size);

// The decoded size in KB of an attachment of length encoded characters with
// crCount line ends: coding 1 (uuencode) k = 3, coding 2 (Base 64) k = 2.
int64_t DecodedKilobytes(int64_t length, int64_t crCount, int coding);
int64_t DecodedLineCount(int64_t crCount);

struct AttachmentRow {
  std::string name;   // CP932
  std::string size;   // "%dKB"
  std::string lines;  // "%d"
};

// A composed item's attachment, its size read from disk: a file that cannot
// be found (or is not a regular file) shows 0KB and 0 lines.
AttachmentRow PathRow(const std::string& path);
// An attachment of the shown message.
AttachmentRow EnclosureRow(const CEnclosure& record);

// The paths of m_strFilePath ("\n" after each); empty parts are left out.
std::vector<std::string> SplitAttachmentPaths(std::string_view filePath);
// The paths again, each followed by "\n".
std::string JoinAttachmentPaths(const std::vector<std::string>& paths);

// Removing row r of paths: the new m_strFilePath and the row selected
// afterwards (r, or r - 1 when r was the last; -1 when none is left).
struct RemovedAttachment {
  std::string filePath;
  int selection = -1;
};
RemovedAttachment RemoveAttachment(const std::vector<std::string>& paths, int row);

// Whether offset and size name a range inside a body file of fileSize bytes.
bool BodyRangeFits(int64_t offset, int64_t size, int64_t fileSize);
// The size of a file in bytes; 0 when it cannot be read.
int64_t FileSizeOf(const std::string& path);
