// The word test of the query over CP932 text: a hit counts only where a
// character of the text starts, and without match case only single-byte
// ASCII letters are folded, never trail bytes. One searcher serves a whole
// search: it is made once from the word and then run over titles, bodies and
// whole blocks of a body file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qvstore {

class WordSearch {
 public:
  // A word ending in a lead byte loses that half character.
  WordSearch(std::string_view word, bool matchCase);

  bool IsEmpty() const { return word_.empty(); }
  const std::string& Word() const { return word_; }
  // Whether the word starts at a character start of text. text[0] must be a
  // character start; an LF is one too, since it is never a trail byte.
  bool Contains(std::string_view text) const;
  // The first hit at or after from (a character start), npos when none.
  size_t Find(std::string_view text, size_t from = 0) const;
  // The first position at or after from whose bytes hold the word, folded
  // bytewise without match case, whatever the characters: what Find starts
  // from. A block of several texts is filtered with it in one pass.
  size_t FindBytes(std::string_view text, size_t from = 0) const {
    if (word_.empty()) return from <= text.size() ? from : std::string_view::npos;
    return Candidates(text, from);
  }

 private:
  bool Verify(const char* at, const char* end) const;
  size_t Candidates(std::string_view text, size_t from) const;

  std::string word_;  // upper-cased at single-byte positions without match case
  bool matchCase_;
  // The filter's two byte positions in the word, and the values each may
  // have in the text (two where a letter folds).
  size_t pos_[2] = {0, 0};
  unsigned char bytes_[2][2] = {};
};

// Drops a trailing lead byte that has no trail byte.
std::string_view CutDanglingLead(std::string_view word);

}  // namespace qvstore
