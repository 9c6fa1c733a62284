// Line breaking of random bytes with random normalised settings: row starts
// begin at 0, strictly increase, never fall on a trail byte or inside a tag;
// every row fits its width unless it is one character or tag, or a kinsoku
// begin character was pushed onto it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TextFuzzSupport.h"
#include "store/EditorSettings.h"
#include "textview/core/LineBreak.h"
#include "textview/core/TextChars.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  EditorSettings s = DefaultEditorSettings();
  s.marginNormal = data[0] % 90;
  s.marginQuote = data[1] % 90;
  s.tabSpace = data[2] % 20;
  s.wordWrap = data[3] & 1;
  s.kinsokuWrap = data[3] & 2;
  s.faceWrap = data[3] & 4;
  if (data[3] & 8) s.prefix = "\x81";
  const size_t markBytes = data[4] % 8;
  std::string text(reinterpret_cast<const char*>(data + 5), size - 5);
  if (markBytes && text.size() > markBytes * 2) {
    s.faceMarks = {text.substr(0, markBytes), text.substr(markBytes, 2)};
  }
  NormalizeEditorSettings(&s);

  std::vector<uint32_t> rows;
  const int count = qvtext::ComputeLineBreaks(text, s, rows);
  Check(count == static_cast<int>(rows.size()) && count >= 1 && rows[0] == 0);

  // The character starts and tags of the text, by the one rule.
  std::vector<uint8_t> start(text.size() + 1, 0);
  qvtext::CharWalker walker(text);
  for (size_t i = 0; i < text.size(); i = walker.End(i)) start[i] = 1;
  start[text.size()] = 1;

  const bool quoted = !s.prefix.empty() && s.prefix.size() < text.size() && text.rfind(s.prefix, 0) == 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    const size_t from = rows[r];
    const size_t to = r + 1 < rows.size() ? rows[r + 1] : text.size();
    Check(from < to || text.empty());
    Check(start[from] == 1);
    if (r + 1 == rows.size()) break;
    // Width of the row, as breaking counts it.
    const long long width = r == 0 && quoted ? s.marginQuote : s.marginNormal;
    long long column = 0;
    size_t chars = 0;
    size_t lastStart = from;
    for (size_t i = from; i < to; i = walker.End(i)) {
      ++chars;
      lastStart = i;
      const size_t end = walker.End(i);
      if (end - i > 2 || (text[i] == '\x01' && end - i == 2)) {
        for (size_t j = i + 1; j + 1 < end; ++j)
          if (text[j] != '\x01') column += text[j] == '\t' ? s.tabSpace - column % s.tabSpace : 1;
      } else if (text[i] == '\t') {
        column += s.tabSpace - column % s.tabSpace;
      } else if (text[i] != '\x01' && text[i] != '\x02') {
        column += static_cast<long long>(end - i);
      }
    }
    const bool pushed = s.kinsokuWrap && qvtext::IsKinsokuBegin(text.substr(lastStart, to - lastStart), s);
    Check(column <= width || chars == 1 || pushed);
  }
  return 0;
}
