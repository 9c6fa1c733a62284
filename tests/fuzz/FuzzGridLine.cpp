// The grid layout of one line under random bytes, runs and start and end
// columns: items in increasing column order covering each column at most
// once, none starting on the second byte of a pair, none past the line, and
// attributes from 1 to 10 only. The search and word bounds on the same line
// stay inside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TextFuzzSupport.h"
#include "textview/core/TextGrid.h"

using fuzzsupport::Check;

namespace {
class OneLine : public qvtext::TextLineSource {
 public:
  explicit OneLine(std::string line) : line_(std::move(line)) {}
  std::string GetLine(int line) const override { return line == 0 ? line_ : std::string(); }
  int GetLineCount() const override { return 1; }

 private:
  std::string line_;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int start = static_cast<int8_t>(data[0]);
  const int end = static_cast<int8_t>(data[1]) * 6;
  const size_t runCount = data[2] % 100;
  const int base = data[3] % 12;
  size_t pos = 4;
  std::vector<qvtext::AttributeRun> runs;
  for (size_t i = 0; i < runCount && pos + 2 <= size; ++i, pos += 2)
    runs.push_back({static_cast<int8_t>(data[pos]) * 3, data[pos + 1] % 12});
  if (size - pos > 700) return 0;
  const std::string line(reinterpret_cast<const char*>(data) + pos, size - pos);
  const auto roles = qvtext::ByteRoles(line);
  for (int uniform : {0, 2}) {
    const auto items = qvtext::LayoutGridLine(line, runs, base, start, end, uniform);
    int next = 0;
    for (const auto& it : items) {
      Check(it.column >= next);
      Check(it.cells == 1 || it.cells == 2);
      Check(it.column + it.cells <= static_cast<int>(line.size()));
      Check(roles[it.column] != 2);
      Check(it.cells == 1 || roles[it.column] == 1);
      Check(it.attribute >= 1 && it.attribute <= 10);
      next = it.column + it.cells;
    }
  }
  OneLine source(line);
  for (int column : {0, start < 0 ? -start : start, static_cast<int>(line.size()) - 1}) {
    int s = 0, e = 0;
    qvtext::WordBounds(line, column, &s, &e);
    Check(s >= 0 && s <= e && e <= static_cast<int>(line.size()));
  }
  if (line.size() >= 2) {
    qvtext::FindContext context;
    const auto r = qvtext::FindInSource(source, {line.substr(line.size() / 2, 2), (data[0] & 1) != 0, false}, context);
    if (r.found) Check(r.range.end.column <= static_cast<int>(line.size()) && roles[r.range.start.column] != 2);
  }
  return 0;
}
