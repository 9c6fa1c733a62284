/*
 * Wraps POSIX descriptors in File and builds a crash-safe replace, AtomicFile, on top of it.
 * Opens, reads, writes and moves first consult one mutex-guarded fault state, which FileFaults
 * fills in, so injected failures take the same error paths as real ones. Open and the path
 * operations report failure through their result, while I/O on an open file throws FileError.
 * AtomicFile must go through Open, writes to file() and Commit in that order; any other ending
 * removes the temporary file.
 */
#include "platform/File.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace qv {
namespace {

// Predicates stored here run while the mutex is held, so they must not call back into file
// operations that check faults, or they would deadlock. The point hook is the exception: it runs
// without the lock.
struct FaultState {
  std::mutex mutex;
  int failNthWrite = 0;  // 0 = off
  int failNthRead = 0;   // 0 = off
  bool byteLimitOn = false;
  uint64_t bytesLeft = 0;
  std::function<bool(const std::string&)> failOpen;
  std::function<void(const char*)> pointHook;
  std::function<bool(const std::string&, const std::string&)> failMove;
  std::function<bool(const std::string&)> pretendExisting;
};

// These flags mirror whether the matching function is set, so the usual case of no hook costs no
// mutex.
std::atomic<bool> g_pointHookSet{false};
std::atomic<bool> g_pretendSet{false};

FaultState& Faults() {
  static FaultState s;
  return s;
}

bool PretendsToExist(const std::string& path) {
  if (!g_pretendSet.load(std::memory_order_relaxed)) return false;
  FaultState& f = Faults();
  std::lock_guard lock(f.mutex);
  return f.pretendExisting && f.pretendExisting(path);
}

// Returns the number of bytes of this write that may pass; sets *fail when the
// write must fail after them.
size_t CheckWriteFault(size_t count, bool* fail) {
  FaultState& f = Faults();
  std::lock_guard lock(f.mutex);
  *fail = false;
  // Counts down to the failing write and then rests at 0, which means off. Set to 2, the first
  // write passes and only the second fails.
  if (f.failNthWrite > 0 && --f.failNthWrite == 0) {
    *fail = true;
    return 0;
  }
  if (f.byteLimitOn) {
    // With 10 bytes left, a write of 6 passes and leaves 4; a following write of 8 passes 4 bytes
    // and then fails. After that every non-empty write fails at once, until the budget is set
    // again or reset.
    if (count > f.bytesLeft) {
      *fail = true;
      size_t pass = static_cast<size_t>(f.bytesLeft);
      f.bytesLeft = 0;
      return pass;
    }
    f.bytesLeft -= count;
  }
  return count;
}

bool ReadFaulted() {
  FaultState& f = Faults();
  std::lock_guard lock(f.mutex);
  return f.failNthRead > 0 && --f.failNthRead == 0;
}

bool MoveFaulted(const std::string& from, const std::string& to) {
  FaultState& f = Faults();
  std::lock_guard lock(f.mutex);
  if (f.failMove && f.failMove(from, to)) {
    // Callers build their error from errno, as after a failed rename, so the injected failure has
    // to set it too.
    errno = EIO;
    return true;
  }
  return false;
}

bool OpenFaulted(const std::string& path) {
  FaultState& f = Faults();
  std::lock_guard lock(f.mutex);
  return f.failOpen && f.failOpen(path);
}

// Takes the writer's flock on a file just made at path and checks that path
// still names it: a sweep removes a file only while holding the same lock.
bool HoldAsLiveWriter(int fd, const char* path) {
  // Blocks while a sweep holds the lock. Once it is granted, the file may already be gone, hence
  // the check below. On false the descriptor stays open and the caller closes it.
  while (flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::unlink(path);  // no lock can mark it: it is not written at all
    return false;
  }
  struct stat held {
  }, named{};
  // A link count of 0 means the file was removed. Matching device and inode prove the name was not
  // reused for another file, and lstat keeps a symbolic link at that name from passing as the file
  // itself.
  return fstat(fd, &held) == 0 && held.st_nlink > 0 && lstat(path, &named) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino;
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can always be opened as
// a folder.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

FileError::FileError(FileCause cause, int err, const std::string& path)
    : std::runtime_error(path + ": " + (err ? std::strerror(err) : "file error")),
      cause_(cause),
      errno_(err),
      path_(path) {}

FileCause CauseFromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return FileCause::fileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return FileCause::accessDenied;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two values differ, since equal case labels would not compile.
    case EWOULDBLOCK:
#endif
    case EBUSY: return FileCause::sharingViolation;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return FileCause::diskFull;
    default: return FileCause::generic;
  }
}

