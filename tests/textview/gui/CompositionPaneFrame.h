// A message pane's frame for tests and pictures: fixed lines (mode 1) or a
// composition (mode 2), and nothing else of a browser.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "textview/gui/MsgView.h"

namespace qvtest {

// A frame over fixed lines (mode 1) or a composition (mode 2).
class CompositionPaneFrame final : public MsgPaneFrame {
 public:
  int mode = 2;
  std::vector<std::string> lines = {"read only"};
  // Not owned by the frame. It may stay null in mode 2, and then the frame acts as if it had no
  // lines.
  CComDoc* composition = nullptr;
  bool editingTemplate = false;

  int GetDisplayMode() const override { return mode; }
  CComDoc* GetComposition() const override { return composition; }
  bool IsEditingTemplate() const override { return editingTemplate; }
  // A line outside the fixed lines gives an empty string, which ClampPosition relies on when the
  // list is empty.
  std::string GetLine(int line) const override {
    if (mode == 2) return composition ? composition->GetExpandedRowText(line) : std::string();
    return line >= 0 && line < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(line)] : std::string();
  }
  int GetLineCount() const override {
    return mode == 2 ? (composition ? composition->GetRowCount() : 0) : static_cast<int>(lines.size());
  }
  // The key or page arguments are ignored: the caret just goes to the nearest valid cell.
  void MoveCaret(int* outColumn, int* outLine, int column, int line, int, UINT) const override {
    ClampPosition(outColumn, outLine, column, line, nullptr);
  }
  void ClampPosition(int* outColumn, int* outLine, int column, int line, TextPosition* position) const override {
    if (mode == 2 && composition) {
      TextPosition ignored;
      const DisplayPosition at = composition->ClampPosition(position ? *position : ignored, column, line);
      *outColumn = at.column;
      *outLine = at.row;
      return;
    }
    *outLine = std::clamp(line, 0, std::max(GetLineCount() - 1, 0));
    *outColumn = std::clamp(column, 0, static_cast<int>(GetLine(*outLine).size()));
  }
  void StoreCompositionLineCount() override {}
  void LoadMessage(int) override {}
  bool IsCurrentEntry(const CItem*, int) const override { return false; }
  int GetCurrentIndex() const override { return 0; }
  void ActivatePane(int) override {}
  bool HasEnclosurePane() const override { return false; }
};

}  // namespace qvtest
