// Recognition of links, highlighted words, query hits and field tags in one
// shown line of Shift-JIS text: the colour runs the message pane draws and
// the links a click follows. It reads no document; the pane passes its
// settings in as a LinkScanOptions record, prepared once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textview/core/TextAttributes.h"

// The text with the ASCII letters of its single-byte characters upper-cased;
// bytes of double-byte characters stay as they are.
std::string UpperCaseAscii(std::string_view text);

// Words looked for at every position of a line: kept upper-cased as above
// and indexed by their first byte, so that a position is compared only with
// the words that can start there. Empty words, and words ending in half a
// double-byte character, are left out.
class WordList {
 public:
  WordList() = default;
  explicit WordList(const std::vector<std::string>& words);

  bool empty() const { return words_.empty(); }
  // The length of the first word, in list order, that the upper-cased text
  // holds at pos (pos < upper.size()); 0 when none does. *lastCharacter gets
  // the word's last character: its byte, or 0x100 for a double-byte one.
  size_t MatchAt(std::string_view upper, size_t pos, int* lastCharacter = nullptr) const {
    const unsigned char c = static_cast<unsigned char>(upper[pos]);
    if (!(firstBytes_[c >> 6] >> (c & 63) & 1)) return 0;
    return MatchCandidates(upper, pos, lastCharacter);
  }

 private:
  struct Candidate {
    unsigned index;  // into words_
    int second;      // the word's second byte, -1 for a word of one byte
  };
  size_t MatchCandidates(std::string_view upper, size_t pos, int* lastCharacter) const;

  std::vector<std::string> words_;
  std::vector<int> lastCharacters_;
  // A bit per first byte that some word starts with, and the words by first
  // byte in list order.
  std::array<uint64_t, 4> firstBytes_{};
  std::array<std::vector<Candidate>, 256> byFirstByte_{};
};

// The message pane's settings as the recognizer reads them.
struct LinkScanOptions {
  bool urls = true;            // "HTTP://", "FTP://", "GOPHER://"
  bool mailAddresses = true;   // user IDs and addresses with "@"
  bool messageNumbers = true;  // "#" and digits
  bool libraryFiles = true;    // "DL#" and "LIB#" with library and file number
  bool highlightWords = true;
  WordList highlightList;
  bool queryHits = false;
  WordList queryWord;  // the query's word (one entry, or none)

  bool AnyLinkOption() const { return urls || mailAddresses || messageNumbers || libraryFiles; }
};

struct AttributeRun {
  int offset;     // byte offset in the line
  int attribute;  // TEXT_ATTRIBUTE; ATTR_NORMAL means the line's base attribute
};

// At most kMaxRuns runs with strictly increasing offsets, each on a
// character start inside the line, followed by the terminator (0, 0).
struct LineRuns {
  static constexpr int kMaxRuns = 80;
  std::array<AttributeRun, kMaxRuns + 1> runs{};
  int count = 0;  // runs before the terminator

  const AttributeRun* begin() const { return runs.data(); }
  const AttributeRun* end() const { return runs.data() + count; }
};

// The runs of one line as shown (tabs expanded). The line ends at a NUL.
// A link whose start and return to the base attribute do not both fit under
// the cap, or that would overlap a run already given, is left out.
LineRuns GetLineAttributes(std::string_view line, const LinkScanOptions& options);
