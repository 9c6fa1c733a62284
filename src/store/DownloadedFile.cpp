/*
 * Moves or removes the file a download was saved to and tells the user in a message box why it
 * could not. Renaming first looks at which of the two paths exist and picks a move, a question to
 * the user or a message; the move then refuses a taken target again, because one can appear after
 * that look. Existence and type are read from the path itself, so a symbolic link counts as a file
 * of its own, whatever it points to.
 */
#include "store/DownloadedFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "store/NifDoc.h"
#include "store/ReserveTexts.h"

namespace {

void Stop(UINT id, const std::string& path) {
  qv::Ui().MessageBox(CNifDoc::FormatString(id, path), MB_OK | MB_ICONSTOP);
}

// rename(2) without replacing what stands at the target.
bool MoveNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // ENOSYS and EINVAL mean that the kernel or file system lacks the flag; only these go on to the
  // plain rename, while EEXIST and the rest end the move.
  if (errno != ENOSYS && errno != EINVAL) return false;
#endif
  if (DownloadedFileExists(to)) return false;
  std::error_code error;
  std::filesystem::rename(from, to, error);
  return !error;
}

}  // namespace

bool DownloadedFileExists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

BOOL RenameDownloadedFile(const std::string& oldPath, const std::string& newPath) {
  if (newPath.empty()) {
    Stop(IDS_RENAME_FAILED, newPath);
    return FALSE;
  }
  if (newPath == oldPath) return TRUE;
  if (DownloadedFileExists(oldPath)) {
    if (DownloadedFileExists(newPath)) {
      Stop(IDS_FILE_EXISTS, newPath);
      return FALSE;
    }
    if (!MoveNoReplace(oldPath, newPath)) {
      Stop(IDS_RENAME_FAILED, newPath);
      return FALSE;
    }
    return TRUE;
  }
  if (DownloadedFileExists(newPath)) {
    const int answer =
        qv::Ui().MessageBox(CNifDoc::FormatString(IDS_ADOPT_DOWNLOADED_FILE, newPath), MB_YESNO | MB_ICONEXCLAMATION);
    return answer == IDYES ? TRUE : FALSE;
  }
  Stop(IDS_FILE_NOT_FOUND, oldPath);
  return FALSE;
}

BOOL DeleteDownloadedFile(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  int reason = 0;
  if (error) {
    reason = error.value();
  } else if (status.type() != std::filesystem::file_type::regular &&
             status.type() != std::filesystem::file_type::symlink) {
    // No system call has failed here, so a fitting errno value is chosen: EISDIR for a folder,
    // EPERM for a device, socket or pipe.
    reason = status.type() == std::filesystem::file_type::directory ? EISDIR : EPERM;
  } else if (::unlink(path.c_str()) != 0) {
    reason = errno;
  }
  if (reason == 0) return TRUE;
  std::string text = CNifDoc::FormatString(IDS_DELETE_FAILED, path);
  const size_t at = text.find("%2");
  if (at != std::string::npos) text.replace(at, 2, std::strerror(reason));
  qv::Ui().MessageBox(text, MB_OK | MB_ICONSTOP);
  return FALSE;
}
