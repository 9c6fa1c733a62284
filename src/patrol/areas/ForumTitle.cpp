/*
 * Cuts a captured forum opening into the forum's name, its short name and the text above the title
 * line. Split lets FindTitleLine pick that line by how the opening ended, then looks for the two
 * markers in it; the result is written only once every check has passed.
 */
#include "patrol/areas/ForumTitle.h"

#include "patrol/areas/NavigatorPrompts.h"
#include "platform/Cp932.h"
#include "store/DbcsText.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kMaxShortName = 8;

// The title line and the text before it, by where the opening ended.
bool FindTitleLine(std::string_view text, int endIndex, std::string_view* line, std::string_view* before) {
  if (endIndex == CForumTitle::kEndedByForumPrompt) {
    const size_t p = text.rfind(kLineEnd);
    if (p == std::string_view::npos) {
      *line = text;
      *before = {};
    } else {
      *line = text.substr(p + kLineEnd.size());
      *before = text.substr(0, p);
    }
    return true;
  }
  if (endIndex != CForumTitle::kEndedByMenu) return false;
  // The last line counts as the first from the end; CR and LF are never
  // trail bytes, so a plain search is safe.
  size_t end = text.size();
  // Each pass drops one line from the end: in "A\r\nT\r\nx\r\ny\r\nz" the three passes drop z, y
  // and x, so the title line becomes T and the text before it A.
  for (int i = 0; i < 3; ++i) {
    // At 0, end - 1 would wrap round and the search would start again from the end of the text.
    if (end == 0) return false;
    const size_t p = text.rfind(kLineEnd, end - 1);
    if (p == std::string_view::npos) return false;
    end = p;
  }
  const size_t start = end == 0 ? std::string_view::npos : text.rfind(kLineEnd, end - 1);
  if (start == std::string_view::npos) {
    *line = text.substr(0, end);
    *before = {};
  } else {
    *line = text.substr(start + kLineEnd.size(), end - start - kLineEnd.size());
    *before = text.substr(0, start);
  }
  return true;
}

}  // namespace

bool CForumTitle::IsShortNameForm(std::string_view name) {
  if (name.empty() || name.size() > kMaxShortName) return false;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

bool CForumTitle::Split(std::string_view text, int endIndex, CForumTitle* out) {
  std::string_view line, before;
  if (!FindTitleLine(text, endIndex, &line, &before)) return false;
  const std::string_view open = navprompt::kTitleOpen;
  const std::string_view close = navprompt::kTitleClose;
  if (line.size() <= 9 || line.substr(0, open.size()) != open) return false;
  // "＞    " only where a character starts.
  size_t found = std::string_view::npos;
  // Steps by whole characters, since a CP932 trail byte can equal a lead byte and a plain search
  // could match across two characters.
  for (size_t i = open.size(); i < line.size();) {
    if (line.substr(i, close.size()) == close) {
      found = i;
      break;
    }
    i += qv::Cp932CharLength(line, i);
  }
  if (found == std::string_view::npos) return false;
  const std::string shortName = TrimSpaces(line.substr(found + close.size()));
  if (!IsShortNameForm(shortName)) return false;
  out->name.assign(line.substr(open.size(), found - open.size()));
  out->shortName = shortName;
  out->opening.assign(before);
  return true;
}
