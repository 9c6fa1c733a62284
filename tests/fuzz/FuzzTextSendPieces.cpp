// Random text and editor settings through the text sender to its end: every
// piece ends in exactly one CR and holds no other line end, no piece is
// empty unless its line is, no piece ends inside a pair, and the pieces with
// the added CRs and their tab expansion undone give back the text's lines
// (CR LF, a lone LF and a lone CR each end one).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TextFuzzSupport.h"
#include "store/DbcsText.h"
#include "store/EditorSettings.h"
#include "textview/core/TextSender.h"

using fuzzsupport::Check;

namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    open = true;
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      open = false;
    } else {
      line.push_back(c);
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

}  // namespace

// Input: four bytes of settings, then the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  EditorSettings s = DefaultEditorSettings();
  s.marginNormal = data[0] % 90;
  s.marginQuote = data[1] % 90;
  s.wordWrap = data[2] & 1;
  s.kinsokuWrap = data[2] & 2;
  s.faceWrap = data[2] & 4;
  if (data[2] & 8) s.prefix = "\x81\x84";
  s.tabSpace = data[3] % 20;
  NormalizeEditorSettings(&s);
  const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

  CTextSender sender(
      s, [](const char*, int) { return true; }, nullptr);
  sender.OpenText(text, "");
  const std::vector<std::string> lines = Lines(text);
  const long long tab = GetTabSpace();
  size_t lineIndex = 0;
  size_t at = 0;  // in the current line
  std::string piece;
  while (sender.GetNextPiece(&piece)) {
    Check(lineIndex < lines.size());
    const std::string& line = lines[lineIndex];
    Check(!piece.empty() && piece.back() == '\r');
    piece.pop_back();
    Check(piece.find_first_of("\r\n") == std::string::npos);
    Check(!piece.empty() || line.empty());
    // The tab expansion undone against the line.
    size_t j = 0;
    long long column = 0;
    while (j < piece.size()) {
      Check(at < line.size());
      if (line[at] == '\t') {
        const long long blanks = tab - column % tab;
        for (long long k = 0; k < blanks; ++k, ++j) Check(j < piece.size() && piece[j] == ' ');
        column += blanks;
      } else {
        Check(piece[j] == line[at]);
        ++j;
        ++column;
      }
      ++at;
    }
    Check(!fuzzsupport::IsTrailPosition(line, at));
    if (at == line.size()) {
      ++lineIndex;
      at = 0;
    }
  }
  Check(lineIndex == lines.size() && at == 0);
  Check(sender.Position() <= sender.Total());
  return 0;
}
