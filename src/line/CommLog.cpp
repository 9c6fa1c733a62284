/*
 * Appends log bytes to a file through a 64 KB block: Write gathers, Flush empties the block
 * through WriteOut, and Close flushes before closing. A failed write closes the file at once, so
 * whether the file is open also tells whether logging still works.
 */
#include "line/CommLog.h"

#include <cstring>

#include "store/Dates.h"
#include "store/PathNames.h"

namespace {
// FormatFileTime style: yymmdd.
constexpr int kDateStyleYymmdd = 12;
}  // namespace

std::string CCommLog::MakePath(const LineSettings& settings, const FILETIME& now) {
  switch (settings.logMode) {
    case 0: return {};
    // With the prefix "Q", 7 March 1999 gives "Q990307.LOG".
    case 2: return JoinPath(settings.logFolder, settings.logPrefix + FormatFileTime(now, kDateStyleYymmdd) + ".LOG");
    default: return JoinPath(settings.logFolder, settings.logFileName);
  }
}

CCommLog::CCommLog() : block_(std::make_unique<char[]>(kBlockSize)) {}

CCommLog::OpenResult CCommLog::Open(const std::string& path) {
  // Bytes still gathered belong to the former file and must go out before the new one is opened.
  Close();
  path_ = path;
  if (!file_.Open(path,
                  qv::File::modeWrite | qv::File::shareDenyWrite | qv::File::modeCreate | qv::File::modeNoTruncate)) {
    return OpenResult::openFailed;
  }
  try {
    file_.SeekToEnd();
  } catch (const qv::FileError&) {
    file_.Abort();
    return OpenResult::seekFailed;
  }
  return OpenResult::opened;
}

bool CCommLog::WriteOut(const char* data, size_t n) {
  try {
    file_.Write(data, n);
  } catch (const qv::FileError&) {
    file_.Abort();
    used_ = 0;
    return false;
  }
  return true;
}

bool CCommLog::Write(const char* data, int n) {
  if (!file_.IsOpen()) return false;
  if (n <= 0) return true;
  const size_t size = static_cast<size_t>(n);
  // Flushing first keeps the bytes in order: with 60000 gathered, 10000 more would exceed 65536,
  // so the 60000 go out and the 10000 start a new block.
  if (used_ + size > kBlockSize && !Flush()) return false;
  // The block is empty by now, so a piece this large can go straight to the file without
  // overtaking earlier bytes.
  if (size >= kBlockSize) return WriteOut(data, size);
  std::memcpy(block_.get() + used_, data, size);
  used_ += size;
  return true;
}

bool CCommLog::Flush() {
  if (!file_.IsOpen()) return false;
  const size_t n = used_;
  // Reset before the write, so a failed block is dropped and not written again later.
  used_ = 0;
  return n == 0 || WriteOut(block_.get(), n);
}

bool CCommLog::Close() {
  if (!file_.IsOpen()) return true;
  bool ok = Flush();
  // A failed flush has already closed the file.
  if (!file_.IsOpen()) return false;
  try {
    file_.Close();
  } catch (const qv::FileError&) {
    file_.Abort();
    ok = false;
  }
  return ok;
}
