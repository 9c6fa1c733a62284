#include "line/CommLog.h"

#include "store/Dates.h"
#include "store/PathNames.h"

namespace {
// FormatFileTime style: yymmdd.
constexpr int kDateStyleYymmdd = 12;
}  // namespace

std::string CCommLog::MakePath(const LineSettings& settings, const FILETIME& now) {
  switch (settings.logMode) {
    case 0:
      return {};
    case 2:
      return JoinPath(settings.logFolder,
                      settings.logPrefix + FormatFileTime(now, kDateStyleYymmdd) + ".LOG");
    default:
      return JoinPath(settings.logFolder, settings.logFileName);
  }
}

CCommLog::OpenResult CCommLog::Open(const std::string& path) {
  Close();
  path_ = path;
  if (!file_.Open(path, qv::File::modeWrite | qv::File::shareDenyWrite | qv::File::modeCreate |
                            qv::File::modeNoTruncate)) {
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

bool CCommLog::Write(const char* data, int n) {
  if (!file_.IsOpen()) return false;
  if (n <= 0) return true;
  try {
    file_.Write(data, static_cast<size_t>(n));
  } catch (const qv::FileError&) {
    file_.Abort();
    return false;
  }
  return true;
}

void CCommLog::Close() {
  if (!file_.IsOpen()) return;
  try {
    file_.Close();
  } catch (const qv::FileError&) {
    file_.Abort();
  }
}
