#include "store/MyFile.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether any byte of the word is below 0x0E: LF, CR and NUL all are. Exact
// for every byte value (bytes from 0x80 up never match).
constexpr uint64_t kOnes = 0x0101010101010101ull;
inline bool HasSpecialByte(uint64_t w) { return ((w - kOnes * 0x0E) & ~w & (kOnes * 0x80)) != 0; }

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
    // At most what the line may still take, or what the buffer still holds.
    const int scan = std::min(len - copied, m_nBufCount - m_nBufPos);
    int i = 0;
    bool ended = false;
    while (i < scan) {
      // Plain bytes go in runs; only LF, CR, NUL and other low bytes stop a run.
      int j = i;
      while (j + 8 <= scan) {
        uint64_t w;
        std::memcpy(&w, p + j, 8);
        if (HasSpecialByte(w)) break;
        j += 8;
      }
      while (j < scan && static_cast<unsigned char>(p[j]) >= 0x0E) ++j;
      std::memcpy(buffer + copied, p + i, static_cast<size_t>(j - i));
      copied += j - i;
      i = j;
      if (i == scan) break;
      const char c = p[i++];
      if (c == '\n') {
        ended = true;
        break;
      }
      if (c != '\r') buffer[copied++] = c == '\0' ? ' ' : c;
    }
    m_nBufPos += i;
    if (ended || copied == len) {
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
