/*
 * Runs the link scanner over a text file and prints, for each line, its attribute runs and then
 * the text of each run that is not normal. Tabs are expanded first, and the scan, the printed
 * offsets and the link lookup all use that expanded line. Both input files are read before
 * anything is printed, so an unreadable one leaves no partial output.
 */
#include "cli/LinksDump.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/Cp932.h"
#include "store/DbcsText.h"
#include "textview/core/LinkScan.h"
#include "textview/core/LinkText.h"

namespace {

// Returns nullopt when the file cannot be opened; an empty file gives an empty list instead. A
// final line feed adds no empty line: "a", CR LF, "b", LF gives "a" and "b".
std::optional<std::vector<std::string>> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

const char* KindName(int attribute) {
  switch (attribute) {
    case ATTR_URL: return "url";
    case ATTR_HIGHLIGHT: return "highlight";
    case ATTR_FIELD_TAG: return "tag";
    case ATTR_MAIL_ADDRESS: return "id/address";
    case ATTR_MESSAGE_NUMBER: return "number";
    case ATTR_LIBRARY_FILE: return "library";
    case ATTR_QUERY_HIT: return "query";
    default: return "normal";
  }
}

// As the view shows it: field tags in brackets.
std::string Shown(std::string text) {
  // Replacing single bytes before the conversion is sound because a CP932 trail byte is 0x40 or
  // higher, so 1 and 2 cannot be half of a character.
  for (char& c : text) {
    if (c == '\x01') c = '[';
    if (c == '\x02') c = ']';
  }
  return qv::Cp932ToUtf8(text);
}

}  // namespace

int DumpLinks(std::ostream& out, const std::string& path, const std::string& wordsPath) {
  const std::optional<std::vector<std::string>> lines = ReadLines(path);
  if (!lines) {
    std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
    return 2;
  }
  LinkScanOptions options;
  if (!wordsPath.empty()) {
    const std::optional<std::vector<std::string>> words = ReadLines(wordsPath);
    if (!words) {
      std::fprintf(stderr, "%s: cannot be read\n", wordsPath.c_str());
      return 2;
    }
    options.highlightList = WordList(*words);
  }
  int number = 0;
  for (const std::string& raw : *lines) {
    const std::string line = ExpandTabs(0, raw);
    const LineRuns runs = GetLineAttributes(line, options);
    out << "line " << ++number << ": " << Shown(line) << "\n  runs:";
    if (runs.count == 0) out << " none";
    // Each pair is the run's byte offset in the expanded line and its attribute number.
    for (const AttributeRun& run : runs) out << ' ' << run.offset << ':' << run.attribute;
    out << '\n';
    for (int k = 0; k < runs.count; ++k) {
      const int attribute = runs.runs[k].attribute;
      if (attribute == ATTR_NORMAL) continue;
      // A run stores just its start; it ends where the next begins, or at the end of the line.
      // With runs at 0 and 5 in a 12-byte line, they cover bytes 0 to 4 and 5 to 11.
      const int end = k + 1 < runs.count ? runs.runs[k + 1].offset : static_cast<int>(line.size());
      const std::string text = line.substr(runs.runs[k].offset, end - runs.runs[k].offset);
      out << "  " << KindName(attribute) << " \"" << Shown(text) << '"';
      if (IsLinkAttribute(attribute)) {
        // Looks the link up at the first byte of the run. A run with a link attribute may still
        // give no link, and then just its text is printed.
        const std::optional<LinkHit> hit = LinkAt(line, runs, runs.runs[k].offset);
        if (hit) out << " -> " << Shown(LinkStatusText(hit->text, hit->kind));
      }
      out << '\n';
    }
  }
  return 0;
}
