// The buffered text file of the framework in binary mode, over File: writes
// go straight to the file (so another handle sees them at once), and an
// fgets-style ReadString reads ahead through a small buffer that every other
// operation gives back first. No text-mode translation of line ends. The
// position and length are remembered between calls, so an append costs one
// write; they assume no other handle changes the length, which holds for a
// file opened denying others writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/File.h"

namespace qv {

class StdioFile {
 public:
  StdioFile();
  ~StdioFile();
  StdioFile(const StdioFile&) = delete;
  StdioFile& operator=(const StdioFile&) = delete;

  // File::Open's flags; FALSE-style result.
  bool Open(const std::string& path, unsigned flags, FileError* error = nullptr);
  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& GetFilePath() const { return file_.GetFilePath(); }

  // All of these throw FileError.
  void Write(const void* buffer, size_t count);
  size_t Read(void* buffer, size_t count);
  // Up to size - 1 bytes, stopping after a line feed (kept), then a
  // terminator. nullptr when the file ends before any byte was read.
  char* ReadString(char* buffer, size_t size);
  uint64_t Seek(int64_t offset, File::Whence whence);
  uint64_t SeekToEnd() { return Seek(0, File::Whence::end); }
  uint64_t GetPosition();
  uint64_t GetLength();
  void SetLength(uint64_t length);
  // Makes everything written so far visible to other handles. Writes are not
  // held back, so this only gives back read-ahead.
  void Flush();
  void Close();
  void Abort() noexcept;

 private:
  // Moves the file position back over read-ahead that was not used.
  void GiveBackReadAhead();

  void Forget() { positionKnown_ = lengthKnown_ = false; }

  File file_;
  uint64_t position_ = 0, length_ = 0;
  bool positionKnown_ = false, lengthKnown_ = false;
  std::unique_ptr<char[]> ahead_;
  size_t aheadCount_ = 0;
  size_t aheadPos_ = 0;
};

}  // namespace qv
