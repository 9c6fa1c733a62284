// The link recognizer on an arbitrary line of up to 700 bytes under random
// options, highlight words and query word: at most 80 runs, offsets strictly
// increasing inside the line on character starts, only the recognizer's
// attributes, the terminator last; every cell's link lies inside the line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TextFuzzSupport.h"
#include "textview/core/LinkScan.h"
#include "textview/core/LinkText.h"

using fuzzsupport::Check;
using fuzzsupport::IsTrailPosition;

// The input is used front to back: a flag byte, a byte that gives up to seven highlight words,
// those words, the query word, and the rest as the line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t flags = data[0];
  size_t wordCount = data[1] % 8;
  size_t pos = 2;
  // Reads a length byte, reduces it to 0..maxLength and takes that many bytes, or as many as
  // remain. With maxLength 12, a length byte of 30 asks for 30 % 13 = 4 bytes. Once the input is
  // used up it returns an empty string and leaves pos alone, so pos never passes size and the size
  // - pos below cannot wrap.
  auto take = [&](size_t maxLength) {
    if (pos >= size) return std::string();
    const size_t wanted = data[pos] % (maxLength + 1);
    ++pos;
    const size_t length = std::min<size_t>(wanted, size - pos);
    std::string s(reinterpret_cast<const char*>(data) + pos, length);
    pos += length;
    return s;
  };
  std::vector<std::string> words;
  while (wordCount-- > 0) words.push_back(take(12));
  const std::string query = take(12);
  if (size - pos > 700) return 0;
  const std::string line(reinterpret_cast<const char*>(data) + pos, size - pos);

  LinkScanOptions options;
  options.urls = flags & 1;
  options.mailAddresses = flags & 2;
  options.messageNumbers = flags & 4;
  options.libraryFiles = flags & 8;
  options.highlightWords = flags & 16;
  options.queryHits = flags & 32;
  options.highlightList = WordList(words);
  options.queryWord = WordList({query});
  const LineRuns runs = GetLineAttributes(line, options);

  // Runs are held to the text before the first NUL, so an offset at or behind a NUL fails even
  // when the line goes on.
  const std::string shown = line.substr(0, line.find('\0'));
  // The count has to be checked first, because the next line uses it as an index to find the
  // terminator.
  Check(runs.count >= 0 && runs.count <= LineRuns::kMaxRuns);
  Check(runs.runs[runs.count].offset == 0 && runs.runs[runs.count].attribute == ATTR_END);
  int previous = -1;
  for (const AttributeRun& run : runs) {
    Check(run.offset > previous && static_cast<size_t>(run.offset) < shown.size());
    Check(!IsTrailPosition(shown, run.offset));
    const int a = run.attribute;
    Check(a == ATTR_NORMAL || a == ATTR_URL || a == ATTR_HIGHLIGHT || a == ATTR_FIELD_TAG || a == ATTR_MAIL_ADDRESS ||
          a == ATTR_MESSAGE_NUMBER || a == ATTR_LIBRARY_FILE || a == ATTR_QUERY_HIT);
    previous = run.offset;
  }
  // Includes the column just past the last byte, where LinkAt must also cope.
  for (int column = 0; column <= static_cast<int>(shown.size()); ++column) {
    const auto hit = LinkAt(shown, runs, column);
    if (!hit) continue;
    Check(IsLinkAttribute(hit->kind) && !hit->text.empty() && shown.find(hit->text) != std::string::npos);
    if (hit->kind == ATTR_LIBRARY_FILE) ParseLibraryReference(hit->text);
    if (hit->kind == ATTR_MESSAGE_NUMBER) ParseMessageNumber(hit->text);
  }
  return 0;
}
