// What a composition tells the panes that show it after a change (the object
// of view hint 80), what a pane is to the composition, and the source of
// clipboard text that Paste reads.
#pragma once

#include <optional>
#include <string>

class CComDoc;

// kind: 0 anything may have changed (redraw all); 1 rows row..row+count;
// 2 from row to the bottom; 4 rows row-1..row+count; 5 rows row-2..row+count;
// 6 the template was detached and its lines became ordinary text.
class CComDocHint {
 public:
  int kind = 0;
  int column = 0;
  int row = 0;
  int count = 0;
  std::string text;
};

// A pane that shows a composition; called on the UI thread.
class CompositionView {
 public:
  virtual ~CompositionView() = default;
  virtual void OnTextChanged(const CComDocHint& hint) = 0;
  // The composition is being destroyed; the pane drops its reference.
  virtual void OnCompositionClosing(CComDoc* document) { (void)document; }
};

// The clipboard's text as CP932 bytes, or nothing when it cannot be opened.
class ClipboardText {
 public:
  virtual ~ClipboardText() = default;
  virtual std::optional<std::string> GetText() = 0;
};
