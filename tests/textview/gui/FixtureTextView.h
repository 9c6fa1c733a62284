// A text view over fixed CP932 lines with simple caret moves and per-line
// colour runs: what the message pane and the terminal give the base, reduced
// to a table. Used by the widget tests and the window picture.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "store/DbcsText.h"
#include "textview/core/TextGrid.h"
#include "textview/gui/TextView.h"

// Serves lines from a vector and answers the base view's questions about text, dimming and colour
// from plain containers that a test fills in directly. Caret moves are worked out on the
// tab-expanded text, so a column counts bytes after expansion, not bytes of the stored line.
class FixtureTextView : public CTextView {
 public:
  using CTextView::CTextView;
  std::vector<std::string> lines;                               // CP932
  std::map<int, std::vector<qvtext::AttributeRun>> runsByLine;  // on the expanded text
  std::map<std::string, std::vector<qvtext::AttributeRun>> runsByText;
  std::vector<int> dimmed;

  std::string GetLine(int line) const override {
    // A line outside the table reads as empty, so its length in MoveCaret is 0.
    return line >= 0 && line < static_cast<int>(lines.size()) ? lines[line] : std::string();
  }
  int GetLineCount() const override { return static_cast<int>(lines.size()); }
  bool IsLineDimmed(int line) override { return std::find(dimmed.begin(), dimmed.end(), line) != dimmed.end(); }
  void GetLineAttributes(const std::string& text, std::vector<qvtext::AttributeRun>& runs) override {
    auto it = runsByText.find(text);
    // Runs are looked up by the text itself, so equal lines share them; a text without an entry
    // gets the base's runs.
    if (it != runsByText.end()) runs = it->second;
    else CTextView::GetLineAttributes(text, runs);
  }
  // Move and select commands share their cases: only the new position is computed here, nothing
  // about the selection.
  TextPos MoveCaret(TextPos c, int, int pageLines, UINT command) override {
    const int count = GetLineCount();
    auto length = [&](int l) { return static_cast<int>(ExpandTabs(0, GetLine(l)).size()); };
    auto next = [&](int l, int col) {
      const std::string t = ExpandTabs(0, GetLine(l));
      const auto roles = qvtext::ByteRoles(t);
      // Role 1 marks the first of two bytes: from column 4 on such a byte the caret goes to 6,
      // otherwise to 5.
      return col < static_cast<int>(t.size()) && roles[col] == 1 ? col + 2 : col + 1;
    };
    switch (command) {
      case ID_CARET_RIGHT:
      case ID_SELECT_RIGHT: c.column = std::min(next(c.line, c.column), length(c.line)); break;
      case ID_CARET_LEFT:
      case ID_SELECT_LEFT:
        c.column = qvtext::StepOffTrail(ExpandTabs(0, GetLine(c.line)), std::max(c.column - 1, 0));
        break;
      case ID_CARET_DOWN:
      case ID_SELECT_DOWN: c.line = std::min(c.line + 1, count - 1); break;
      case ID_CARET_UP:
      case ID_SELECT_UP: c.line = std::max(c.line - 1, 0); break;
      case ID_CARET_PAGE_DOWN:
      case ID_SELECT_PAGE_DOWN: c.line = std::min(c.line + pageLines, count - 1); break;
      case ID_CARET_PAGE_UP:
      case ID_SELECT_PAGE_UP: c.line = std::max(c.line - pageLines, 0); break;
      case ID_CARET_HOME:
      case ID_SELECT_HOME: c.column = 0; break;
      case ID_CARET_END:
      case ID_SELECT_END: c.column = length(c.line); break;
      case ID_CARET_TEXT_START:
      case ID_SELECT_TEXT_START: c = {0, 0}; break;
      case ID_CARET_TEXT_END:
      case ID_SELECT_TEXT_END: c = {length(count - 1), count - 1}; break;
      default: break;
    }
    // Vertical moves keep the column, which may not fit the new line: column 10 on a line of 4
    // bytes becomes 4. The clamp comes first, then the step off the second half of a double-byte
    // character.
    c.column = std::min(c.column, length(c.line));
    c.column = qvtext::StepOffTrail(ExpandTabs(0, GetLine(c.line)), c.column);
    return c;
  }
};
