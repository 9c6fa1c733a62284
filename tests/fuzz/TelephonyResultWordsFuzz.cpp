// The telephony layer's result-word reader over random modem output. Every
// word it reports must be what a plain line split of the same bytes gives
// for that line, at that line's end, and nothing is reported for longer lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/telephony/ResultWordReader.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::ResultWordReader reader;
  std::vector<qv::ResultWord> got;
  std::vector<qv::ResultWord> want;
  std::string line;
  bool tooLong = false;
  for (size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    qv::ResultWord w = reader.Push(c);
    if (c == '\r' || c == '\n') {
      qv::ResultWord expected = tooLong ? qv::ResultWord::none : qv::ResultWordReader::Classify(line);
      Check(w == expected);
      if (w != qv::ResultWord::none) {
        Check(reader.lastLine().size() <= qv::ResultWordReader::kMaxLine);
        Check(qv::ResultWordReader::Classify(reader.lastLine()) == w);
      }
      line.clear();
      tooLong = false;
    } else {
      Check(w == qv::ResultWord::none);
      if (line.size() >= qv::ResultWordReader::kMaxLine) tooLong = true;
      else line += c;
    }
  }
  return 0;
}
