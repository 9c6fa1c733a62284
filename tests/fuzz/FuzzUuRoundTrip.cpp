// Arbitrary bytes written to a file, uuencoded and decoded again give the
// same bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TextFuzzSupport.h"
#include "platform/File.h"
#include "store/Attachments.h"
#include "store/UuCodec.h"

using fuzzsupport::Check;

namespace {

// The path is made on the first call; later inputs reuse it and overwrite the one file.
const std::string& ScratchFile() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel-fuzz-uu-XXXXXX";
    const int fd = mkstemp(p.data());
    if (fd >= 0) close(fd);
    std::atexit([] { unlink(ScratchFile().c_str()); });
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ScratchFile();
  {
    // The inner scope ends f before UuencodeFile reads the same path by name.
    qv::File f;
    Check(f.Open(path, qv::File::modeWrite | qv::File::modeCreate));
    f.Write(data, size);
  }
  const std::string block = UuencodeFile(path);
  const size_t firstLine = block.find('\r');
  // Without this check npos + 1 would wrap to 0 and the whole block would be decoded, first line
  // included.
  Check(firstLine != std::string::npos);
  std::string bytes;
  Check(DecodeAttachment(block.substr(firstLine + 1), ENCLOSURE_UUENCODE, &bytes));
  // Built with an explicit size, so NUL bytes in the input are compared too.
  Check(bytes == std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
