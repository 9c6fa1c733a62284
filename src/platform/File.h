// A small file layer in the manner of the framework's CFile: open modes, share
// modes emulated with open-file-description locks, exceptions that carry a
// cause, an atomic replace, and a fault hook for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace qv {

enum class FileCause {
  none,
  generic,
  fileNotFound,
  accessDenied,
  sharingViolation,
  diskFull,
  endOfFile,
};

class FileError : public std::runtime_error {
 public:
  FileError(FileCause cause, int err, const std::string& path);
  FileCause cause() const { return cause_; }
  int error() const { return errno_; }
  const std::string& path() const { return path_; }

 private:
  FileCause cause_;
  int errno_;
  std::string path_;
};

// Maps an errno value to a cause.
FileCause CauseFromErrno(int err);

class File {
 public:
  // Access (one of).
  static constexpr unsigned modeRead = 0x0000;
  static constexpr unsigned modeWrite = 0x0001;
  static constexpr unsigned modeReadWrite = 0x0002;
  // Sharing (one of). Deny-write: a read lock for a reader, a write lock for a
  // writer. Deny-all (exclusive): a write lock. Deny-none: no lock.
  static constexpr unsigned shareExclusive = 0x0010;
  static constexpr unsigned shareDenyWrite = 0x0020;
  static constexpr unsigned shareDenyNone = 0x0040;
  // Creation.
  static constexpr unsigned modeCreate = 0x1000;      // create, truncating an existing file
  static constexpr unsigned modeNoTruncate = 0x2000;  // with modeCreate: keep an existing file
  static constexpr unsigned modeCreateNew = 0x4000;   // create; fails (EEXIST) when the name exists
  static constexpr unsigned modeNoFollow = 0x8000;    // never open through a symbolic link

  enum class Whence { begin, current, end };

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();  // closes without throwing

  // Opens; FALSE-style result instead of an exception. New files get mode 0600.
  bool Open(const std::string& path, unsigned flags, FileError* error = nullptr);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& GetFilePath() const { return path_; }
  int Handle() const { return fd_; }

  // All of these throw FileError.
  size_t Read(void* buffer, size_t count);  // returns the bytes read; 0 at end
  // Reads at an offset without moving the file position.
  size_t ReadAt(void* buffer, size_t count, uint64_t offset);
  void Write(const void* buffer, size_t count);
  uint64_t Seek(int64_t offset, Whence whence);
  uint64_t SeekToEnd() { return Seek(0, Whence::end); }
  void SeekToBegin() { Seek(0, Whence::begin); }
  uint64_t GetPosition() const;
  uint64_t GetLength() const;
  void SetLength(uint64_t length);
  void Flush();  // fsync
  void Close();
  void Abort() noexcept;  // closes, never throws

  // Path operations.
  static bool Exists(const std::string& path);
  static bool IsDirectory(const std::string& path);
  static bool Remove(const std::string& path);  // unlink; FALSE when it failed
  // Moves a file without ever replacing an existing one (RENAME_NOREPLACE).
  static bool Rename(const std::string& from, const std::string& to);
  // Moves a file over whatever is at the target (one atomic step).
  static bool Replace(const std::string& from, const std::string& to);
  // A second name for a file; never replaces an existing one.
  static bool Link(const std::string& from, const std::string& to);
  // Flushes the folder's entries (renames, links, removals) to disk.
  static void SyncFolder(const std::string& folder);
  // Creates a folder (mode 0700); TRUE when it exists afterwards.
  static bool CreateFolder(const std::string& path);

 private:
  int fd_ = -1;
  std::string path_;
};

// Writes a new file beside the target and moves it over the target only when
// every byte is on disk: a temporary file in the same folder, write, fsync,
// rename, fsync of the folder. Without Commit the temporary file is removed.
// From its creation to its rename the temporary file carries an exclusive
// flock, which tells a sweep of crash leftovers (AbandonedFiles.h) that its
// writer is alive.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool Open(const std::string& target, FileError* error = nullptr);
  File& file() { return file_; }
  void Commit();  // throws FileError; the target is untouched on failure
  void Abort() noexcept;

 private:
  void ReleaseLiveWriter() noexcept;

  File file_;
  std::string target_;
  std::string temp_;
  int liveFd_ = -1;  // holds the flock on temp_
};

// Test hook: injected failures of the file layer. Not thread-aware; tests set
// it up before the code under test runs and reset it afterwards.
struct FileFaults {
  // Fail the n-th write from now on (1 = the next one) with diskFull.
  static void FailNthWrite(int n);
  // Fail any write once this many more bytes have been written.
  static void FailAfterBytes(uint64_t bytes);
  // Fail the n-th read from now on (1 = the next one) with a generic error.
  static void FailNthRead(int n);
  // Fail opens of paths for which the predicate answers true (accessDenied).
  static void FailOpens(std::function<bool(const std::string& path)> predicate);
  // Fail renames, replaces and links for which the predicate answers true.
  static void FailMoves(std::function<bool(const std::string& from, const std::string& to)> predicate);
  // Exists answers true for paths for which the predicate does.
  static void PretendExisting(std::function<bool(const std::string& path)> predicate);
  // Calls the hook at every named point of multi-step file work (FilePoint).
  static void AtPoints(std::function<void(const char* point)> hook);
  static void Reset();
};

// Marks a named step inside multi-step file work (a save, a compaction, a
// move), where a test may stop the process to see what a crash leaves.
// Costs one atomic load unless a hook is set.
void FilePoint(const char* point);

}  // namespace qv
