#include "store/PathNames.h"

#include <sys/stat.h>
#include <cstring>

#include "platform/Cp932.h"
#include "platform/Environment.h"
#include "store/DbcsText.h"

namespace {

using qv::IsDBCSLeadByte;

constexpr size_t kEnvironmentLimit = 260;

// '/' and '\' separate folders; the callers say whether ':' (a drive) does too.
// Only single-byte characters are looked at, so a trail byte 0x5C never counts.
bool IsSeparatorChar(char c, bool withColon) { return c == '/' || c == '\\' || (withColon && c == ':'); }

// Position of the last separator character, npos when there is none.
size_t LastSeparator(std::string_view text, bool withColon) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < text.size();) {
    size_t n = qv::Cp932CharLength(text, i);
    if (n == 1 && IsSeparatorChar(text[i], withColon)) last = i;
    i += n;
  }
  return last;
}

bool HasSeparator(std::string_view text) { return LastSeparator(text, false) != std::string_view::npos; }

// Position of the first or last '.' that starts a character, npos when none.
size_t FindDot(std::string_view text, bool last) {
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < text.size();) {
    size_t n = qv::Cp932CharLength(text, i);
    if (n == 1 && text[i] == '.') {
      found = i;
      if (!last) break;
    }
    i += n;
  }
  return found;
}

// Whether the text's last character is a separator (not the trail byte of a pair).
bool EndsWithSeparator(std::string_view text) {
  if (text.empty()) return false;
  size_t last = LastSeparator(text, false);
  return last == text.size() - 1;
}

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsKeptPunctuation(unsigned char c) {
  static constexpr char kKept[] = " .$%'-_@~!(){}^#&+,;=[]`";
  return c != '\0' && std::strchr(kKept, c) != nullptr;
}

bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

bool OnlyDots(std::string_view s) { return s.find_first_not_of('.') == std::string_view::npos; }

// The first bytes of text that fit in limit bytes without cutting a pair (a
// lead byte with nothing after it is half a pair too).
std::string_view CutPairSafe(std::string_view text, size_t limit) {
  size_t i = 0;
  while (i < text.size()) {
    size_t n = qv::Cp932CharLength(text, i);
    if (i + n > limit || (n == 1 && IsDBCSLeadByte(text[i]))) break;
    i += n;
  }
  return text.substr(0, i);
}

}  // namespace

std::string GetFileNamePart(std::string_view path, NameOrigin origin) {
  std::string text(UpToNul(path));
  if (origin == NameOrigin::user) text = qv::ExpandEnvironmentStrings(text, kEnvironmentLimit);
  size_t sep = LastSeparator(text, true);
  return sep == std::string::npos ? text : text.substr(sep + 1);
}

std::string GetFolderPart(std::string_view path) {
  std::string_view text = UpToNul(path);
  size_t sep = LastSeparator(text, true);
  if (sep == std::string_view::npos) return {};
  std::string out(text.substr(0, sep + 1));
  if (text[sep] == ':') out += '/';
  return out;
}

std::string JoinPath(std::string_view folder, std::string_view name, NameOrigin origin) {
  std::string_view n = UpToNul(name);
  while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
  if (origin == NameOrigin::outside) {
    // A name from outside is one component inside the folder, or nothing. The
    // file system takes every '/' as a separator, even one after a lead byte.
    if (n.empty() || n == "." || n == ".." || n.find('/') != std::string_view::npos || HasSeparator(n)) return {};
  } else if (HasSeparator(n)) {
    return std::string(n);
  }
  std::string_view f = UpToNul(folder);
  if (f.empty()) return std::string(n);
  std::string out = qv::ExpandEnvironmentStrings(f, kEnvironmentLimit);
  if (!EndsWithSeparator(out)) out += '/';
  out += n;
  return out;
}

std::string FormatName83(std::string_view fileName) {
  std::string_view name = UpToNul(fileName);
  if (name.empty()) return {};
  size_t dot = FindDot(name, false);
  std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  std::string out(CutPairSafe(base, 8));
  out.resize(8, ' ');
  out += '.';
  out += CutPairSafe(ext, 3);
  return out;
}

std::string MakeFileNameSafe(std::string_view name, bool shortForm) {
  std::string_view in = UpToNul(name);
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (IsDBCSLeadByte(c)) {
      if (i + 1 < in.size() && IsTrailByte(static_cast<unsigned char>(in[i + 1]))) {
        out.append(in.substr(i, 2));
        i += 2;
      } else {
        // A lead byte without its trail byte is no character of a name.
        out += ' ';
        ++i;
      }
      continue;
    }
    if (IsAsciiAlnum(c) || c > 0x80 || IsKeptPunctuation(c)) out += static_cast<char>(c);
    else out += ' ';
    ++i;
  }
  if (shortForm) {
    if (out.size() > 12) {
      size_t cut = 12;
      // Only whole pairs are left in out, so a forward walk finds a lead byte at 11.
      if (CutPairSafe(out, 12).size() == 11) cut = 11;
      out.resize(cut);
    }
    std::string compact;
    bool dotSeen = false;
    for (char c : out) {
      if (c == ' ') {
        if (dotSeen) break;
        continue;
      }
      if (c == '.') dotSeen = true;
      compact += c;
    }
    out = std::move(compact);
  }
  if (out.empty() || OnlyDots(out)) return "_";
  return out;
}

int GetExtensionNumber(std::string_view fileName) {
  std::string_view name = UpToNul(fileName);
  size_t dot = FindDot(name, true);
  if (dot == std::string_view::npos || name.size() - dot - 1 != 3) return -1;
  unsigned char kind = static_cast<unsigned char>(name[dot + 1]);
  unsigned char letter = static_cast<unsigned char>(name[dot + 2]);
  unsigned char digit = static_cast<unsigned char>(name[dot + 3]);
  bool kindOk = (kind >= '0' && kind <= '7') || (kind >= 'A' && kind <= 'Z') || kind == 'a' || kind == 'b';
  if (!kindOk || letter < 'A' || letter > 'Z' || digit < '0' || digit > 0x7E) return -1;
  return (digit - '0') * 26 + (letter - 'A');
}

BOOL IsPlainFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || path.find('\0') != std::string::npos) return FALSE;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? TRUE : FALSE;
}
