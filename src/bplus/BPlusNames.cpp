/*
 * Turns a host's file name into a plain local one and compares a host's upload name with the
 * registered file. Names are walked as CP932 characters, because the second byte of a pair can
 * equal '\' or a letter. BPlusDownloadName cuts out the last path component, blanks unsuitable
 * bytes and refuses what is then no name; its result is what BPlusJoinName expects.
 */
#include "bplus/BPlusNames.h"

#include <cstdio>
#include <cstring>

#include "platform/Cp932.h"

namespace {

bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Length of the character at i: 2 for a lead byte with a valid trail byte.
size_t CharLength(std::string_view s, size_t i) {
  // A lead byte at the end or before an invalid trail byte counts as one byte, so a separator
  // after it is still seen.
  return qv::IsDBCSLeadByte(s[i]) && i + 1 < s.size() && IsTrailByte(static_cast<unsigned char>(s[i + 1])) ? 2 : 1;
}

// The text after the last '/', '\' or ':' that is not the trail of a pair.
std::string_view NamePart(std::string_view s) {
  // A name ending in a separator leaves an empty part, which BPlusDownloadName refuses.
  size_t start = 0;
  for (size_t i = 0; i < s.size();) {
    size_t len = CharLength(s, i);
    if (len == 1 && (s[i] == '/' || s[i] == '\\' || s[i] == ':')) start = i + 1;
    i += len;
  }
  return s.substr(start);
}

// Letters, digits, pairs, bytes above 0x80 and a few punctuation marks stay;
// every other byte becomes a blank.
std::string SafeName(std::string_view s) {
  static constexpr char kKept[] = " .$%'-_@~!(){}^#&+,;=[]`";
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t len = CharLength(s, i);
    unsigned char c = static_cast<unsigned char>(s[i]);
    // strchr also finds the terminating NUL, so c != 0 is needed to turn a NUL byte into a blank.
    if (len == 2 || c > 0x80 || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
        (c != 0 && std::strchr(kKept, c)))
      out.append(s.substr(i, len));
    else out += ' ';
    i += len;
  }
  // A name made up of dots alone, such as "...", becomes "_".
  if (out.find_first_not_of('.') == std::string::npos) return std::string(1, '_');
  return out;
}

}  // namespace

std::string BPlusDownloadName(std::string_view hostName) {
  std::string_view part = NamePart(hostName);
  if (part.empty() || part == "." || part == "..") return {};
  std::string name = SafeName(part);
  // Stripping blanks can uncover a reserved name: " .." becomes "..", so the test is repeated
  // below.
  size_t first = name.find_first_not_of(' ');
  name = first == std::string::npos ? std::string() : name.substr(first);
  // The one rule the file system itself holds: a single component.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return {};
  return name;
}

std::string BPlusJoinName(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

// The number replaces the last extension: "A.B.TXT" with 7 gives "A.B.0007". A name whose only dot
// comes first is kept whole, and 10000 wraps to ".0000".
std::string BPlusNumberedName(std::string_view name, unsigned number) {
  size_t dot = name.rfind('.');
  std::string_view base = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
  char digits[8];
  std::snprintf(digits, sizeof digits, ".%04u", number % 10000);
  return std::string(base) + digits;
}

bool BPlusIsRegisteredUpload(std::string_view hostName, std::string_view registeredPath) {
  size_t slash = registeredPath.rfind('/');
  std::string_view registered = slash == std::string_view::npos ? registeredPath : registeredPath.substr(slash + 1);
  // Equal lengths keep the indexing of registered below in range.
  if (registered.empty() || hostName.size() != registered.size()) return false;
  for (size_t i = 0; i < hostName.size();) {
    size_t len = CharLength(hostName, i);
    if (len == 2) {
      // Pairs must match exactly; folding case in a trail byte would equate different characters.
      if (hostName.substr(i, 2) != registered.substr(i, 2)) return false;
    } else {
      unsigned char a = static_cast<unsigned char>(hostName[i]);
      unsigned char b = static_cast<unsigned char>(registered[i]);
      auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c; };
      if (lower(a) != lower(b)) return false;
    }
    i += len;
  }
  return true;
}
