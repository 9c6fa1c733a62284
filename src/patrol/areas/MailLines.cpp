/*
 * Takes apart the fixed-column texts of the mail area by byte position in CP932 lines. Columns are
 * cut by Field, which knows from a walk over the line where double-byte pairs stand, and
 * TrimBlanks then drops the padding; ParseListLine and SplitHeader are built on these two. The
 * "From:" line has no columns and is split at its brackets instead. FindMimeBoundary needs the
 * stored lines of a whole mail, while UuWatch is fed line by line as a mail comes in, so one watch
 * serves one mail.
 */
#include "patrol/areas/MailLines.h"

#include "store/DbcsText.h"
#include "store/DisplayText.h"
#include "store/Item.h"

namespace mailtext {

namespace {

constexpr std::string_view kInetGate = "INET GATE";
constexpr std::string_view kForwarded = "\x89\xf1\x91\x97";  // 回送
constexpr std::string_view kFullWidthBlank = "\x81\x40";

// The gap between the two ranges, 0xA0 to 0xDF, holds the half-width katakana, which are single
// bytes and take one column each.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc); }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
  }
  return true;
}

}  // namespace

std::string Field(std::string_view line, size_t start, size_t width) {
  if (start >= line.size()) return {};
  const size_t end = start + width < line.size() ? start + width : line.size();
  // Walk the line from its start, so that each byte's role is known by position.
  size_t i = 0;
  while (i < start) i += (IsLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size()) ? 2 : 1;
  // A pair that straddles the start is stepped over whole. With start 6 and a pair at bytes 5 and
  // 6, the walk goes from 5 to 7 and the field begins at 7.
  size_t first = i;  // past a trail byte that the start cut
  size_t last = first;
  while (i < end) {
    const size_t step = IsLeadByte(static_cast<unsigned char>(line[i])) ? 2 : 1;
    // For the date field, start 22 and width 5 give end 27. A pair at bytes 26 and 27 would reach
    // 28, so the field ends at 26 and loses the half character.
    if (i + step > end) break;  // a pair the end cuts
    i += step;
    last = i;
  }
  if (first > end) first = end;
  return std::string(line.substr(first, last > first ? last - first : 0));
}

std::string TrimBlanks(std::string_view text, bool both) {
  size_t begin = 0;
  size_t endOfText = 0;
  bool seen = false;
  for (size_t i = 0; i < text.size();) {
    const bool pair = IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
    const size_t step = pair ? 2 : 1;
    // The full-width blank counts only where a pair begins. The same two bytes also occur as the
    // trail of one character and a single byte after it, and must not be trimmed there.
    const bool blank = text[i] == ' ' || (pair && text.substr(i, 2) == kFullWidthBlank);
    if (!blank) {
      if (!seen) begin = i;
      seen = true;
      // Moves on with each character that is not blank, so blanks inside the text stay and those
      // after the last such character fall away.
      endOfText = i + step;
    }
    i += step;
  }
  if (!seen) return {};
  // Leading blanks are given back here. A text of blanks alone has already returned empty,
  // whichever way it is trimmed.
  if (!both) begin = 0;
  return std::string(text.substr(begin, endOfText - begin));
}

