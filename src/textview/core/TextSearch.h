// The word match of the composition search, as free functions over paragraph
// texts, so that a search over snapshots taken on the UI thread applies the
// same rule as the composition itself. A match counts only where a character
// of the text starts; without match case only single-byte ASCII letters are
// folded, never trail bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvtext {

bool TextContains(std::string_view text, std::string_view word, bool matchCase);
// Some paragraph contains the word.
bool FindTextInParagraphs(const std::vector<std::string>& paragraphs, std::string_view word, bool matchCase);

}  // namespace qvtext
