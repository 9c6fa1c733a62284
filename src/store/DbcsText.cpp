#include "store/DbcsText.h"

#include <climits>
#include <cstring>

#include "platform/Cp932.h"
#include "store/StoreDocument.h"

namespace {

using qv::IsDBCSLeadByte;

constexpr char kFullWidthBlank[] = "\x81\x40";

}  // namespace

std::string_view UpToNul(std::string_view text) {
  const void* nul = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size());
  return nul ? text.substr(0, static_cast<const char*>(nul) - text.data()) : text;
}

int GetDbcsByteClass(size_t position, std::string_view text) {
  if (position >= text.size()) return 0;
  if (std::memchr(text.data(), '\0', position + 1)) return 0;
  // Bytes that could be lead bytes pair up from the last byte before them that
  // cannot be one (that byte always ends a character): an odd run before the
  // position makes it a trail byte.
  size_t run = 0;
  while (run < position && IsDBCSLeadByte(text[position - run - 1])) ++run;
  if (run % 2 == 1) return 2;
  return IsDBCSLeadByte(text[position]) ? 1 : 0;
}

std::string CopyTextDbcsSafe(std::string_view src, size_t size) {
  if (size == 0) return {};
  src = UpToNul(src);
  size_t limit = size - 1;
  size_t i = 0;
  while (i < src.size()) {
    size_t n = qv::Cp932CharLength(src, i);
    // A lead byte with nothing after it is half a pair: it is never copied.
    if (IsDBCSLeadByte(src[i]) && n == 1) break;
    if (i + n > limit) break;
    i += n;
  }
  return std::string(src.substr(0, i));
}

void CopyTextDbcsSafe(char* dest, std::string_view src, size_t size) {
  size_t n = src.size() < size ? src.size() : size;
  if (const void* nul = n ? std::memchr(src.data(), '\0', n) : nullptr) n = static_cast<const char*>(nul) - src.data();
  CopyNulFreeTextDbcsSafe(dest, src.substr(0, n), size);
}

void CopyTextDbcsSafe(char* dest, const char* src, size_t size) {
  if (!dest || size == 0) return;
  std::string_view s = src ? std::string_view(src, BoundedStrLen(src, size)) : std::string_view();
  std::string copy = CopyTextDbcsSafe(s, size);
  std::memcpy(dest, copy.data(), copy.size());
  dest[copy.size()] = '\0';
}

std::string_view TrimRightSpacesView(std::string_view text) {
  text = UpToNul(text);
  // A text whose last byte is neither a blank, nor the second byte of the
  // full-width one, nor a lead byte ends in a character that stays.
  if (!text.empty()) {
    const char last = text.back();
    if (last != ' ' && last != kFullWidthBlank[1] && !IsDBCSLeadByte(last)) return text;
  }
  // One forward walk: keep = the end of the last character that stays.
  size_t keep = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t n = qv::Cp932CharLength(text, i);
    bool blank;
    if (n == 2) blank = i >= 1 && text.compare(i, 2, kFullWidthBlank) == 0;  // its second byte at 2 or later
    else blank = text[i] == ' ' || IsDBCSLeadByte(text[i]);                  // a dangling lead byte ends the text
    i += n;
    if (!blank) keep = i;
  }
  return text.substr(0, keep);
}

std::string_view TrimSpacesView(std::string_view text) {
  text = UpToNul(text);
  size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  return TrimRightSpacesView(text.substr(first));
}

std::string TrimRightSpaces(std::string_view text) { return std::string(TrimRightSpacesView(text)); }

std::string TrimSpaces(std::string_view text) { return std::string(TrimSpacesView(text)); }

size_t BoundedStrLen(const char* text, size_t max) { return text ? strnlen(text, max) : 0; }

size_t StringLength(const char* text) { return text ? std::strlen(text) : 0; }

const char* FindCR(const char* text) { return text ? std::strchr(text, '\r') : nullptr; }

char* NextLine(char** cursor, int* length) {
  if (length) *length = 0;
  if (!cursor || !*cursor || **cursor == '\0') return nullptr;
  char* line = *cursor;
  char* cr = std::strchr(line, '\r');
  size_t n;
  if (cr) {
    n = static_cast<size_t>(cr - line);
    *cr = '\0';
    char* next = cr + 1;
    if (*next == '\n') ++next;
    *cursor = next;
  } else {
    n = std::strlen(line);
    *cursor = line + n;
  }
  if (length) *length = n > INT_MAX ? INT_MAX : static_cast<int>(n);
  return line;
}

int GetTabSpace() {
  const StoreDocument* doc = GetOpenDocument();
  int tab = doc ? doc->GetTabSpace() : 8;
  return tab >= 1 ? tab : 8;  // a width below 1 would divide by zero
}

std::string ExpandTabs(int startColumn, std::string_view text) {
  text = UpToNul(text);
  const long long tab = GetTabSpace();
  std::string out;
  out.reserve(text.size());
  long long column = startColumn;
  for (char c : text) {
    if (c == '\t') {
      long long used = ((column % tab) + tab) % tab;
      long long blanks = tab - used;
      out.append(static_cast<size_t>(blanks), ' ');
      column += blanks;
    } else {
      out += c;
      ++column;
    }
  }
  return out;
}

