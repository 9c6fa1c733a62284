/*
 * Sorts enclosures by how they are held, estimates their size, saves them, and handles the file
 * paths and names around them. Path lists are kept as one string with a newline between paths.
 */
#include "shell/core/EnclosureFiles.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "store/Attachments.h"
#include "store/DbcsText.h"
#include "store/Item.h"

EnclosureMode EnclosureModeOf(int kind, DWORD flags) {
  if (kind == -19 || kind == -14 || kind == -6) return EnclosureMode::composing;
  if ((kind == -17 && (flags & (CONTENT_BINARY | CONTENT_NAPLPS | CONTENT_JPEG)) != 0) || (kind >= -10 && kind <= -7))
    return EnclosureMode::downloaded;
  if (kind >= -23 && kind <= -21) return EnclosureMode::sentBinary;
  return EnclosureMode::decoded;
}

int EstimateEnclosureKB(std::string_view data, int encoding) {
  const long long crs = std::count(data.begin(), data.end(), '\r');
  const long long k = encoding == ENCLOSURE_UUENCODE ? 3 : 2;
  const long long bytes = static_cast<long long>(data.size()) - crs * k;
  // Base64-like text carries 3 bytes in 4 characters, so this is bytes * 3 / 4 / 1024, rounded
  // down. With 6300 characters, 100 of them CRs, in uuencode: 6300 - 300 = 6000, giving 4.
  return bytes <= 0 ? 0 : static_cast<int>(bytes * 3 / 4096);
}

void SaveEnclosureAs(const CEnclosure& record, std::string* saveFolder) {
  const std::string path = SaveAttachmentAs(record.m_strName, saveFolder);
  // An empty path means there is nowhere to save, so no message is shown.
  if (path.empty()) return;
  if (!SaveAttachment(path, record.m_strData, record.m_nEncoding))
    qv::Ui().MessageBox(qv::LoadString(IDS_ATTACHMENT_BROKEN), MB_ICONEXCLAMATION);
}

std::vector<std::string> SplitFilePaths(std::string_view filePath) {
  std::vector<std::string> paths;
  SplitString(paths, filePath, "\n");
  return paths;
}

std::string JoinFilePaths(const std::vector<std::string>& paths) { return JoinStrings(paths, "\n"); }

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Returns 0 or an errno value; an existing target is left untouched.
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /* RENAME_NOREPLACE */) == 0) return 0;
  // These two mean the kernel or file system lacks the call, so the link below is tried; other
  // errors, such as an existing target, are final.
  if (errno != ENOSYS && errno != EINVAL) return errno;
#endif
  // Without it: a hard link fails on an existing target; then the old name goes.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  if (unlink(from.c_str()) != 0) {
    // Kept because the unlink that takes back the new name may overwrite errno.
    const int error = errno;
    unlink(to.c_str());
    return error;
  }
  return 0;
}
