// The communication log: the filtered received text appended to one file or
// to one file per day in the log folder. The file is held open with
// share-deny-write from connect to line loss. Reporting failures is the
// caller's part; this class only says what went wrong.
#pragma once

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
  // Writes the bytes as they are; false when that failed (the file is then closed).
  bool Write(const char* data, int n);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& GetPath() const { return path_; }

 private:
  qv::File file_;
  std::string path_;
};
