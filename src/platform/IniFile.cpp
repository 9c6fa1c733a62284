/*
 * Parses the text in one pass into a map of sections, each a map from key to value, with names
 * folded to lower case. Lookups fold the names they are given in the same way, which is what makes
 * them match. Load reads the whole file and passes it to Parse; both empty the map first, so a
 * second load replaces the first.
 */
#include "platform/IniFile.h"

#include <fstream>
#include <iterator>

namespace qv {
namespace {

std::string_view Trim(std::string_view s) {
  // A carriage return counts as blank, so lines ending in CR LF lose it after the split at the
  // line feed.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string IniFile::Fold(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool IniFile::Load(const std::string& path) {
  sections_.clear();
  loaded_ = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  Parse(text);
  return true;
}

void IniFile::Parse(std::string_view text) {
  sections_.clear();
  loaded_ = true;
  std::map<std::string, std::string>* section = nullptr;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // A last line without a line feed takes the rest of the text, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // Without a closing bracket the rest of the line is the name. "[ Net ]" gives "Net", stored
      // as "net".
      const std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
      // A section that appears again continues the earlier one. The pointer stays valid because
      // inserting into a std::map does not move its elements.
      section = &sections_[Fold(name)];
      continue;
    }
    // The first equals sign splits the line, so "a=b=c" gives key "a" and value "b=c". Lines
    // before the first section header are skipped.
    const size_t eq = line.find('=');
    if (!section || eq == std::string_view::npos) continue;
    const std::string key = Fold(Trim(line.substr(0, eq)));
    if (key.empty()) continue;
    // The first occurrence of a key counts.
    section->emplace(key, std::string(Trim(line.substr(eq + 1))));
  }
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                               size_t size) const {
  std::string value(defaultValue);
  const auto s = sections_.find(Fold(section));
  if (s != sections_.end()) {
    const auto k = s->second.find(Fold(key));
    if (k != s->second.end()) value = k->second;
  }
  // One byte is kept for the NUL: size 256 allows 255 bytes, and sizes 0 and 1 both give an empty
  // string. The default value is cut in the same way.
  const size_t limit = size > 0 ? size - 1 : 0;
  if (value.size() > limit) value.resize(limit);
  return value;
}

bool IniFile::Has(std::string_view section, std::string_view key) const {
  const auto s = sections_.find(Fold(section));
  return s != sections_.end() && s->second.count(Fold(key)) != 0;
}

}  // namespace qv
