/*
 * Lists numbered titles, then lets the caller read articles by range. Both lists work on their own
 * copy of the forum: they build the rows and a matching table of Article entries, page the rows
 * and hand the table to TakeRanges. That loop reads the wire directly until an empty line, "E", a
 * refusal or a command ends it. Ranges does the parsing and is public and static, so other areas
 * can use it too.
 */
#include "nifsim/areas/BoardArea.h"

#include <cstdio>

#include "nifsim/Session.h"

namespace nifsim {
namespace {

// lines points into the caller's Forum copy, which has to outlive the entry; the callers keep it
// in a local until TakeRanges returns.
struct Article {
  int number;
  const std::vector<std::string>* lines;
};

// Gives exactly width bytes: at width 5 "ABC" gains two spaces, while at width 8 a ten-byte id
// loses its last two.
std::string Pad(const std::string& s, size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// Three is a minimum width: 7 becomes two spaces and "7", but 1234 keeps all four digits.
std::string Number3(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%3d", n);
  return buf;
}

// The ranges typed at the "＞" after a list, until "E" or an empty line
// (the area's prompt again) or a command (run as at that prompt). Ranges
// naming an article not there (or any, when the board refuses) get the
// refusal and "＞", and the area takes commands again.
void TakeRanges(Session& s, const std::vector<Article>& all, const PagerSpec& pager, bool refuses) {
  for (;;) {
    const std::string in = s.wire().readLine().bytes;
    if (in.empty() || UpperAscii(in) == "E") return s.prompt();
    std::vector<const Article*> chosen;
    auto numbers = BoardArea::Ranges(in);
    // The "＞" after a list is the area's prompt as well: a command goes on there.
    if (!numbers) return s.runCommand(in);
    // A refusing board skips the lookup, yet the text has been parsed by now, so commands still
    // work there.
    bool bad = refuses;
    if (!bad) {
      for (int n : *numbers) {
        const Article* found = nullptr;
        for (const auto& a : all)
          if (a.number == n) found = &a;
        // A null pointer may go into chosen here, but bad then ends the request before chosen is
        // read. One missing number therefore refuses the whole range and no article is shown.
        if (!found) bad = true;
        chosen.push_back(found);
      }
    }
    if (bad) {
      s.line(T(Text::BoardRefusal));
      s.line(T(Text::PromptTop));
      return;
    }
    for (size_t k = 0; k < chosen.size(); ++k) {
      s.page(*chosen[k]->lines, pager);
      s.send("\r\n");
      // The answer to "next>" is read only to wait for the caller and is then dropped; the last
      // article has no such stop.
      if (k + 1 < chosen.size()) {
        s.send(Text::PromptNext);
        s.wire().readLine();
      }
    }
    s.send(Text::ArticleChoice);
  }
}

}  // namespace

BoardArea::BoardArea(std::string shortName) : short_(std::move(shortName)) {
  // The handler captures its own copy of the name, so it doesn't depend on this object.
  std::string sn = short_;
  command("REA", [sn](Session& s, const std::string&) {
    Forum f;
    {
      auto w = s.world();
      const Forum* p = w->findForum(sn);
      if (!p) return s.prompt();
      f = *p;
    }
    if (f.board.empty()) return s.prompt();
    std::vector<std::string> lines;
    std::vector<Article> all;
    for (const auto& a : f.board) {
      lines.push_back(Number3(a.number) + "   " + Pad(a.id, 8) + "  " + Pad(a.date, 5) + "         " + a.title);
      // The loop variable must stay a reference, or this address would point into a temporary copy
      // of the article.
      all.push_back({a.number, &a.lines});
    }
    s.line(T(Text::BoardHeader));
    s.send("\r\n");
    s.page(lines, f.pager);
    s.line(T(Text::ArticleChoice));
    TakeRanges(s, all, f.pager, f.boardRefuses);
  });
}

std::string BoardArea::prompt(Session&) const { return "\r\n" + T(Text::PromptBbs); }

void BoardArea::Announcements(Session& s, const std::string& shortName) {
  Forum f;
  {
    auto w = s.world();
    const Forum* p = w->findForum(shortName);
    if (!p) return s.prompt();
    f = *p;
  }
  if (f.announcements.empty()) return s.prompt();
  // With the menu on, any answer but "1" goes back to the prompt, and the rows gain a category
  // column.
  if (f.announcementMenu) {
    s.line(T(Text::AnnMenu));
    s.line(T(Text::PromptTop));
    if (s.wire().readLine().bytes != "1") return s.prompt();
  }
  std::vector<std::string> lines;
  std::vector<Article> all;
  for (const auto& a : f.announcements) {
    std::string line = Number3(a.number) + "   " + Pad(a.date, 8) + "    ";
    if (f.announcementMenu) line += Pad(a.category, 4);
    lines.push_back(line + a.title);
    all.push_back({a.number, &a.lines});
  }
  s.line(T(Text::AnnHeader));
  s.send("\r\n");
  s.page(lines, f.pager);
  s.line(T(Text::ArticleChoice));
  TakeRanges(s, all, f.pager, false);
}

void BoardArea::Enter(Session& s, const std::string& shortName) {
  bool error = false;
  {
    auto w = s.world();
    const Forum* p = w->findForum(shortName);
    // An unknown forum and a board set to fail give the same message, and no area is pushed for
    // either.
    error = !p || p->boardError;
  }
  if (error) {
    s.line(T(Text::BoardError));
    return s.prompt();
  }
  s.push(std::make_unique<BoardArea>(shortName));
  s.prompt();
}

// For "3-5,9" the first pass reads a=3 and b=5 and adds 3, 4, 5; after the comma a=b=9 adds 9.
// Order and duplicates are kept as typed, so "9,3,3" gives 9, 3, 3.
std::optional<std::vector<int>> BoardArea::Ranges(const std::string& text) {
  std::vector<int> out;
  size_t i = 0;
  auto number = [&](int* n) {
    size_t start = i;
    // Stops after six digits, which keeps the value well inside an int; a seventh digit is then
    // neither "-" nor ",", so the text is rejected.
    long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 6) v = v * 10 + (text[i++] - '0');
    *n = static_cast<int>(v);
    return i > start;
  };
  while (i < text.size()) {
    int a = 0, b = 0;
    if (!number(&a)) return std::nullopt;
    b = a;
    if (i < text.size() && text[i] == '-') {
      ++i;
      // Rejects "5-", a reversed "5-3" and a span above 10000, which bounds what one short range
      // can add to the list.
      if (!number(&b) || b < a || b - a > 10000) return std::nullopt;
    }
    for (int n = a; n <= b; ++n) out.push_back(n);
    if (i < text.size()) {
      if (text[i] != ',') return std::nullopt;
      ++i;
      // A comma must be followed by another number, so "3," is not a range.
      if (i == text.size()) return std::nullopt;
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace nifsim
