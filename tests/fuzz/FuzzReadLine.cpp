// CMyFile::ReadLine over arbitrary file bytes and line lengths: no piece is
// longer than len, and the pieces put together are the file without its CRs
// and with every NUL a blank.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TextFuzzSupport.h"
#include "store/MyFile.h"

using fuzzsupport::Check;

namespace {

// One memory file for every input, reopened by its /proc name.
int MemoryFile() {
  static int fd = memfd_create("readline", 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int len = 1 + (data[0] | data[1] << 8) % 700;
  const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const int fd = MemoryFile();
  Check(fd >= 0);
  Check(ftruncate(fd, 0) == 0);
  Check(pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));

  CMyFile file;
  Check(file.Open("/proc/self/fd/" + std::to_string(fd), qv::File::modeRead | qv::File::shareDenyNone));
  std::vector<char> buffer(static_cast<size_t>(len) + 1);
  std::string joined;
  bool lastShort = false;
  for (size_t guard = 0;; ++guard) {
    Check(guard <= bytes.size() + 1);
    const int n = file.ReadLine(buffer.data(), len);
    if (n < 0) {
      Check(n == -1 && buffer[0] == '\0');
      break;
    }
    Check(n <= len);
    Check(buffer[static_cast<size_t>(n)] == '\0');
    joined.append(buffer.data(), static_cast<size_t>(n));
    // A piece shorter than len ended at a line feed (or at the end of the file).
    lastShort = n < len;
    if (lastShort) joined += '\n';
  }
  file.Close();

  std::string expected;
  for (char c : bytes) {
    if (c == '\r') continue;
    expected += c == '\0' ? ' ' : c;
  }
  Check(joined == expected || (lastShort && joined == expected + "\n"));
  return 0;
}
