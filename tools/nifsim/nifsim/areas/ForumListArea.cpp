/*
 * Serves the forum directory as a small state machine: a category number leads to Chosen, an entry
 * number or ALL prints entries and leads to Listed, and an empty line goes back to Menu. The
 * chosen category is kept as its 1-based number, not as a pointer, and list() looks it up again
 * under the world's lock for each entry. The lock is released before the pager or a question waits
 * for input.
 */
#include "nifsim/areas/ForumListArea.h"

#include "nifsim/Session.h"

namespace nifsim {

ForumListArea::ForumListArea() {
  // The list never leaves this area, so the handler may use it.
  command("ALL", [this](Session& s, const std::string&) {
    // Before a category is chosen category_ may still be 0, which list() would turn into an
    // out-of-range index.
    if (state_ != State::Chosen) return s.refuse(Text::UnknownCommand);
    list(s, 0, -1);
  });
}

void ForumListArea::Enter(Session& s) {
  std::vector<std::string> names;
  for (const auto& c : s.world()->forumList.categories) names.push_back(c.name);
  s.toTop();
  s.push(std::make_unique<ForumListArea>());
  s.send(Text::ForumListHeader);
  for (size_t i = 0; i < names.size(); ++i) s.line(std::to_string(i + 1) + ". " + names[i]);
  s.line(T(Text::PromptTop));
}

std::string ForumListArea::prompt(Session&) const {
  if (state_ == State::Chosen) return "\r\n" + T(Text::EntryChoice);
  return "\r\n" + T(Text::PromptTop);
}

void ForumListArea::emptyLine(Session& s) {
  state_ = State::Menu;
  s.prompt();
}

bool ForumListArea::number(Session& s, int n) {
  if (state_ == State::Chosen) {
    list(s, n - 1, n - 1);
    return true;
  }
  // In Menu and in Listed the number picks a category, so another one can be opened straight after
  // a listing.
  size_t entries = 0;
  {
    auto w = s.world();
    const auto& cats = w->forumList.categories;
    if (n < 1 || static_cast<size_t>(n) > cats.size()) return false;
    entries = cats[static_cast<size_t>(n - 1)].entries.size();
  }
  if (entries == 0) {
    state_ = State::Menu;
    s.line(T(Text::NoInformation));
    s.line(T(Text::PromptTop));
    return true;
  }
  category_ = n;
  state_ = State::Chosen;
  s.line(HostText::Fill(Text::InfoCount, {std::to_string(entries)}));
  s.prompt();
  return true;
}

// Lists entries first..last (last -1: all) of the chosen category.
void ForumListArea::list(Session& s, int first, int last) {
  int count = 0;
  bool maru = false;
  int pageLines = 0;
  {
    auto w = s.world();
    count = static_cast<int>(w->forumList.categories.at(static_cast<size_t>(category_ - 1)).entries.size());
    maru = w->forumList.endWithMaru;
    pageLines = w->forumList.pageLines;
  }
  // With five entries ALL becomes 0..4 and the number 3 becomes 2..2, while 6 becomes 5..5 and is
  // refused. The refusal comes before the state changes, so the client can still choose again.
  if (last < 0) last = count - 1;
  if (first < 0 || first > last || last >= count) return s.refuse(Text::UnknownCommand);
  state_ = State::Listed;
  PagerSpec spec{pageLines > 0 ? PagerStyle::More : PagerStyle::None, pageLines, true};
  // One entry at a time, copied out whole under the lock (the pager waits for
  // input); the buffers are reused from entry to entry.
  std::string text;
  std::vector<size_t> ends;
  std::vector<std::string_view> lines;
  for (int i = first; i <= last; ++i) {
    ends.clear();
    lines.clear();
    {
      auto w = s.world();
      const auto& entries = w->forumList.categories.at(static_cast<size_t>(category_ - 1)).entries;
      // The lock was free while the pager waited, so the entries may have become fewer since they
      // were counted.
      if (static_cast<size_t>(i) >= entries.size()) break;
      const ForumListEntry& e = entries[static_cast<size_t>(i)];
      text.assign(HostText::Fill(Text::ForumEntryHead, {e.name, e.shortName}));
      ends.push_back(text.size());
      size_t total = text.size();
      for (const auto& l : e.lines) total += l.size();
      text.reserve(total);
      for (const auto& l : e.lines) {
        text += l;
        ends.push_back(text.size());
      }
    }
    // Ends of 10, 25 and 25 give the pieces 0-10, 10-25 and an empty line. The views point into
    // text, so they are made after its last append, and text must stay unchanged until page()
    // returns.
    for (size_t k = 0, start = 0; k < ends.size(); start = ends[k++])
      lines.emplace_back(text.data() + start, ends[k] - start);
    s.send(HostText::Fill(Text::Keisai, {std::to_string(i + 1), std::to_string(count)}));
    s.send("\r\n");
    s.page(lines, spec);
    if (i < last) {
      s.send("\r\n");
      s.send(Text::PromptNext);
      // This only waits for the client; whatever is typed at "next>" is dropped.
      s.wire().readLine();
    }
  }
  if (maru) {
    s.send(Text::ListEndMaru);
    s.send(Text::PromptTop);
  } else {
    s.line(T(Text::PromptTop));
  }
}

}  // namespace nifsim
