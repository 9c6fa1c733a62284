#include "textview/core/LinkScan.h"

#include <cstring>
#include <utility>

#include "platform/Cp932.h"

using qv::IsDBCSLeadByte;

namespace {

// The previous character as the scan remembers it: a byte value, or one of these.
constexpr int kNoCharacter = -1;
constexpr int kDoubleByte = 0x100;

constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
constexpr bool IsUpper(int c) { return c >= 'A' && c <= 'Z'; }

// Identifier characters of the upper-cased text; never a double-byte character.
constexpr bool IsIdentifier(int c) { return IsDigit(c) || IsUpper(c) || c == '-' || c == '.' || c == '_'; }

bool HasAt(std::string_view text, size_t pos, std::string_view what) {
  return text.size() - pos >= what.size() && std::memcmp(text.data() + pos, what.data(), what.size()) == 0;
}

bool StartsUrl(std::string_view upper, size_t pos) {
  switch (upper[pos]) {
    case 'H': return HasAt(upper, pos, "HTTP://");
    case 'F': return HasAt(upper, pos, "FTP://");
    case 'G': return HasAt(upper, pos, "GOPHER://");
    default: return false;
  }
}

// Three letters and five digits, not a reserved prefix.
bool IsUserId(std::string_view upper, size_t start, size_t end) {
  if (end - start != 8) return false;
  const char* p = upper.data() + start;
  for (int k = 0; k < 3; ++k)
    if (!IsUpper(static_cast<unsigned char>(p[k]))) return false;
  for (int k = 3; k < 8; ++k)
    if (!IsDigit(static_cast<unsigned char>(p[k]))) return false;
  const std::string_view prefix(p, 3);
  return prefix != "INE" && prefix != "WID" && prefix != "INT";
}

// Adds runs under the cap, keeping offsets strictly increasing: a run at the
// offset where the previous link returned to the base attribute takes that
// place; one that would start inside what is already given is not added.
class RunWriter {
 public:
  RunWriter(LineRuns& out, size_t length) : out_(out), length_(length) {}

  // A run from start to end; end at the line's end needs no return run.
  void AddSpan(size_t start, int attribute, size_t end) {
    if (Place(start, attribute, end < length_ ? 1 : 0) && end < length_) Append(end, ATTR_NORMAL);
  }
  // A run whose end is found later; room for the end is kept.
  void Open(size_t start, int attribute) { open_ = Place(start, attribute, 1); }
  void Close(size_t end) {
    if (open_) Append(end, ATTR_NORMAL);
    open_ = false;
  }
  void Finish() { out_.runs[out_.count] = {0, ATTR_END}; }

 private:
  bool Place(size_t start, int attribute, int after) {
    bool replace = false;
    if (out_.count > 0) {
      const AttributeRun& last = out_.runs[out_.count - 1];
      const size_t lastOffset = static_cast<size_t>(last.offset);
      if (start < lastOffset) return false;
      if (start == lastOffset) {
        if (last.attribute != ATTR_NORMAL) return false;
        replace = true;
      }
    }
    if (out_.count + (replace ? 0 : 1) + after > LineRuns::kMaxRuns) return false;
    if (replace) out_.runs[out_.count - 1].attribute = attribute;
    else Append(start, attribute);
    return true;
  }
  void Append(size_t offset, int attribute) { out_.runs[out_.count++] = {static_cast<int>(offset), attribute}; }

  LineRuns& out_;
  size_t length_;
  bool open_ = false;
};

}  // namespace

std::string UpperCaseAscii(std::string_view text) {
  std::string out(text);
  char* p = out.data();
  const size_t n = out.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (IsDBCSLeadByte(c)) ++i;  // its trail byte stays
    else if (c >= 'a' && c <= 'z') p[i] = static_cast<char>(c - ('a' - 'A'));
  }
  return out;
}

WordList::WordList(const std::vector<std::string>& words) {
  for (const std::string& typed : words) {
    if (typed.empty()) continue;
    std::string word = UpperCaseAscii(typed);
    size_t i = 0;
    int last = kNoCharacter;
    while (i < word.size()) {
      if (IsDBCSLeadByte(word[i])) {
        if (i + 1 >= word.size()) break;
        last = kDoubleByte;
        i += 2;
      } else {
        last = static_cast<unsigned char>(word[i]);
        ++i;
      }
    }
    if (i < word.size()) continue;  // half a pair at the end: it could never end on a character
    const unsigned char first = static_cast<unsigned char>(word[0]);
    firstBytes_[first >> 6] |= uint64_t{1} << (first & 63);
    byFirstByte_[first].push_back(
        {static_cast<unsigned>(words_.size()), word.size() > 1 ? static_cast<unsigned char>(word[1]) : -1});
    words_.push_back(std::move(word));
    lastCharacters_.push_back(last);
  }
}

size_t WordList::MatchCandidates(std::string_view upper, size_t pos, int* lastCharacter) const {
  const int second = pos + 1 < upper.size() ? static_cast<unsigned char>(upper[pos + 1]) : -2;
  for (const Candidate& candidate : byFirstByte_[static_cast<unsigned char>(upper[pos])]) {
    if (candidate.second >= 0 && candidate.second != second) continue;
    const std::string& word = words_[candidate.index];
    if (HasAt(upper, pos, word)) {
      if (lastCharacter) *lastCharacter = lastCharacters_[candidate.index];
      return word.size();
    }
  }
  return 0;
}

