// Where the display rows of one paragraph begin: the row width by quoting,
// English word wrap, kinsoku and face marks. The text sender uses the same
// routine to cut a text into lines. It takes the settings it is given and
// keeps nothing between calls.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "store/EditorSettings.h"

namespace qvtext {

// Fills rowStarts with the offset of every display row's first byte (0 first)
// and returns the row count (at least 1). The text is a byte view: a NUL is
// one column like any other byte, and no terminator is needed.
int ComputeLineBreaks(std::string_view text, const EditorSettings& settings, std::vector<uint32_t>& rowStarts);

// Whether the character (its one or two bytes) is in a kinsoku set. A set
// entry that starts with a lead byte is compared as a pair, others as one byte.
bool IsKinsokuBegin(std::string_view character, const EditorSettings& settings);
bool IsKinsokuEnd(std::string_view character, const EditorSettings& settings);
bool IsInKinsokuSet(std::string_view character, std::string_view set);

}  // namespace qvtext