bool IsMailKey(std::string_view key) {
  if (key.size() != 8) return false;
  for (char c : key) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

bool ParseListLine(std::string_view line, ListLine* out) {
  // This length covers all the fixed positions read below: the key is the last field and ends at
  // 71 + 8 = 79. On either refusal *out is left as it was.
  if (line.size() < kListLineLength) return false;
  std::string key(line.substr(71, 8));
  if (!IsMailKey(key)) return false;
  ListLine l;
  l.key = std::move(key);
  l.sender = TrimBlanks(Field(line, 6, 16), true);
  if (l.sender == kInetGate) {
    // The column names the gateway and not a person, so the sender stays empty.
    // CMailReader::ReadOne takes the name from the "From:" line when the mail itself is read.
    l.internet = true;
    l.sender.clear();
  }
  l.date = TrimBlanks(Field(line, 22, 5), true);
  if (line[29] == 'B') l.contentFlags = CONTENT_BINARY;
  else if (line[29] == 'N') l.contentFlags = CONTENT_NAPLPS;
  // Columns 31 to 70, up to the key. Only trailing blanks go; an indented subject keeps its
  // indent.
  l.subject = TrimBlanks(Field(line, 31, 40), false);
  *out = std::move(l);
  return true;
}

bool IsForwardedLine(std::string_view line) {
  return line.size() >= 18 && line.substr(0, kForwarded.size()) == kForwarded;
}

Header SplitHeader(std::string_view line) {
  Header h;
  h.name = TrimBlanks(Field(line, 4, 16), true);
  if (h.name == kInetGate) {
    h.internet = true;
    h.name.clear();
  }
  h.id = TrimBlanks(Field(line, 22, 12), false);
  h.dateTime = Field(line, 40, 14);
  return h;
}

bool IsFromLine(std::string_view line) { return line.substr(0, 5) == "From:"; }

// Tries "name <address>" first, then "address (name)", and last takes the whole text for both. An
// empty address counts as not found, so "<>" moves on to the next form, which overwrites the name
// set before.
FromLine SplitFromLine(std::string_view line) {
  const std::string_view text = line.size() > 6 ? line.substr(6) : std::string_view();
  FromLine f;
  // '<', '>', '(' and ')' lie below every trail byte: a byte search is safe.
  if (const size_t open = text.find('<'); open != std::string_view::npos) {
    if (const size_t close = text.find('>', open + 1); close != std::string_view::npos) {
      f.address = std::string(text.substr(open + 1, close - open - 1));
      f.name = std::string(text.substr(0, open));
    }
  }
  if (f.address.empty()) {
    if (const size_t open = text.find('('); open != std::string_view::npos) {
      if (const size_t close = text.find(')', open + 1); close != std::string_view::npos) {
        f.name = std::string(text.substr(open + 1, close - open - 1));
        f.address = std::string(text.substr(0, open));
      }
    }
  }
  if (f.address.empty()) {
    f.name = std::string(text);
    f.address = std::string(text);
  }
  f.address = TrimBlanks(f.address, true);
  f.name = CopyTextDbcsSafe(TrimBlanks(f.name, true), 40);
  return f;
}

std::string FindMimeBoundary(const std::vector<std::string>& lines) {
  size_t closing = 0;
  bool found = false;
  // The test sees i before it is lowered, so index 4 is the last one looked at, and with four
  // lines or fewer the loop does not run.
  for (size_t i = lines.size(); i-- > 4;) {
    const std::string& l = lines[i];
    if (l.size() >= 3 && l.compare(l.size() - 2, 2, "--") == 0) {
      closing = i;
      found = true;
      break;
    }
  }
  if (!found) return {};
  // The boundary keeps its leading dashes: a closing line "--abc--" gives "--abc", which must then
  // equal an earlier line in full.
  const std::string boundary = lines[closing].substr(0, lines[closing].size() - 2);
  for (size_t i = 3; i < closing; ++i) {
    if (lines[i] != boundary) continue;
    for (size_t j = i + 1; j < closing; ++j) {
      if (StartsWithNoCase(lines[j], "Content-Type:")) return boundary;
    }
    // The first opening line decides. A later one has fewer lines before the closing line, so it
    // could not find a "Content-Type:" that the first one missed.
    return {};
  }
  return {};
}

void UuWatch::Feed(std::string_view line) {
  // Once a begin line and an "end" have been seen the answer stays true for the mail. An "end"
  // before any begin line is ignored.
  if (complete_) return;
  if (!begun_) {
    if (line.size() >= 10 && line[0] == 'b' && IsUuBeginText(line)) begun_ = true;
  } else if (line == "end") {
    complete_ = true;
  }
}

}  // namespace mailtext
