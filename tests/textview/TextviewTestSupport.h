// Helpers of the text-model tests: the editor settings set for a scope, and
// a pane that records every hint and checks that the hints of one operation
// ask to redraw every row whose text changed.
#pragma once

#include <string>
#include <vector>

#include "store/EditorSettings.h"
#include "textview/core/ComDoc.h"

namespace qvtest {

// Sets the current editor settings for its lifetime (the defaults, changed by
// the caller), then restores the defaults.
class ScopedEditorSettings {
 public:
  ScopedEditorSettings();
  explicit ScopedEditorSettings(const EditorSettings& settings);
  ~ScopedEditorSettings();
  void Set(const EditorSettings& settings);
};

EditorSettings Defaults();

class RecordingPane : public CompositionView {
 public:
  explicit RecordingPane(CComDoc* doc);
  ~RecordingPane() override;
  void OnTextChanged(const CComDocHint& hint) override {
    hints.push_back(hint);
    rowsAtHint.push_back(doc->GetRowCount());
  }
  void OnCompositionClosing(CComDoc* document) override;

  // Takes the rows before an operation.
  void Begin();
  // After it: the first row that changed outside the redraw ranges of the
  // hints since Begin, or -1.
  int UncoveredRow() const;

  std::vector<CComDocHint> hints;
  std::vector<int> rowsAtHint;  // the row total when each hint came
  std::vector<std::string> rowsBefore;
  CComDoc* doc = nullptr;
  bool closed = false;
};

// The rows of a composition, tabs expanded.
std::vector<std::string> Rows(const CComDoc& doc);
std::vector<std::string> Paragraphs(const CComDoc& doc);

}  // namespace qvtest
