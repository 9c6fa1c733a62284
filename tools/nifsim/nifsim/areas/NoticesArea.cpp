/*
 * Lists the weekly notices and turns a range text into the texts of the notices it names. Rows and
 * Show both number a notice through NumberOf, so a number seen in the list finds the same notice
 * in Show. Show gathers all texts while it holds the world, lets go of it, and only then sends
 * them and waits for the user between two of them.
 */
#include "nifsim/areas/NoticesArea.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "nifsim/Session.h"

namespace nifsim {

void NoticesArea::Enter(Session& s) {
  bool any = !s.world()->weeklyNotices.empty();
  s.toTop();
  if (!any) {
    s.line(T(Text::NoInformation));
    s.line(T(Text::PromptTop));
    return;
  }
  s.push(std::make_unique<NoticesArea>());
  s.line(T(Text::NoticesNew));
  s.send(Rows(*s.world()));
  s.send("\r\n");
  s.send(T(Text::PromptTop));
}

namespace {

// A notice without a positive number of its own takes its place in the list, counted from one:
// index 2 gives 3.
int NumberOf(const WeeklyNotice& n, size_t i) { return n.number > 0 ? n.number : static_cast<int>(i + 1); }

// "1-3,5" into its numbers; false for any other text.
bool ParseRanges(const std::string& text, std::vector<int>* out) {
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    int a = 0;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) a = a * 10 + (text[j++] - '0');
    // No digit at this place, as in "1,,3", makes the whole text invalid.
    if (j == i || a > 9999) return false;
    int b = a;
    if (j < text.size() && text[j] == '-') {
      size_t k = ++j;
      b = 0;
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) b = b * 10 + (text[j++] - '0');
      if (j == k || b < a || b > 9999) return false;
    }
    for (int n = a; n <= b; ++n) out->push_back(n);
    if (j < text.size() && text[j] != ',') return false;
    // Steps over the comma, or past the end after the last item. A closing comma is taken: "1,"
    // ends the loop with i = 2 and gives just 1.
    i = j + 1;
  }
  return !out->empty();
}

}  // namespace

std::string NoticesArea::Rows(const World& w) {
  if (w.weeklyNotices.empty()) return {};
  std::string out = "\r\n" + T(Text::NoticesHeader);
  for (size_t i = 0; i < w.weeklyNotices.size(); ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%2d", NumberOf(w.weeklyNotices[i], i));
    out += "\r\n  " + std::string(number) + "  " + w.weeklyNotices[i].title;
  }
  return out;
}

bool NoticesArea::Show(Session& s, const std::string& ranges) {
  std::vector<int> numbers;
  if (!ParseRanges(ranges, &numbers)) return false;
  std::vector<std::string> texts;
  {
    auto w = s.world();
    if (w->weeklyNotices.empty()) return false;
    // The texts keep the order of the ranges, and a number named twice comes twice.
    for (int n : numbers) {
      for (size_t i = 0; i < w->weeklyNotices.size(); ++i) {
        const WeeklyNotice& notice = w->weeklyNotices[i];
        if (NumberOf(notice, i) != n) continue;
        char head[32];
        std::snprintf(head, sizeof head, "No.%2d %s ", n, notice.date.c_str());
        std::string text = head + notice.title;
        for (const std::string& l : notice.lines) text += "\r\n" + l;
        texts.push_back(text);
      }
    }
  }
  // A proper range text that matches no notice is refused here and counts as handled; false is
  // kept for text that is no range.
  if (texts.empty()) {
    s.refuse(Text::UnknownCommand);
    return true;
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    // The first text follows the range's echo, the others the empty line's.
    s.send(texts[i]);
    if (i + 1 == texts.size()) break;
    s.line(T(Text::NoticesMore));
    s.send("\r\n");
    s.send(T(Text::PromptTop));
    // Only "E" stops; any other answer, an empty line too, brings the next text.
    if (UpperAscii(s.wire().readLine().bytes) == "E") {
      s.prompt();
      return true;
    }
  }
  s.line(T(Text::NoticesEnd));
  s.send("\r\n");
  s.send(T(Text::PromptTop));
  return true;
}

std::string NoticesArea::prompt(Session&) const { return "\r\n" + T(Text::PromptTop); }

}  // namespace nifsim