// The source gives up its descriptor, so exactly one object closes it.
File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Abort();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

File::~File() { Abort(); }

// A file already open in this object is closed first, even if the new open then fails. path_
// changes only on success.
bool File::Open(const std::string& path, unsigned flags, FileError* error) {
  Abort();
  auto fail = [&](FileCause cause, int err) {
    if (error) *error = FileError(cause, err, path);
    return false;
  };
  // An embedded NUL would cut the path short at c_str() and open a different file than the one
  // named.
  if (path.empty() || path.find('\0') != std::string::npos) return fail(FileCause::fileNotFound, ENOENT);
  if (OpenFaulted(path)) return fail(FileCause::accessDenied, EACCES);

  unsigned access = flags & 0x3;
  int oflags = O_CLOEXEC;
  oflags |= access == modeWrite ? O_WRONLY : access == modeReadWrite ? O_RDWR : O_RDONLY;
  if (flags & modeCreate) {
    oflags |= O_CREAT;
    if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
  }
  if (flags & modeCreateNew) oflags |= O_CREAT | O_EXCL;
  if (flags & modeNoFollow) oflags |= O_NOFOLLOW;
  // Truncation is done after the lock is held, so a conflicting open never
  // destroys another holder's file.
  bool truncate = (oflags & O_TRUNC) != 0;
  oflags &= ~O_TRUNC;
  int fd = ::open(path.c_str(), oflags, 0600);
  if (fd < 0) return fail(CauseFromErrno(errno), errno);
  struct stat st {};
  // open() accepts a directory for reading, so directories are turned away here explicitly.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(FileCause::accessDenied, EISDIR);
  }

  unsigned share = flags & 0x70;
  // -1 stands for no lock; 0 would not do, because F_RDLCK is 0 on Linux.
  short lockType = -1;
  if (share == shareExclusive) lockType = F_WRLCK;
  else if (share == shareDenyWrite) lockType = access == modeRead ? F_RDLCK : F_WRLCK;
  if (lockType != -1) {
    // A write lock needs write access; a reader asking to deny everything gets
    // a read lock, which still keeps every writer out.
    if (lockType == F_WRLCK && access == modeRead) lockType = F_RDLCK;
    // Zero initialisation matters: open-file-description locks require l_pid to be 0. Start 0 with
    // length 0 covers the whole file, including bytes appended later.
    struct flock fl {};
    fl.l_type = lockType;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    // Does not wait: a conflicting lock fails at once. The lock belongs to this open file
    // description, so closing another descriptor of the same file elsewhere in the process does
    // not drop it, as it would with classic record locks.
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
      int err = errno;
      ::close(fd);
      // EACCES from a lock call means a conflict, whereas CauseFromErrno would report it as
      // accessDenied. The errno value is saved first because close() may change it.
      return fail(err == EAGAIN || err == EACCES ? FileCause::sharingViolation : CauseFromErrno(err), err);
    }
  }
  if (truncate && ftruncate(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    return fail(CauseFromErrno(err), err);
  }
  fd_ = fd;
  path_ = path;
  return true;
}

