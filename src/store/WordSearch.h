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

 private:
  bool Verify(const char* at, const char* end) const;
  size_t Candidates(std::string_view text, size_t from) const;

  std::string word_;  // upper-cased at single-byte positions without match case
  bool matchCase_;
  unsigned char first_[2];
  unsigned char last_[2];
};

// Drops a trailing lead byte that has no trail byte.
std::string_view CutDanglingLead(std::string_view word);

}  // namespace qvstore
