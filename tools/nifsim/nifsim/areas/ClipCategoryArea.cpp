/*
 * Shows one category from a copy and reads its articles by range. Entering pushes the area before
 * the list or text is sent, so ranges typed afterwards arrive here. Read looks the category up
 * again each time and adds the numbers shown to read_, which emptyLine uses to decide whether to
 * ask about deletion. Deletion changes the world itself, so later lookups no longer find those
 * articles.
 */
#include "nifsim/areas/ClipCategoryArea.h"

#include <algorithm>
#include <cstdio>

#include "nifsim/Session.h"
#include "nifsim/areas/BoardArea.h"

namespace nifsim {

ClipCategoryArea::ClipCategoryArea(int number, bool askDelete) : number_(number) {
  command("E", [askDelete](Session& s, const std::string&) {
    // The answer is not used, so leaving with "E" deletes nothing.
    if (askDelete) s.ask(Text::ClipDelete);
    // Goes back to the clipping menu itself, past the news list if the category was entered from
    // there.
    s.popTo("clipping");
    s.line(T(Text::PromptTop));
  });
}

void ClipCategoryArea::Enter(Session& s, int number) {
  ClipCategory cat;
  bool found = false;
  {
    auto w = s.world();
    if (const ClipCategory* c = w->findClipCategory(number)) {
      cat = *c;
      found = true;
    }
  }
  if (!found) return s.refuse(Text::NoSuchCategory);
  s.push(std::make_unique<ClipCategoryArea>(number, cat.askDelete));
  std::vector<std::string> lines;
  if (cat.articles.empty()) {
    lines = cat.text;
  } else {
    if (!cat.noHeader) s.line(T(Text::ClipTitleHeader));
    s.send("\r\n");
    for (const ClipArticle& a : cat.articles) {
      char head[32];
      // The date is cut or padded to 11 bytes, so titles line up for numbers up to three digits;
      // even the longest int makes 26 bytes, which fits head.
      std::snprintf(head, sizeof head, "%3d   %-11.11s ", a.number, a.date.c_str());
      lines.push_back(head + a.title);
    }
    s.page(lines, cat.pager);
    s.prompt();
    return;
  }
  // With neither articles nor text, one line made from the number and name stands in.
  if (lines.empty()) lines.push_back(HostText::Fill(Text::ClipCategoryText, {std::to_string(number), cat.name}));
  s.page(lines, PagerSpec{});
  s.prompt();
}

std::string ClipCategoryArea::prompt(Session&) const { return "\r\n" + T(Text::PromptTop); }

// Turned back into text so that "7" and "7-9" take the same path through Read.
bool ClipCategoryArea::number(Session& s, int n) { return Read(s, std::to_string(n)); }

bool ClipCategoryArea::text(Session& s, const std::string& line) { return Read(s, line); }

// Each article's lines, "next>" between them (its answer read), and "＞"
// after the last; any number not in the category refuses the whole range.
bool ClipCategoryArea::Read(Session& s, const std::string& ranges) {
  const auto numbers = BoardArea::Ranges(ranges);
  if (!numbers) return false;
  ClipCategory cat;
  {
    auto w = s.world();
    const ClipCategory* c = w->findClipCategory(number_);
    if (!c) return false;
    cat = *c;
  }
  // These pointers lead into the local copy cat, which is not changed after this point. All
  // numbers are resolved before the first article is sent, so a refusal never follows a partial
  // reading.
  std::vector<const ClipArticle*> chosen;
  for (int n : *numbers) {
    auto it =
        std::find_if(cat.articles.begin(), cat.articles.end(), [n](const ClipArticle& a) { return a.number == n; });
    if (it == cat.articles.end()) {
      s.line(T(Text::BoardRefusal));
      s.line(T(Text::PromptTop));
      return true;
    }
    chosen.push_back(&*it);
  }
  for (size_t k = 0; k < chosen.size(); ++k) {
    s.page(chosen[k]->lines, cat.pager);
    s.send("\r\n");
    // Reading an article twice records it twice, which is harmless because deletion only tests
    // whether a number is present.
    read_.push_back(chosen[k]->number);
    if (k + 1 < chosen.size()) {
      s.send(Text::PromptNext);
      s.wire().readLine();
    }
  }
  s.send(T(Text::PromptTop));
  return true;
}

// After a read: the delete question; "2" and "1" take the articles read out
// of the category. The session then stands where it entered the category.
void ClipCategoryArea::emptyLine(Session& s) {
  if (read_.empty()) return s.prompt();
  const std::vector<int> read = read_;
  const int category = number_;
  // Cleared before the questions, so the same reading is not asked about again; the local copy
  // keeps the numbers for the deletion.
  read_.clear();
  const std::string what = s.ask(Text::ClipDelete);
  // "1" empties the whole category without a further question, while "2" removes only the articles
  // read and needs a "1" to the confirmation. Other answers delete nothing. The world is taken
  // only after the last answer is in.
  if (what == "1" || (what == "2" && s.ask(Text::ClipDeleteConfirm) == "1")) {
    auto w = s.world();
    for (ClipCategory& c : w->clipCategories) {
      if (c.number != category) continue;
      std::erase_if(c.articles, [&](const ClipArticle& a) {
        return what == "1" || std::find(read.begin(), read.end(), a.number) != read.end();
      });
    }
  }
  s.pop();  // this area is gone from here on
  s.prompt();
}

}  // namespace nifsim
