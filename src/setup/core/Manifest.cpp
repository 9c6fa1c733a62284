/*
 * Reads and writes the payload manifest as tab-separated text and compares version strings.
 * ReadManifest loads a file and hands it to ParseManifest, which checks each field in turn and
 * gives up at the first bad line, so a caller gets either a full list or none. IsSafeRelativeName
 * is also used by the uninstall checks on absolute paths, so loosening it affects both.
 */
#include "setup/core/Manifest.h"

#include <fstream>
#include <sstream>

namespace qv::setup {
namespace {

constexpr const char* kHeader = "# Quorvel payload manifest 1";

// Empty fields are kept: "a", two tabs and "b" give three fields. An empty line gives one empty
// field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

const char* KindName(PayloadKind k) {
  switch (k) {
    case PayloadKind::program: return "program";
    case PayloadKind::library: return "library";
    case PayloadKind::data: return "data";
  }
  return "data";
}

// Only lowercase hex passes, since checksums are compared as plain text elsewhere.
bool IsHex64(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

bool IsSafeRelativeName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  size_t start = 0;
  for (;;) {
    size_t slash = name.find('/', start);
    std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // An empty part means a doubled slash. Whole parts are compared, so "a..b" passes while
    // "a/../b" does not.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

// Blank lines are skipped but still counted, so the number in *error matches the text. error may
// be null.
std::optional<std::vector<PayloadFile>> ParseManifest(const std::string& text, std::string* error) {
  std::istringstream in(text);
  std::string line;
  auto fail = [&](int lineNo, const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  if (!std::getline(in, line) || line != kHeader) return fail(1, "not a payload manifest");
  std::vector<PayloadFile> files;
  int lineNo = 1;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty()) continue;
    auto f = SplitTabs(line);
    if (f.size() != 6) return fail(lineNo, "expected 6 fields");
    PayloadFile p;
    if (f[0] == "program") p.kind = PayloadKind::program;
    else if (f[0] == "library") p.kind = PayloadKind::library;
    else if (f[0] == "data") p.kind = PayloadKind::data;
    else return fail(lineNo, "unknown kind " + f[0]);
    if (f[1] != "0755" && f[1] != "0644") return fail(lineNo, "mode must be 0755 or 0644");
    // The text is octal and only these two values get this far, so no number parsing is needed.
    p.mode = f[1] == "0755" ? 0755 : 0644;
    if (f[2].empty()) return fail(lineNo, "no version");
    p.version = f[2];
    if (!IsHex64(f[3])) return fail(lineNo, "bad SHA-256");
    p.sha256 = f[3];
    if (f[4] != "required" && f[4] != "optional") return fail(lineNo, "expected required or optional");
    p.required = f[4] == "required";
    if (!IsSafeRelativeName(f[5])) return fail(lineNo, "unsafe name");
    p.name = f[5];
    // Two entries with one name would write the same target twice.
    for (auto& other : files)
      if (other.name == p.name) return fail(lineNo, "name listed twice");
    files.push_back(std::move(p));
  }
  // A manifest with only its header is an error, so a successful result has at least one file.
  if (files.empty()) return fail(lineNo, "no files");
  return files;
}

// Writes the fields in the order ParseManifest expects but does not check them.
std::string FormatManifest(const std::vector<PayloadFile>& files) {
  std::string out = std::string(kHeader) + "\n";
  for (auto& f : files) {
    out += KindName(f.kind);
    out += '\t';
    out += f.mode == 0755 ? "0755" : "0644";
    out += '\t' + f.version + '\t' + f.sha256 + '\t' + (f.required ? "required" : "optional") + '\t' + f.name + '\n';
  }
  return out;
}

std::optional<std::vector<PayloadFile>> ReadManifest(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseManifest(ss.str(), error);
}

// Compares part by part as numbers, and a part that has run out counts as 0. "0.10" against "0.9"
// ties on 0, then 10 > 9 gives 1; "1.2" and "1.2.0" are equal. Characters that are not digits are
// passed over.
int CompareVersions(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    unsigned long x = 0, y = 0;
    while (i < a.size() && a[i] != '.') {
      if (a[i] >= '0' && a[i] <= '9') x = x * 10 + static_cast<unsigned long>(a[i] - '0');
      ++i;
    }
    while (j < b.size() && b[j] != '.') {
      if (b[j] >= '0' && b[j] <= '9') y = y * 10 + static_cast<unsigned long>(b[j] - '0');
      ++j;
    }
    if (x != y) return x < y ? -1 : 1;
    if (i < a.size()) ++i;
    if (j < b.size()) ++j;
  }
  return 0;
}

}  // namespace qv::setup