size_t File::Read(void* buffer, size_t count) {
  if (fd_ < 0) throw FileError(FileCause::generic, EBADF, path_);
  if (ReadFaulted()) throw FileError(FileCause::generic, EIO, path_);
  char* p = static_cast<char*>(buffer);
  size_t done = 0;
  // Loops over short reads, so a result below count means the end of the file was reached.
  while (done < count) {
    ssize_t n = ::read(fd_, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(CauseFromErrno(errno), errno, path_);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t File::ReadAt(void* buffer, size_t count, uint64_t offset) {
  if (fd_ < 0) throw FileError(FileCause::generic, EBADF, path_);
  if (ReadFaulted()) throw FileError(FileCause::generic, EIO, path_);
  char* p = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    // pread leaves the file position alone, so calls can be mixed with Read. Both draw on the same
    // injected read counter.
    ssize_t n = ::pread(fd_, p + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(CauseFromErrno(errno), errno, path_);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void File::Write(const void* buffer, size_t count) {
  if (fd_ < 0) throw FileError(FileCause::generic, EBADF, path_);
  bool fault = false;
  // An injected failure may let part of the data through first. Those bytes really reach the file
  // before the throw below, as on a disk that fills up midway.
  size_t pass = CheckWriteFault(count, &fault);
  const char* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < pass) {
    ssize_t n = ::write(fd_, p + done, pass - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(CauseFromErrno(errno), errno, path_);
    }
    done += static_cast<size_t>(n);
  }
  if (fault) throw FileError(FileCause::diskFull, ENOSPC, path_);
}

uint64_t File::Seek(int64_t offset, Whence whence) {
  if (fd_ < 0) throw FileError(FileCause::generic, EBADF, path_);
  int w = whence == Whence::begin ? SEEK_SET : whence == Whence::current ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), w);
  if (r < 0) throw FileError(CauseFromErrno(errno), errno, path_);
  return static_cast<uint64_t>(r);
}

uint64_t File::GetPosition() const {
  if (fd_ < 0) throw FileError(FileCause::generic, EBADF, path_);
  off_t r = ::lseek(fd_, 0, SEEK_CUR);
  if (r < 0) throw FileError(CauseFromErrno(errno), errno, path_);
  return static_cast<uint64_t>(r);
}

uint64_t File::GetLength() const {
  if (fd_ < 0) throw FileError(FileCause::generic, EBADF, path_);
  struct stat st {};
  if (fstat(fd_, &st) != 0) throw FileError(CauseFromErrno(errno), errno, path_);
  return static_cast<uint64_t>(st.st_size);
}

void File::SetLength(uint64_t length) {
  if (fd_ < 0) throw FileError(FileCause::generic, EBADF, path_);
  if (ftruncate(fd_, static_cast<off_t>(length)) != 0) throw FileError(CauseFromErrno(errno), errno, path_);
}

void File::Flush() {
  if (fd_ < 0) throw FileError(FileCause::generic, EBADF, path_);
  // EINVAL is tolerated because fsync gives it for descriptors that cannot be synced, such as
  // pipes.
  if (fsync(fd_) != 0 && errno != EINVAL) throw FileError(CauseFromErrno(errno), errno, path_);
}

void File::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  // Cleared before close() so that a failure still leaves the object closed, and the destructor
  // cannot close a number that has since been reused.
  fd_ = -1;
  // On Linux the descriptor is released even when close() reports EINTR, so that is no failure and
  // must not be retried.
  if (::close(fd) != 0 && errno != EINTR) throw FileError(CauseFromErrno(errno), errno, path_);
}

void File::Abort() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool File::Exists(const std::string& path) {
  if (PretendsToExist(path)) return true;
  struct stat st {};
  // stat follows symbolic links, so a link whose target is missing counts as not existing.
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool File::IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool File::Remove(const std::string& path) { return !path.empty() && ::unlink(path.c_str()) == 0; }

bool File::Rename(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || MoveFaulted(from, to)) return false;
  // The kernel checks the target and moves in one step, leaving no gap in which another process
  // could create the target and lose it.
  return syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool File::Replace(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || MoveFaulted(from, to)) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool File::Link(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || MoveFaulted(from, to)) return false;
  return ::link(from.c_str(), to.c_str()) == 0;
}

// Best effort: failures are not reported. An empty name means the current folder.
void File::SyncFolder(const std::string& folder) {
  int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
}

bool File::CreateFolder(const std::string& path) {
  if (path.empty()) return false;
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  // EEXIST may also come from a plain file at that path, so only a folder counts as success.
  // Missing parent folders are not created.
  return errno == EEXIST && IsDirectory(path);
}

AtomicFile::~AtomicFile() { Abort(); }

bool AtomicFile::Open(const std::string& target, FileError* error) {
  Abort();
  target_ = target;
  // "/a/b.txt" gives "/a/.b.txt.XXXXXX". Staying in the target's folder keeps both names on one
  // file system, which rename needs to be atomic.
  std::string tmpl = FolderOf(target) + "/." + target.substr(target.rfind('/') + 1) + ".XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (OpenFaulted(target)) {
    if (error) *error = FileError(FileCause::accessDenied, EACCES, target);
    return false;
  }
  // The file is locked as a live writer's before anything is written. A
  // sweep of leftovers may have taken it in the moment between its creation
  // and the lock; then another name is tried.
  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts && liveFd_ < 0; ++attempt) {
    // mkostemp overwrites the X's, so each attempt starts from a fresh template.
    std::copy(tmpl.begin(), tmpl.end(), buf.begin());
    int fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) {
      if (error) *error = FileError(CauseFromErrno(errno), errno, target);
      return false;
    }
    // On failure only the descriptor is closed here; the name may by now belong to someone else
    // and is not unlinked.
    if (HoldAsLiveWriter(fd, buf.data())) liveFd_ = fd;
    else ::close(fd);
  }
  if (liveFd_ < 0) {
    if (error) *error = FileError(FileCause::sharingViolation, EAGAIN, target);
    return false;
  }
  temp_ = buf.data();
  // Reopened through File so the write faults apply. The flock keeps others
  // out; a share lock beside it could clash with it where flock is emulated
  // by record locks (NFS).
  if (!file_.Open(temp_, File::modeReadWrite | File::shareDenyNone, error)) {
    Abort();
    return false;
  }
  return true;
}

