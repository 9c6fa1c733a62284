/*
 * Installs a single payload file and settles any problem with the user. CopyOneFile runs Attempt,
 * which makes the folders and checks what is already at the target, and CopyBytes then verifies
 * and writes the content. Each step returns an Outcome, which AskAbout turns into a question.
 * Retry leads to a normal attempt and then to a forced one that overrides the target checks. Both
 * folder arguments need a trailing "/", as names are simply appended.
 */
#include "setup/core/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "setup/core/InstallLog.h"
#include "setup/core/SetupStrings.h"
#include "setup/core/Sha256.h"

namespace qv::setup {
namespace {

struct Outcome {
  int message = 0;     // 0: copied
  std::string detail;  // the reason, for 513
};

Outcome FromErrno(int err) {
  if (err == EACCES || err == EROFS) return {IDS_COPY_WRITE_PROTECTED, {}};
  if (err == EPERM) return {IDS_COPY_ACCESS_DENIED, {}};
  return {IDS_COPY_UNKNOWN, std::strerror(err)};
}

Outcome CopyBytes(const PayloadFile& file, const std::string& from, const std::string& target) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return {IDS_COPY_UNKNOWN, std::strerror(errno)};
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close() may change errno.
      int err = errno;
      ::close(in);
      return {IDS_COPY_UNKNOWN, std::strerror(err)};
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(in);
  // The check covers the bytes in memory, and those same bytes are written, so a source file
  // changing in between does no harm to the result.
  if (Sha256Hex(bytes) != file.sha256) return {IDS_COPY_UNKNOWN, "ﾁｪｯｸｻﾑが一覧と一致しません"};
  if (int err = WriteFileAtomically(target, bytes, file.mode)) return FromErrno(err);
  // Reached only after a successful write, so a failed file does not enter the log.
  g_installLog.AddFile(target, file.sha256, file.version);
  return {};
}

Outcome Attempt(const PayloadFile& file, const std::string& source, const std::string& destination,
                const std::string& installedVersion, bool forced) {
  std::string target = destination + file.name;
  size_t slash = target.rfind('/');
  // The name may contain subfolders: for "lib/x" the folder "lib" below the destination is made
  // first.
  if (int err = MakeFolders(destination, target.substr(0, slash), &g_installLog)) return FromErrno(err);
  struct stat st;
  // lstat does not follow links, so a symbolic link at the target counts as another kind of file,
  // even if it points to a regular one.
  if (::lstat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !forced) return {IDS_COPY_OTHER_KIND, {}};
    // Needs a recorded version to compare. Equal or older versions are overwritten without asking,
    // and so is a file the record does not know.
    if (S_ISREG(st.st_mode) && !forced && !installedVersion.empty() &&
        CompareVersions(installedVersion, file.version) > 0)
      return {IDS_COPY_NEWER_EXISTS, {}};
  }
  return CopyBytes(file, source + file.name, target);
}

Answer AskAbout(const Outcome& o, const PayloadFile& file, const std::string& destination) {
  std::string argument = file.name;
  if (o.message == IDS_COPY_UNKNOWN) argument += " - " + o.detail + " (" + destination + ")";
  Answer preselected = o.message == IDS_COPY_OTHER_KIND ? Answer::retry : Answer::ignore;
  return AskFormatted(o.message, argument, Buttons::abortRetryIgnore, BoxIcon::stop, preselected);
}

}  // namespace

bool CopyOneFile(const PayloadFile& file, const std::string& source, const std::string& destination,
                 const std::string& installedVersion) {
  Outcome o = Attempt(file, source, destination, installedVersion, false);
  if (o.message == 0) return true;
  switch (AskAbout(o, file, destination)) {
    case Answer::abort: return false;
    case Answer::retry: break;
    default: return true;  // Ignore: go on without this file
  }
  // The unforced attempt comes first, in case the user has removed the obstacle. The forced one
  // then replaces a newer version or another kind of file, but a bad checksum still fails.
  if (Attempt(file, source, destination, installedVersion, false).message == 0) return true;
  if (Attempt(file, source, destination, installedVersion, true).message == 0) return true;
  // Yes goes on without the file, and No ends the setup like Abort.
  return AskFormatted(IDS_CANNOT_COPY_CONTINUE, file.name, Buttons::yesNo, BoxIcon::stop, Answer::yes) == Answer::yes;
}

}  // namespace qv::setup
