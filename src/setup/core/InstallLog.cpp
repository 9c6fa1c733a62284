/*
 * Keeps the log of what a run wrote and does the disk writes behind it. MakeFolders logs the
 * folders it makes, while WriteFileAtomically logs nothing, so its caller adds the file after
 * success. Both return errno values instead of throwing or asking.
 */
#include "setup/core/InstallLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace qv::setup {

InstallLog g_installLog;

// Keeps one entry per path: writing a file again replaces its checksum and version.
void InstallLog::AddFile(const std::string& path, const std::string& sha256, const std::string& version) {
  for (auto& f : files)
    if (f.path == path) {
      f.sha256 = sha256;
      f.version = version;
      return;
    }
  files.push_back({path, sha256, version});
}

void InstallLog::AddFolder(const std::string& path) { folders.push_back(path); }

void InstallLog::Clear() {
  files.clear();
  folders.clear();
}

int MakeFolders(const std::string& base, const std::string& folder, InstallLog* log) {
  std::string b = base;
  while (b.size() > 1 && b.back() == '/') b.pop_back();
  if (folder.compare(0, b.size(), b) != 0) return EINVAL;
  size_t pos = b.size();
  while (pos < folder.size()) {
    // From base "/home/u", the folder "/home/u/a/b/" yields "/home/u/a" and "/home/u/a/b"; the
    // last round sees the trailing slash and is skipped.
    size_t slash = folder.find('/', pos + 1);
    std::string level = folder.substr(0, slash);
    pos = slash == std::string::npos ? folder.size() : slash;
    if (level.size() <= b.size() || level.back() == '/') continue;
    if (::mkdir(level.c_str(), 0755) == 0) {
      if (log) log->AddFolder(level);
      continue;
    }
    int err = errno;
    struct stat st;
    // A directory already there, or a link to one, is fine but not logged, so setup never claims a
    // folder it did not make.
    if (err == EEXIST && ::stat(level.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return err == EEXIST ? ENOTDIR : err;
  }
  return 0;
}

std::string TemporaryNameFor(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // "/opt/q/a.txt" becomes something like "/opt/q/.a.txt.setup-1234-0". Staying in the same folder
  // lets rename replace the target in one step.
  return dir + "." + base + ".setup-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

void SyncFolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

int WriteFileAtomically(const std::string& target, const std::string& bytes, unsigned mode) {
  std::string temp = TemporaryNameFor(target);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return errno;
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    return err;
  };
  // The umask may have cut the mode given to open, so it is set again exactly.
  if (::fchmod(fd, mode) != 0) return fail(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    // write may take fewer bytes than asked; the loop goes on from there.
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the target name on
  // incomplete contents.
  if (::fsync(fd) != 0) return fail(errno);
  // Does not go through fail, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return err;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return err;
  }
  SyncFolderOf(target);
  return 0;
}

}  // namespace qv::setup
