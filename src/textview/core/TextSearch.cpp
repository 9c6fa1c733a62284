/*
 * Searches CP932 text in two ways. With match case a raw byte search finds candidates, which are
 * then checked against character starts; without it the text is walked character by character and
 * compared with an upper-cased word. The public functions settle the empty word first, because the
 * helpers need at least one byte.
 */
#include "textview/core/TextSearch.h"

#include <cstring>

#include "textview/core/TextChars.h"

namespace qvtext {

namespace {

// Advances from a character start at or before pos to the start at or after pos.
size_t SyncTo(std::string_view text, size_t at, size_t pos) {
  while (at < pos) at += qv::Cp932CharLength(text, at);
  // A result beyond pos means that pos lies inside a pair.
  return at;
}

bool MatchCaseContains(std::string_view text, std::string_view word) {
  size_t charStart = 0;  // a known character start
  size_t from = 0;
  while (from + word.size() <= text.size()) {
    const void* hit = memmem(text.data() + from, text.size() - from, word.data(), word.size());
    if (!hit) return false;
    const size_t pos = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    // charStart is carried from hit to hit, so the text is walked only once. For bytes 83 41 and
    // the word 41 the hit is at 1, the walk lands on 2, and the hit is rejected.
    charStart = SyncTo(text, charStart, pos);
    if (charStart == pos) return true;
    from = pos + 1;
  }
  return false;
}

// The word with its single-byte ASCII letters upper-cased, and for each byte
// whether it folds.
bool FoldedMatchAt(std::string_view text, size_t pos, std::string_view upperWord) {
  // The caller guarantees that pos plus the word's length stays within the text.
  size_t i = 0;
  while (i < upperWord.size()) {
    const unsigned char c = static_cast<unsigned char>(text[pos + i]);
    if (IsDBCSLeadByte(c) && pos + i + 1 < text.size()) {
      // The word would end on the lead byte of a pair in the text, which is no whole character.
      if (i + 1 >= upperWord.size()) return false;
      if (text[pos + i] != upperWord[i] || text[pos + i + 1] != upperWord[i + 1]) return false;
      i += 2;
    } else {
      if (AsciiUpper(c) != static_cast<unsigned char>(upperWord[i])) return false;
      ++i;
    }
  }
  return true;
}

bool IgnoreCaseContains(std::string_view text, std::string_view word, const std::string& upperWord) {
  const unsigned char first = static_cast<unsigned char>(upperWord[0]);
  const bool firstIsLetter = first >= 'A' && first <= 'Z';
  const unsigned char firstLower = firstIsLetter ? static_cast<unsigned char>(first - 'A' + 'a') : first;
  size_t at = 0;
  const size_t n = text.size();
  while (at + word.size() <= n) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    // Stepping over whole pairs keeps a trail byte from being tried as a start. A lead byte at the
    // very end counts as one byte.
    const size_t width = IsDBCSLeadByte(c) && at + 1 < n ? 2 : 1;
    if ((c == first || c == firstLower) && FoldedMatchAt(text, at, upperWord)) return true;
    at += width;
  }
  return false;
}

std::string UpperWord(std::string_view word) {
  std::string upper(word);
  size_t i = 0;
  while (i < upper.size()) {
    // Pairs are skipped because a trail byte can have the value of a small letter and must stay as
    // it is.
    if (IsDBCSLeadByte(upper[i]) && i + 1 < upper.size()) {
      i += 2;
    } else {
      upper[i] = static_cast<char>(AsciiUpper(static_cast<unsigned char>(upper[i])));
      ++i;
    }
  }
  return upper;
}

}  // namespace

bool TextContains(std::string_view text, std::string_view word, bool matchCase) {
  if (word.empty()) return true;
  if (word.size() > text.size()) return false;
  if (matchCase) return MatchCaseContains(text, word);
  return IgnoreCaseContains(text, word, UpperWord(word));
}

bool FindTextInParagraphs(const std::vector<std::string>& paragraphs, std::string_view word, bool matchCase) {
  // An empty word is found as soon as there is a paragraph, even an empty one, but not in an empty
  // list.
  if (word.empty()) return !paragraphs.empty();
  if (matchCase) {
    for (const std::string& p : paragraphs)
      if (MatchCaseContains(p, word)) return true;
    return false;
  }
  // Folded once here and shared by the whole loop.
  const std::string upper = UpperWord(word);
  for (const std::string& p : paragraphs)
    if (p.size() >= word.size() && IgnoreCaseContains(p, word, upper)) return true;
  return false;
}

}  // namespace qvtext
