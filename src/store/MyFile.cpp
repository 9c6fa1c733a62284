#include "store/MyFile.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies n bytes from src to dest, dropping CRs and turning NULs into blanks;
// returns the bytes written.
int CopyLineBytes(char* dest, const char* src, int n) {
  if (!std::memchr(src, '\r', static_cast<size_t>(n)) && !std::memchr(src, '\0', static_cast<size_t>(n))) {
    std::memcpy(dest, src, static_cast<size_t>(n));
    return n;
  }
  int out = 0;
  for (int i = 0; i < n; ++i) {
    const char c = src[i];
    if (c == '\r') continue;
    dest[out++] = c == '\0' ? ' ' : c;
  }
  return out;
}

}  // namespace

CMyFile::CMyFile() : m_pBuffer(new char[kBufferSize]) {}

CMyFile::~CMyFile() = default;

bool CMyFile::Open(const std::string& path, unsigned flags, qv::FileError* error) {
  m_nBufCount = m_nBufPos = 0;
  return qv::File::Open(path, flags, error);
}

BOOL CMyFile::FillBuffer() {
  m_nBufCount = m_nBufPos = 0;
  m_nBufCount = static_cast<int32_t>(Read(m_pBuffer.get(), kBufferSize));
  return m_nBufCount != 0 ? TRUE : FALSE;
}

int CMyFile::ReadLine(char* buffer, int len) {
  if (len < 1) {
    if (buffer && len == 0) buffer[0] = '\0';
    return -1;
  }
  int copied = 0;
  for (;;) {
    if (m_nBufPos >= m_nBufCount && !FillBuffer()) break;
    const char* p = m_pBuffer.get() + m_nBufPos;
    const int scan = std::min(len - copied, m_nBufCount - m_nBufPos);
    const void* lf = std::memchr(p, '\n', static_cast<size_t>(scan));
    const int take = lf ? static_cast<int>(static_cast<const char*>(lf) - p) : scan;
    copied += CopyLineBytes(buffer + copied, p, take);
    m_nBufPos += take;
    if (lf) {
      ++m_nBufPos;
      buffer[copied] = '\0';
      return copied;
    }
    if (copied == len) {
      buffer[copied] = '\0';
      return copied;
    }
  }
  buffer[copied] = '\0';
  return copied > 0 ? copied : -1;
}

void CMyFile::Close() {
  m_nBufCount = m_nBufPos = 0;
  qv::File::Close();
}
