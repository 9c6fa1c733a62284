#include "store/DisplayText.h"

#include <algorithm>
#include <cstring>

#include "store/Item.h"
#include "store/TextCodecs.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

std::string_view SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return text.substr(i);
}

// Walks a text line by line as NextLine does: a line ends at a CR, and one LF
// right after it belongs to the line end. Unlike NextLine it does not stop at
// a NUL byte, so a stray NUL does not hide the rest of a body.
class LineWalker {
 public:
  explicit LineWalker(std::string_view text) : text_(text) {}
  // The next line, or false at the end; start gets the line's offset.
  bool Next(std::string_view* line, size_t* start) {
    if (pos_ >= text_.size()) return false;
    *start = pos_;
    const char* base = text_.data() + pos_;
    const size_t left = text_.size() - pos_;
    const void* cr = std::memchr(base, '\r', left);
    if (!cr) {
      *line = std::string_view(base, left);
      pos_ = text_.size();
      return true;
    }
    const size_t n = static_cast<size_t>(static_cast<const char*>(cr) - base);
    *line = std::string_view(base, n);
    pos_ += n + 1;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

void AppendDecoded(std::string* result, std::string_view base64) {
  std::string bytes, sjis;
  if (DecodeBase64(base64, &bytes) == 0) return;
  JisToSjis(&sjis, bytes);
  result->append(sjis);
}

}  // namespace

bool IsUuBeginText(std::string_view line) {
  if (line.substr(0, 6) != "begin ") return false;
  size_t i = 6;
  while (i < line.size() && line[i] == ' ') ++i;
  const size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '7') ++i;
  if (i == digits || i >= line.size() || line[i] != ' ') return false;
  while (i < line.size() && line[i] == ' ') ++i;
  return i < line.size() && line[i] != '\r';
}

std::string MakeDisplayText(std::string_view raw, DWORD flags, std::string_view filePath) {
  const bool uu = (flags & ITEM_HAS_UUENCODE) != 0;
  const std::string_view boundary = (flags & ITEM_HAS_MIME) ? filePath : std::string_view();
  const bool mime = !boundary.empty();
  const DWORD conversion = (flags & ITEM_CONVERSION) >> 20;
  const bool conv = conversion == 2 || conversion == 3;
  if (!uu && !mime && conv) return std::string(raw);

  std::string result;
  result.reserve(raw.size() + 32);
  bool inUuencode = false;
  bool inPartHeader = false;
  bool textPart = true;
  bool partIsBase64 = false;
  bool collecting = false;
  // The part collected since the last boundary lies contiguous in raw: only
  // where its text after the first empty line starts needs keeping.
  size_t partLines = 0;
  size_t partTextFrom = std::string_view::npos;
  // The lines collected for the conversion of a whole mail.
  std::string converted;

  LineWalker walker(raw);
  std::string_view line;
  size_t start = 0;
  while (walker.Next(&line, &start)) {
    if (uu && !inUuencode && IsUuBeginText(line)) inUuencode = true;

    if (mime) {
      const bool boundaryLine =
          line == boundary || (line.size() == boundary.size() + 2 && line.substr(0, boundary.size()) == boundary &&
                               line.substr(boundary.size()) == "--");
      if (boundaryLine) {
        if (textPart && partIsBase64 && partTextFrom != std::string_view::npos)
          AppendDecoded(&result, raw.substr(partTextFrom, start - partTextFrom));
        partIsBase64 = false;
        inPartHeader = true;
        textPart = true;
        partLines = 0;
        partTextFrom = std::string_view::npos;
      } else {
        if (textPart && !partIsBase64) inPartHeader = false;
        // In the collected text "\r\n\r\n" first appears at an empty line
        // that is not the part's first line; what follows it is the part text.
        ++partLines;
        if (line.empty() && partLines >= 2 && partTextFrom == std::string_view::npos)
          partTextFrom = std::min(raw.size(), start + (raw.substr(start, 2) == kCrLf ? 2 : 1));
        if (StartsWithNoCase(line, "Content-Type:")) {
          inPartHeader = true;
          textPart = StartsWithNoCase(SkipBlanks(line.substr(13)), "text/plain");
        } else if (StartsWithNoCase(line, "Content-Transfer-Encoding:")) {
          inPartHeader = true;
          partIsBase64 = StartsWithNoCase(SkipBlanks(line.substr(26)), "base64");
        } else if (StartsWithNoCase(line, "Content-Description:")) {
          inPartHeader = true;
        }
      }
    }

    if (!inUuencode && !inPartHeader) {
      if (!conv || !collecting) {
        result.append(line);
        result.append(kCrLf);
      } else if (StartsWithNoCase(line, "From:") || StartsWithNoCase(line, "Date:") || StartsWithNoCase(line, "To:")) {
        collecting = false;
        converted.clear();
        result.append(line);
        result.append(kCrLf);
      } else {
        converted.append(line);
        converted.append(kCrLf);
      }
      if (conv && line.empty()) collecting = true;
    }

    if (inUuencode && line == "end") inUuencode = false;
  }
  if (conv && collecting) AppendDecoded(&result, converted);
  return result;
}
