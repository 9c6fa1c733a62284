// ExpandEnvironmentStrings over the process environment.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// %NAME% is replaced by the variable's value; unknown names and a lone '%'
// stay as written. When the result would not fit in limit bytes (terminator
// included, like the Win32 buffer), the text is returned unexpanded.
std::string ExpandEnvironmentStrings(std::string_view text, size_t limit = 260);

}  // namespace qv
