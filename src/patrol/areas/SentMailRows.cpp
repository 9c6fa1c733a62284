/*
 * Takes captured host texts apart by byte position and keeps no state between calls. The question
 * functions reduce a prompt to a keyword of at most four bytes. The log parser cuts its text with
 * CutAtCr, then reads fixed columns of each line, and the cancel parser does the same for a single
 * line. Returned views point into the caller's text, which must outlive them.
 */
#include "patrol/areas/SentMailRows.h"

#include "patrol/HostPrompts.h"
#include "patrol/areas/MailLines.h"

namespace sentmail {

namespace {

constexpr size_t kKeywordBytes = 4;
// " (1:": the choices line of a question; its keyword is the line before.
constexpr std::string_view kChoices = " (1:";

std::string_view Head(std::string_view text) { return text.substr(0, std::min(text.size(), kKeywordBytes)); }

}  // namespace

std::string_view PromptText(std::string_view text) {
  if (text.size() > 1 && text[0] == '\n') text.remove_prefix(1);
  return text;
}

std::string_view PromptKeyword(std::string_view text) {
  text = PromptText(text);
  const size_t lf = text.rfind('\n');
  if (lf == std::string_view::npos) return Head(text);
  const size_t start = lf + 1;
  // A last line of five bytes or less is taken for a mere input mark, so the keyword comes from
  // the start of the text.
  if (text.size() - start <= 5) return Head(text);
  const std::string_view keyword = Head(text.substr(start));
  if (keyword != kChoices) return keyword;
  // With "AB\nCDEF\n (1:yes" lf is 7 and the break before it is at 2, so the result is "CDEF". The
  // test for lf == 0 keeps lf - 1 from wrapping round.
  const size_t before = lf == 0 ? std::string_view::npos : text.rfind('\n', lf - 1);
  return Head(text.substr(before == std::string_view::npos ? 0 : before + 1));
}

bool IsAbsenceNotice(std::string_view text) {
  constexpr std::string_view marker = kPromptAbsenceNotice;
  // The length test comes first because substr throws when its start lies past the end.
  return text.size() > 18 && text.substr(8, marker.size()) == marker;
}

std::string_view AbsenceNoticeBody(std::string_view text) {
  const size_t lf = text.rfind('\n');
  return lf == std::string_view::npos ? text : text.substr(0, lf + 1);
}

std::vector<std::string> SplitDestinations(std::string_view list) {
  std::vector<std::string> out;
  size_t from = 0;
  // The last piece sets from to size + 1, which ends the loop. "a,,b" gives "a" and "b".
  while (from <= list.size()) {
    size_t comma = list.find(',', from);
    if (comma == std::string_view::npos) comma = list.size();
    if (comma > from) out.emplace_back(list.substr(from, comma - from));
    from = comma + 1;
  }
  return out;
}

bool NeedsInetPrefix(std::string_view destination) {
  return destination.find('@') != std::string_view::npos && destination.substr(0, 5) != "INET:";
}

std::vector<std::string_view> CutAtCr(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t cr = text.find('\r', pos);
    if (cr == std::string_view::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, cr - pos));
    // The byte after the CR is skipped unread, so a closing CR LF yields no empty last line.
    pos = cr + 2;
  }
  return lines;
}

bool ParseSentLog(std::string_view text, std::vector<LogPair>* out) {
  const std::vector<std::string_view> lines = CutAtCr(text);
  // Each mail takes two lines, the columns first and the subject second; a missing second line
  // leaves the subject empty.
  for (size_t i = 0; i < lines.size(); i += 2) {
    const std::string_view first = lines[i];
    if (first.size() < 3 || first[2] != '/') return false;
    LogPair pair;
    pair.sendDate = mailtext::Field(first, 0, 5);
    const std::string state = mailtext::Field(first, 8, 11);
    if (state.rfind("DELETED", 0) == 0) {
      pair.deleted = true;
    } else if (!mailtext::TrimBlanks(state, true).empty()) {
      pair.readAt = state;
    }
    pair.recipient = mailtext::TrimBlanks(mailtext::Field(first, 22, 14), false);
    if (first.size() > 36) pair.name = mailtext::TrimBlanks(mailtext::Field(first, 36, first.size() - 36), false);
    if (i + 1 < lines.size() && lines[i + 1].size() > 6) {
      const std::string_view second = lines[i + 1];
      pair.subject = mailtext::TrimBlanks(mailtext::Field(second, 6, second.size() - 6), false);
    }
    out->push_back(std::move(pair));
  }
  return true;
}

bool ParseCancelLine(std::string_view line, CancelLine* out) {
  if (line.size() <= 14) return false;
  int number = 0;
  bool digits = false;
  for (char c : line.substr(0, 4)) {
    // Blanks are passed over only before the first digit: "  12" gives 12, while "1 2 " stops at
    // 1.
    if (c == ' ' && !digits) continue;
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    digits = true;
  }
  if (!digits) return false;
  out->number = number;
  out->sendDate = mailtext::Field(line, 6, 5);
  out->subject = mailtext::TrimBlanks(mailtext::Field(line, 14, line.size() - 14), false);
  return true;
}

}  // namespace sentmail
