// Display wrapping and tab expansion with random widths and tab sizes: break
// offsets strictly increase, never fall inside a pair, and the loops end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TextFuzzSupport.h"
#include "store/DbcsText.h"

using fuzzsupport::Check;
using fuzzsupport::IsTrailPosition;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  int columns = static_cast<int>(data[0]) - 4;                   // -4 to 251
  fuzzsupport::TabDocument doc(static_cast<int>(data[1] % 17));  // 0 falls back to 8
  int startColumn = static_cast<int>(data[2]) - 8;
  std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
  // The wrap functions get a C string and no length, so offsets are checked against the text up to
  // its first NUL.
  std::string terminated = text.substr(0, text.find('\0'));

  const char* p = terminated.c_str();
  const char* end = p + terminated.size();
  size_t steps = 0;
  while (const char* next = FindWrapPosition(p, columns)) {
    // A break at the very end would open an empty last row, so next must stay below end.
    Check(next > p && next < end);
    // Measured from the start of the text, not from p, because what counts as a trail byte depends
    // on the bytes before it.
    Check(!IsTrailPosition(terminated, static_cast<size_t>(next - terminated.c_str())));
    p = next;
    Check(++steps <= terminated.size());
  }

  std::vector<uint32_t> offsets;
  CollectWrapOffsets(terminated.c_str(), offsets);
  // Even an empty text has one row, starting at 0.
  Check(!offsets.empty() && offsets[0] == 0);
  for (size_t i = 1; i < offsets.size(); ++i) {
    Check(offsets[i] > offsets[i - 1] && offsets[i] < terminated.size());
    Check(!IsTrailPosition(terminated, offsets[i]));
  }

  std::string expanded = ExpandTabs(startColumn, text);
  Check(expanded.find('\t') == std::string::npos);
  Check(expanded.size() >= terminated.size());
  // The largest tab size is 16, so no byte should grow beyond 16: three tabs may give 48 blanks,
  // within the limit of 64.
  Check(expanded.size() <= terminated.size() * 16 + 16);
  return 0;
}
