/*
 * Works out the name, size and line texts shown for attachments, and the edits to a composed
 * item's path list. PathRow estimates the encoded line count from the file on disk, while
 * EnclosureRow goes the other way and estimates the decoded size from text already encoded.
 * RemoveAttachment rebuilds the path text through JoinAttachmentPaths, whose output
 * SplitAttachmentPaths can read back.
 */
#include "dialogs/core/AttachmentRows.h"

#include <algorithm>
#include <filesystem>

#include "store/Attachments.h"
#include "store/DbcsText.h"

int64_t EncodedLineCount(int64_t size) {
  const int64_t s = std::max<int64_t>(size, 0);
  // A started line counts as a whole one: 100 bytes give 2 full lines, 1 partial and 4 of frame,
  // so 7.
  return s / 45 + (s % 45 != 0 ? 1 : 0) + 4;
}

std::string SizeText(int64_t size) { return std::to_string(std::max<int64_t>(size, 0) / 1024) + "KB"; }

int64_t DecodedKilobytes(int64_t length, int64_t crCount, int coding) {
  const int64_t k = coding == ENCLOSURE_UUENCODE ? 3 : 2;
  // Each CR stands for k characters that carry no data. Four characters decode to three bytes,
  // hence 3 / 4096 for KB: 6400 characters with 100 CRs in uuencode leave 6100, which gives 4.
  const int64_t data = length - std::max<int64_t>(crCount, 0) * k;
  return data <= 0 ? 0 : data * 3 / 4096;
}

int64_t DecodedLineCount(int64_t crCount) { return std::max<int64_t>(crCount, 0) + 2; }

AttachmentRow PathRow(const std::string& path) {
  AttachmentRow row;
  row.name = path;
  std::error_code error;
  const bool regular = std::filesystem::is_regular_file(path, error);
  const auto size = regular ? std::filesystem::file_size(path, error) : 0;
  // The second test of error catches a file that vanishes between the two calls; both use the
  // overloads that do not throw.
  if (!regular || error) {
    row.size = "0KB";
    row.lines = "0";
    return row;
  }
  row.size = SizeText(static_cast<int64_t>(size));
  row.lines = std::to_string(EncodedLineCount(static_cast<int64_t>(size)));
  return row;
}

AttachmentRow EnclosureRow(const CEnclosure& record) {
  AttachmentRow row;
  row.name = record.m_strName;
  const auto length = static_cast<int64_t>(record.m_strData.size());
  const auto crs = static_cast<int64_t>(std::count(record.m_strData.begin(), record.m_strData.end(), '\r'));
  row.size = std::to_string(DecodedKilobytes(length, crs, record.m_nEncoding)) + "KB";
  row.lines = std::to_string(DecodedLineCount(crs));
  return row;
}

std::vector<std::string> SplitAttachmentPaths(std::string_view filePath) {
  std::vector<std::string> parts;
  SplitString(parts, filePath, "\n");
  std::erase_if(parts, [](const std::string& part) { return part.empty(); });
  return parts;
}

std::string JoinAttachmentPaths(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += path + "\n";
  return text;
}

RemovedAttachment RemoveAttachment(const std::vector<std::string>& paths, int row) {
  RemovedAttachment out;
  std::vector<std::string> rest = paths;
  if (row >= 0 && row < static_cast<int>(rest.size())) rest.erase(rest.begin() + row);
  out.filePath = JoinAttachmentPaths(rest);
  const int count = static_cast<int>(rest.size());
  // Removing row 2 of 3 selects row 1. A row outside the list removes nothing.
  out.selection = count == 0 ? -1 : std::min(row, count - 1);
  return out;
}

bool BodyRangeFits(int64_t offset, int64_t size, int64_t fileSize) {
  // Comparing with fileSize - offset avoids offset + size, which could overflow; the earlier tests
  // keep the difference from going negative.
  return offset >= 0 && size >= 0 && offset <= fileSize && size <= fileSize - offset;
}

int64_t FileSizeOf(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<int64_t>(size);
}
