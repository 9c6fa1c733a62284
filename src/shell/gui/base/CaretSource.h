// What the status bar's caret pane reads from the active view: the caret's
// line and column (0-based). The text views implement it.
#pragma once

class CaretSource {
 public:
  virtual ~CaretSource() = default;
  // False when the view shows no caret now.
  virtual bool GetCaretPosition(int* line, int* column) const = 0;
};