void AtomicFile::Commit() {
  if (temp_.empty()) throw FileError(FileCause::generic, EBADF, target_);
  try {
    // Data must be on disk before the rename, or a crash could leave the target name pointing at
    // incomplete contents. Closing first also brings out late write errors while the old target is
    // still in place.
    file_.Flush();
    file_.Close();
  } catch (...) {
    Abort();
    throw;
  }
  FilePoint("atomic.written");
  if (MoveFaulted(temp_, target_) || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    // Saved because Abort closes and unlinks, which may change errno.
    int err = errno;
    Abort();
    throw FileError(CauseFromErrno(err), err, target_);
  }
  // From here the file is the target. Clearing the name keeps a later Abort from unlinking
  // anything, and the flock is no longer needed.
  temp_.clear();
  ReleaseLiveWriter();
  FilePoint("atomic.renamed");
  // Makes the rename itself durable. A failure is not reported, since the target has already been
  // replaced.
  int dfd = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
}

void AtomicFile::Abort() noexcept {
  file_.Abort();
  // Unlinks while the flock is still held, so a sweep never sees the leftover unlocked.
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  ReleaseLiveWriter();
}

void AtomicFile::ReleaseLiveWriter() noexcept {
  if (liveFd_ >= 0) ::close(liveFd_);
  liveFd_ = -1;
}

void FileFaults::FailNthWrite(int n) {
  std::lock_guard lock(Faults().mutex);
  Faults().failNthWrite = n;
}

void FileFaults::FailNthRead(int n) {
  std::lock_guard lock(Faults().mutex);
  Faults().failNthRead = n;
}

void FileFaults::FailAfterBytes(uint64_t bytes) {
  std::lock_guard lock(Faults().mutex);
  Faults().byteLimitOn = true;
  Faults().bytesLeft = bytes;
}

void FileFaults::FailOpens(std::function<bool(const std::string&)> predicate) {
  std::lock_guard lock(Faults().mutex);
  Faults().failOpen = std::move(predicate);
}

void FileFaults::FailMoves(std::function<bool(const std::string&, const std::string&)> predicate) {
  std::lock_guard lock(Faults().mutex);
  Faults().failMove = std::move(predicate);
}

void FileFaults::PretendExisting(std::function<bool(const std::string&)> predicate) {
  std::lock_guard lock(Faults().mutex);
  // Read before the move below, because a moved-from std::function is left in an unspecified
  // state. AtPoints follows the same order.
  g_pretendSet.store(static_cast<bool>(predicate));
  Faults().pretendExisting = std::move(predicate);
}

void FileFaults::AtPoints(std::function<void(const char*)> hook) {
  std::lock_guard lock(Faults().mutex);
  g_pointHookSet.store(static_cast<bool>(hook));
  Faults().pointHook = std::move(hook);
}

void FilePoint(const char* point) {
  if (!g_pointHookSet.load(std::memory_order_relaxed)) return;
  std::function<void(const char*)> hook;
  {
    std::lock_guard lock(Faults().mutex);
    // Copied so the hook runs outside the mutex and may itself do file work or change the faults.
    hook = Faults().pointHook;
  }
  if (hook) hook(point);
}

void FileFaults::Reset() {
  std::lock_guard lock(Faults().mutex);
  g_pointHookSet.store(false);
  Faults().pointHook = nullptr;
  Faults().failMove = nullptr;
  g_pretendSet.store(false);
  Faults().pretendExisting = nullptr;
  Faults().failNthWrite = 0;
  Faults().failNthRead = 0;
  Faults().byteLimitOn = false;
  Faults().bytesLeft = 0;
  Faults().failOpen = nullptr;
}

}  // namespace qv
