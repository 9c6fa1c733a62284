/*
 * Converts a window placement to and from a fixed 44-byte record and picks the state a window is
 * shown in. Encode and Decode must keep the same field order, as the record carries no field
 * names.
 */
#include "shell/core/Placement.h"

namespace placement {

namespace {

void Put(std::vector<uint8_t>& out, int32_t v) {
  // Unsigned shifts put the low byte first whatever the sign: -2 becomes FE FF FF FF.
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// Reads four bytes without a bounds check; Decode has verified the total size beforehand.
int32_t Get(const std::vector<uint8_t>& in, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(in[at + static_cast<size_t>(i)]) << (8 * i);
  return static_cast<int32_t>(u);
}

}  // namespace

std::vector<uint8_t> Encode(const WINDOWPLACEMENT& p) {
  std::vector<uint8_t> out;
  out.reserve(kSize);
  Put(out, static_cast<int32_t>(kSize));
  Put(out, static_cast<int32_t>(p.flags));
  Put(out, static_cast<int32_t>(p.showCmd));
  Put(out, p.ptMinPosition.x);
  Put(out, p.ptMinPosition.y);
  Put(out, p.ptMaxPosition.x);
  Put(out, p.ptMaxPosition.y);
  Put(out, p.rcNormalPosition.left);
  Put(out, p.rcNormalPosition.top);
  Put(out, p.rcNormalPosition.right);
  Put(out, p.rcNormalPosition.bottom);
  return out;
}

std::optional<WINDOWPLACEMENT> Decode(const std::vector<uint8_t>& in) {
  if (in.size() != kSize) return std::nullopt;
  WINDOWPLACEMENT p;
  p.length = static_cast<UINT>(Get(in, 0));
  p.flags = static_cast<UINT>(Get(in, 4));
  p.showCmd = static_cast<UINT>(Get(in, 8));
  p.ptMinPosition = {Get(in, 12), Get(in, 16)};
  p.ptMaxPosition = {Get(in, 20), Get(in, 24)};
  p.rcNormalPosition = {Get(in, 28), Get(in, 32), Get(in, 36), Get(in, 40)};
  return p;
}

bool IsMinimized(UINT showCmd) {
  return showCmd == SW_SHOWMINIMIZED || showCmd == SW_MINIMIZE || showCmd == SW_SHOWMINNOACTIVE;
}

UINT ResultingShowCommand(UINT saved, UINT start) {
  if (IsMinimized(saved)) saved = SW_SHOWNORMAL;
  // Applied after the minimized test, so a start command can still minimize: saved 3 with start 7
  // gives 7, while saved 2 with start 1 gives 1.
  if (start != SW_SHOWNORMAL) saved = start;
  return saved;
}

}  // namespace placement
