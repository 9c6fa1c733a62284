// A file with its own 50,000-byte read buffer and a line reader, for the
// body files, the log import and the composition files. Only ReadLine and
// FillBuffer use the buffer; open, seek and raw reads are the plain file's
// and bypass it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/File.h"
#include "platform/Win32Types.h"

class CMyFile : public qv::File {
 public:
  static constexpr int kBufferSize = 50000;

  CMyFile();
  ~CMyFile();
  CMyFile(const CMyFile&) = delete;
  CMyFile& operator=(const CMyFile&) = delete;

  // Opening starts with an empty buffer.
  bool Open(const std::string& path, unsigned flags, qv::FileError* error = nullptr);
  // Both counters 0, then up to 50,000 bytes; TRUE when any came.
  BOOL FillBuffer();
  // Reads one line into buffer (which holds len + 1 bytes): a NUL becomes a
  // blank, a CR is dropped, an LF ends the line and is consumed. A line
  // longer than len comes in pieces of len bytes. Returns the bytes copied;
  // a last line without a line end is returned like any other, and -1 comes
  // only when nothing is left (the buffer then holds an empty text).
  // Throws FileError when the file cannot be read.
  int ReadLine(char* buffer, int len);
  // Closes the file; both counters 0.
  void Close();

  int32_t m_nBufCount = 0;
  int32_t m_nBufPos = 0;
  std::unique_ptr<char[]> m_pBuffer;
};
