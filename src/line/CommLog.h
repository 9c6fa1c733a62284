// The communication log: the filtered received text appended to one file or
// to one file per day in the log folder. The file is held open with
// share-deny-write from connect to line loss. Writes are gathered into large
// blocks (a file system takes one large write far faster than many small
// ones); the caller flushes them every second and at the end. Reporting
// failures is the caller's part; this class only says what went wrong.
#pragma once

#include <memory>
#include <string>

#include "line/LineDocument.h"
#include "platform/File.h"
#include "platform/Win32Types.h"

class CCommLog {
 public:
  enum class OpenResult { opened, openFailed, seekFailed };

  // Mode 1: the file name in the log folder; mode 2: prefix + yymmdd of
  // `now` + ".LOG" in the log folder; "" for mode 0.
  static std::string MakePath(const LineSettings& settings, const FILETIME& now);

  // Opens for writing (created when missing) at its end.
  OpenResult Open(const std::string& path);
  static constexpr size_t kBlockSize = 64 * 1024;

  CCommLog();
  CCommLog(const CCommLog&) = delete;
  CCommLog& operator=(const CCommLog&) = delete;

  // Takes the bytes as they are; false when writing failed (the file is then
  // closed and the bytes not yet written are dropped).
  bool Write(const char* data, int n);
  // Writes what was gathered; false as Write.
  bool Flush();
  // Flushes and closes; false when the last bytes could not be written.
  bool Close();
  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& GetPath() const { return path_; }

 private:
  bool WriteOut(const char* data, size_t n);

  qv::File file_;
  std::string path_;
  std::unique_ptr<char[]> block_;
  size_t used_ = 0;
};
