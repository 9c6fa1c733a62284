// A window's saved placement: the 44 bytes of a WINDOWPLACEMENT (eleven
// little-endian int32) to and from the structure, and the rule that turns a
// saved placement and the start's show command into the state to show. It
// knows no window; the frames map it onto their own.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Win32Types.h"

inline constexpr UINT SW_HIDE = 0;
inline constexpr UINT SW_SHOWNORMAL = 1;
inline constexpr UINT SW_SHOWMINIMIZED = 2;
inline constexpr UINT SW_SHOWMAXIMIZED = 3;
inline constexpr UINT SW_MINIMIZE = 6;
inline constexpr UINT SW_SHOWMINNOACTIVE = 7;
inline constexpr UINT SW_RESTORE = 9;

namespace placement {

inline constexpr size_t kSize = 44;

std::vector<uint8_t> Encode(const WINDOWPLACEMENT& placement);
// Nothing unless the value is exactly 44 bytes.
std::optional<WINDOWPLACEMENT> Decode(const std::vector<uint8_t>& bytes);

bool IsMinimized(UINT showCmd);
// The state a saved placement is shown in: a minimised one becomes normal;
// a show command other than SW_SHOWNORMAL replaces the saved one.
UINT ResultingShowCommand(UINT savedShowCmd, UINT startShowCmd);

}  // namespace placement