LineRuns GetLineAttributes(std::string_view line, const LinkScanOptions& options) {
  if (const void* nul = std::memchr(line.data(), '\0', line.size()))
    line = line.substr(0, static_cast<const char*>(nul) - line.data());
  LineRuns result;
  const std::string upperCopy = UpperCaseAscii(line);
  const std::string_view u = upperCopy;
  const size_t n = u.size();
  RunWriter runs(result, n);

  const bool queryHits = options.queryHits && !options.queryWord.empty();
  const bool highlights = options.highlightWords && !options.highlightList.empty();
  enum class Mode { normal, url, tag } mode = Mode::normal;
  int libraryState = 0;  // 1 after "#", 2 library digits, 3 after "-", 4 file digits
  size_t libraryStart = 0;
  bool numberPending = false;
  size_t numberStart = 0;
  bool idPending = false;
  size_t idStart = 0;
  bool atSign = false;
  bool tagClosed = false;
  int previous = kNoCharacter;

  size_t i = 0;
  while (i < n) {
    int c = static_cast<unsigned char>(u[i]);
    if (mode == Mode::normal) {
      // Query hits, then highlighted words; a repetition without a gap joins the run.
      size_t length = 0;
      int attribute = 0;
      int last = kNoCharacter;
      if (queryHits && (length = options.queryWord.MatchAt(u, i, &last)) != 0) attribute = ATTR_QUERY_HIT;
      else if (highlights && (length = options.highlightList.MatchAt(u, i, &last)) != 0) attribute = ATTR_HIGHLIGHT;
      if (attribute) {
        size_t j = i + length;
        while (HasAt(u, j, u.substr(i, length))) j += length;
        runs.AddSpan(i, attribute, j);
        previous = last;
        i = j;
        continue;
      }

      // A URL or a tag starts here; its run goes in after the runs that end here.
      const size_t here = i;
      int opens = 0;
      if (options.urls && StartsUrl(u, i)) opens = ATTR_URL;
      else if (c == 0x01) opens = ATTR_FIELD_TAG;

      if (options.libraryFiles) {
        const bool digit = IsDigit(c);
        switch (libraryState) {
          case 1: libraryState = digit ? 2 : 0; break;
          case 2: libraryState = c == '-' ? 3 : digit ? 2 : 0; break;
          case 3: libraryState = digit ? 4 : 0; break;
          case 4:
            if (!digit) {
              runs.AddSpan(libraryStart, ATTR_LIBRARY_FILE, i);
              libraryState = 0;
            }
            break;
          default: break;
        }
        // The byte that ended a reference may start the next one.
        if (libraryState == 0) {
          const size_t prefix = c == 'D' && HasAt(u, i, "DL#") ? 2 : c == 'L' && HasAt(u, i, "LIB#") ? 3 : 0;
          if (prefix) {
            libraryState = 1;
            libraryStart = i;
            i += prefix;  // on to the "#", which this step goes past
            c = '#';
          }
        }
      }

      if (options.messageNumbers && libraryState == 0) {
        if (!numberPending) {
          if (c == '#' && previous != '.' && !IsIdentifier(previous)) {
            numberPending = true;
            numberStart = i;
          }
        } else if (!IsDigit(c)) {
          if (i - numberStart > 1) runs.AddSpan(numberStart, ATTR_MESSAGE_NUMBER, i);
          numberPending = false;
        }
      }

      if (options.mailAddresses) {
        if (!idPending) {
          if (IsIdentifier(c) && !IsIdentifier(previous)) {
            idPending = true;
            idStart = i;
          }
        } else if (!atSign) {
          if (c == '@') {
            atSign = true;
          } else if (!IsIdentifier(c)) {
            if (IsUserId(u, idStart, i)) runs.AddSpan(idStart, ATTR_MAIL_ADDRESS, i);
            idPending = false;
          }
        } else if (!IsIdentifier(c)) {
          if (IsIdentifier(previous)) runs.AddSpan(idStart, ATTR_MAIL_ADDRESS, i);
          idPending = false;
          atSign = false;
        }
      }

      if (opens) {
        // The URL takes the text from here: a word begun on its first letter
        // must not run on past it and swallow an ID or address after it.
        if (opens == ATTR_URL) idPending = atSign = false;
        runs.Open(here, opens);
        mode = opens == ATTR_URL ? Mode::url : Mode::tag;
        tagClosed = false;
      }
    } else if (mode == Mode::url) {
      if (c < '-' || c > '~') {
        runs.Close(i);
        mode = Mode::normal;
      }
    } else if (tagClosed) {
      if (c == 0x01) {
        tagClosed = false;  // a tag right after a tag continues the run
      } else {
        runs.Close(i);
        mode = Mode::normal;
      }
    } else if (c == 0x02) {
      tagClosed = true;
    }

    const bool pair = IsDBCSLeadByte(static_cast<unsigned char>(c)) && i + 1 < n;
    previous = pair ? kDoubleByte : c;
    i += pair ? 2 : 1;
  }

  // What is still open at the line's end.
  if (idPending) {
    if (atSign ? IsIdentifier(previous) : IsUserId(u, idStart, n)) runs.AddSpan(idStart, ATTR_MAIL_ADDRESS, n);
  }
  if (numberPending && n - numberStart > 1) runs.AddSpan(numberStart, ATTR_MESSAGE_NUMBER, n);
  if (libraryState == 4) runs.AddSpan(libraryStart, ATTR_LIBRARY_FILE, n);
  runs.Finish();
  return result;
}
