// The mail area's column rules on arbitrary bytes: the input is cut into
// lines at LF; each line goes through the list-line parser, the header
// splitter (with the forwarded-line rule over the next line) and the
// "From:" splitter, and the whole array through the MIME scan and the
// uuencode watch. Fields come from their line and keep to their widths.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "patrol/areas/MailLines.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Within(std::string_view part, std::string_view whole) {
  return part.empty() || whole.find(part) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  mailtext::UuWatch uu;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    mailtext::ListLine l;
    if (mailtext::ParseListLine(line, &l)) {
      Check(line.size() >= mailtext::kListLineLength && mailtext::IsMailKey(l.key));
      Check(l.sender.size() <= 16 && l.subject.size() <= 40 && l.date.size() <= 5);
      Check(Within(l.sender, line) && Within(l.subject, line));
    }
    const std::string& header = mailtext::IsForwardedLine(line) && i + 1 < lines.size() ? lines[i + 1] : line;
    const mailtext::Header h = mailtext::SplitHeader(header);
    Check(h.name.size() <= 16 && h.id.size() <= 12 && h.dateTime.size() <= 14);
    Check(Within(h.name, header) && Within(h.id, header) && Within(h.dateTime, header));
    const mailtext::FromLine f = mailtext::SplitFromLine(line);
    Check(f.name.size() <= 39 && Within(f.address, line));
    uu.Feed(line);
  }
  const std::string boundary = mailtext::FindMimeBoundary(lines);
  if (!boundary.empty()) {
    bool found = false;
    for (size_t i = 3; i < lines.size(); ++i) found |= lines[i] == boundary;
    Check(found);
  }
  return 0;
}
