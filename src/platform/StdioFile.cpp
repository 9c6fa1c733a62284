/*
 * Keeps a 4096-byte read-ahead buffer and a remembered position and length over a File. ReadString
 * fills the buffer, which puts the file's own position past the caller's; Read takes what is left
 * in it first, and operations that depend on the true position move the file back before acting.
 */
#include "platform/StdioFile.h"

#include <algorithm>
#include <cstring>

namespace qv {
namespace {
constexpr size_t kReadAhead = 4096;
}

StdioFile::StdioFile() : ahead_(new char[kReadAhead]) {}

StdioFile::~StdioFile() { Abort(); }

bool StdioFile::Open(const std::string& path, unsigned flags, FileError* error) {
  aheadCount_ = aheadPos_ = 0;
  Forget();
  return file_.Open(path, flags, error);
}

// If 4096 bytes were read ahead and 10 used, the file stands 4086 bytes too far and is moved by
// -4086; when all were used nothing is moved.
void StdioFile::GiveBackReadAhead() {
  if (aheadPos_ < aheadCount_) {
    positionKnown_ = false;
    file_.Seek(-static_cast<int64_t>(aheadCount_ - aheadPos_), File::Whence::current);
  }
  aheadCount_ = aheadPos_ = 0;
}

void StdioFile::Write(const void* buffer, size_t count) {
  GiveBackReadAhead();
  try {
    file_.Write(buffer, count);
  } catch (...) {
    Forget();  // part of it may have been written
    throw;
  }
  // With position and length both known as 100, a write of 20 makes both 120. At an unknown
  // position the write may have passed the old end, so the length is dropped too.
  if (positionKnown_) {
    position_ += count;
    if (lengthKnown_ && position_ > length_) length_ = position_;
  } else {
    lengthKnown_ = false;
  }
}

size_t StdioFile::Read(void* buffer, size_t count) {
  char* out = static_cast<char*>(buffer);
  size_t done = 0;
  if (aheadPos_ < aheadCount_) {
    done = std::min(count, aheadCount_ - aheadPos_);
    std::memcpy(out, ahead_.get() + aheadPos_, done);
    aheadPos_ += done;
  }
  // The read-ahead is used up here, so the rest goes straight into the caller's buffer.
  if (done < count) {
    positionKnown_ = false;
    done += file_.Read(out + done, count - done);
  }
  return done;
}

char* StdioFile::ReadString(char* buffer, size_t size) {
  if (size == 0) return nullptr;
  size_t copied = 0;
  bool any = false;
  while (copied + 1 < size) {
    if (aheadPos_ == aheadCount_) {
      positionKnown_ = false;
      aheadPos_ = 0;
      aheadCount_ = file_.Read(ahead_.get(), kReadAhead);
      if (aheadCount_ == 0) break;
    }
    const char* p = ahead_.get() + aheadPos_;
    size_t n = std::min(size - 1 - copied, aheadCount_ - aheadPos_);
    // Cuts the copy after the line feed: for ab, a line feed and cd, n is 3 and cd stays for the
    // next call.
    if (const void* lf = std::memchr(p, '\n', n)) n = static_cast<size_t>(static_cast<const char*>(lf) - p) + 1;
    std::memcpy(buffer + copied, p, n);
    copied += n;
    aheadPos_ += n;
    any = true;
    if (buffer[copied - 1] == '\n') break;
  }
  buffer[copied] = '\0';
  return any ? buffer : nullptr;
}

uint64_t StdioFile::Seek(int64_t offset, File::Whence whence) {
  GiveBackReadAhead();
  positionKnown_ = false;
  position_ = file_.Seek(offset, whence);
  positionKnown_ = true;
  if (whence == File::Whence::end && offset == 0) {
    length_ = position_;
    lengthKnown_ = true;
  }
  return position_;
}

uint64_t StdioFile::GetPosition() {
  GiveBackReadAhead();
  if (!positionKnown_) {
    position_ = file_.GetPosition();
    positionKnown_ = true;
  }
  return position_;
}

uint64_t StdioFile::GetLength() {
  if (!lengthKnown_) {
    length_ = file_.GetLength();
    lengthKnown_ = true;
  }
  return length_;
}

void StdioFile::SetLength(uint64_t length) {
  GiveBackReadAhead();
  // Dropped first, so that a throw leaves no stale length.
  lengthKnown_ = false;
  file_.SetLength(length);
  length_ = length;
  lengthKnown_ = true;
}

void StdioFile::Flush() { GiveBackReadAhead(); }

void StdioFile::Close() {
  aheadCount_ = aheadPos_ = 0;
  Forget();
  file_.Close();
}

void StdioFile::Abort() noexcept {
  aheadCount_ = aheadPos_ = 0;
  Forget();
  file_.Abort();
}

}  // namespace qv