const char* FindWrapPosition(const char* text, int columns) {
  if (!text || *text == '\0') return nullptr;
  const long long tab = GetTabSpace();
  long long column = 0;
  bool inSpan = false;
  const char* spanStart = nullptr;
  const char* p = text;
  while (*p != '\0') {
    const char* here = p;
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == 0x01) {
      spanStart = p;
      inSpan = true;
      ++p;
    } else if (c == 0x02) {
      inSpan = false;
      ++p;
      // An overlong span at the start of the line breaks at its end, so the
      // caller always advances.
      if (spanStart == text && column > columns) return *p ? p : nullptr;
    } else if (c == '\t') {
      column += tab - column % tab;
      ++p;
    } else if (IsDBCSLeadByte(c)) {
      if (p[1] == '\0') return nullptr;
      column += 2;
      p += 2;
    } else {
      column += 1;
      ++p;
    }
    if (column > columns) {
      const char* at = inSpan ? spanStart : here;
      if (at != text) return at;
      // The first character or span alone is wider than the line: the break
      // goes after it.
      if (!inSpan) return *p ? p : nullptr;
    }
  }
  return nullptr;
}

void CollectWrapOffsets(const char* text, std::vector<uint32_t>& offsets) {
  offsets.push_back(0);
  if (!text) return;
  const char* p = text;
  while (const char* next = FindWrapPosition(p, 80)) {
    offsets.push_back(static_cast<uint32_t>(next - text));
    p = next;
  }
}

void SplitString(std::vector<std::string>& out, std::string_view text, std::string_view separator) {
  out.clear();
  text = UpToNul(text);
  if (text.empty()) return;
  if (separator.empty()) {
    out.emplace_back(text);
    return;
  }
  size_t pieceStart = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, separator.size(), separator) == 0) {
      out.emplace_back(text.substr(pieceStart, i - pieceStart));
      i += separator.size();
      pieceStart = i;
      continue;
    }
    i += qv::Cp932CharLength(text, i);
  }
  if (pieceStart < text.size()) out.emplace_back(text.substr(pieceStart));
}

std::string JoinStrings(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const std::string& item : items) {
    out += item;
    out += separator;
  }
  return out;
}

namespace {

// First position at a character boundary where needle starts; npos when none.
size_t FindAtBoundary(std::string_view text, std::string_view needle) {
  for (size_t i = 0; i < text.size(); i += qv::Cp932CharLength(text, i))
    if (text.compare(i, needle.size(), needle) == 0) return i;
  return std::string_view::npos;
}

// Takes the "RE:" reference off a subject: the number answered, and the
// subject without the reference.
int TakeReplyNumber(std::string* subject) {
  std::string_view s = *subject;
  if (s.size() <= 5) return 0;
  size_t p = FindAtBoundary(s, "RE:");
  if (p == std::string_view::npos) p = FindAtBoundary(s, "Re:");
  if (p == std::string_view::npos) p = FindAtBoundary(s, "re:");
  if (p == std::string_view::npos || s.size() - p <= 3) return 0;
  size_t q = p + 3;
  if (s[q] == '#') ++q;
  size_t digitsEnd = q;
  long long value = 0;
  while (digitsEnd < s.size() && s[digitsEnd] >= '0' && s[digitsEnd] <= '9') {
    value = value * 10 + (s[digitsEnd] - '0');
    if (value > INT_MAX) return 0;  // not a message number
    ++digitsEnd;
  }
  if (digitsEnd == q) return 0;
  bool atEnd = digitsEnd == s.size();
  if (!atEnd && s[digitsEnd] != ' ' && s[digitsEnd] != '/' && s[digitsEnd] != ':') return 0;
  // The separator after the digits goes too, when there is one.
  size_t restStart = atEnd ? digitsEnd : digitsEnd + 1;
  *subject = std::string(s.substr(0, p)) + std::string(s.substr(restStart));
  return static_cast<int>(value);
}

}  // namespace

void ParseSubject(std::string_view subject, std::string_view separators, std::string* title, std::string* handleName,
                  int* numberAnswered) {
  std::string s(UpToNul(subject));
  int number = TakeReplyNumber(&s);
  if (numberAnswered) *numberAnswered = number;

  // The separator characters, each a whole one- or two-byte character.
  std::vector<std::string_view> seps;
  std::string_view sepText = UpToNul(separators);
  for (size_t i = 0; i < sepText.size();) {
    size_t n = qv::Cp932CharLength(sepText, i);
    if (!(n == 1 && IsDBCSLeadByte(sepText[i]))) seps.push_back(sepText.substr(i, n));
    i += n;
  }

  std::string_view view = s;
  size_t found = std::string_view::npos, foundLength = 0;
  if (!seps.empty()) {
    for (size_t i = 0; i < view.size() && found == std::string_view::npos;) {
      size_t n = qv::Cp932CharLength(view, i);
      for (std::string_view sep : seps) {
        if (sep.size() == n && view.compare(i, n, sep) == 0) {
          found = i;
          foundLength = n;
          break;
        }
      }
      i += n;
    }
  }
  std::string handle, rest;
  if (found != std::string_view::npos && found >= 1) {
    handle = std::string(view.substr(0, found));
    rest = std::string(view.substr(found + foundLength));
  } else {
    rest = s;
  }
  if (title) *title = TrimSpaces(rest);
  if (handleName) *handleName = TrimSpaces(handle);
}
