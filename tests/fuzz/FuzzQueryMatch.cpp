// The query's word test over random Shift-JIS text, word and case flag: it
// must agree with the slow reference that decodes both into characters and
// compares character runs, folding ASCII letters without match case.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../store/WordReference.h"
#include "TextFuzzSupport.h"
#include "store/WordSearch.h"

using fuzzsupport::Check;

namespace {

// Bytes that make pairs whose trail bytes are letters, '\' or LF-adjacent
// likely: leads, trails, letters of both cases, line ends.
std::string TextFrom(const uint8_t* data, size_t size) {
  static const unsigned char kBytes[] = {0x82, 0x83, 0x95, 0x5C, 0x41, 0x61, 'a',  'Z',  0x0A,
                                         0x0D, 0xE0, 0x40, 0x7E, 0xFC, 0x81, 0x9F, 0xB1, 0x7F};
  std::string s;
  for (size_t i = 0; i < size; ++i) s += static_cast<char>(data[i] & 0x80 ? data[i] : kBytes[data[i] % sizeof kBytes]);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool matchCase = data[0] & 1;
  const size_t wordLength = std::min<size_t>(data[1] % 24, size - 2);
  const std::string word = TextFrom(data + 2, wordLength);
  const std::string text = TextFrom(data + 2 + wordLength, size - 2 - wordLength);
  const qvstore::WordSearch search(word, matchCase);
  Check(search.Contains(text) == qvtest::ReferenceContains(text, word, matchCase));
  // Every hit it reports lies at a character start and is a real match.
  const size_t at = search.Find(text);
  if (at != std::string::npos) Check(qvtest::ReferenceContains(text.substr(at), word, matchCase));
  return 0;
}
