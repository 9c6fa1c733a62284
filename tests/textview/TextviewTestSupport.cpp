/*
 * Sets the global editor settings for a test and finds rows that changed without a hint to redraw
 * them. The scoped settings end by restoring the defaults, not the values from before. A pane
 * attaches itself to its document; Begin saves the rows, the operation then adds hints, and
 * UncoveredRow compares the rows with those saved.
 */
#include "textview/TextviewTestSupport.h"

#include <algorithm>
#include <climits>

namespace qvtest {

EditorSettings Defaults() { return DefaultEditorSettings(); }

ScopedEditorSettings::ScopedEditorSettings() { SetCurrentEditorSettings(Defaults()); }
ScopedEditorSettings::ScopedEditorSettings(const EditorSettings& settings) { SetCurrentEditorSettings(settings); }
ScopedEditorSettings::~ScopedEditorSettings() { SetCurrentEditorSettings(Defaults()); }
void ScopedEditorSettings::Set(const EditorSettings& settings) { SetCurrentEditorSettings(settings); }

RecordingPane::RecordingPane(CComDoc* d) : doc(d) { doc->AttachWindow(this); }
RecordingPane::~RecordingPane() {
  // Once the document has said that it is closing, the pane must not touch it again.
  if (doc && !closed) doc->DetachWindow(this);
}
void RecordingPane::OnCompositionClosing(CComDoc* document) {
  if (document == doc) closed = true;
}

void RecordingPane::Begin() {
  hints.clear();
  rowsAtHint.clear();
  rowsBefore = Rows(*doc);
}

int RecordingPane::UncoveredRow() const {
  const std::vector<std::string> after = Rows(*doc);
  const size_t n = std::max(after.size(), rowsBefore.size());
  for (size_t i = 0; i < n; ++i) {
    // A row that exists on one side only counts as changed, so added and removed rows need a hint
    // too.
    const bool same = i < after.size() && i < rowsBefore.size() && after[i] == rowsBefore[i];
    if (same) continue;
    const long long row = static_cast<long long>(i);
    bool covered = false;
    for (const CComDocHint& h : hints) {
      // Both ends are included: row 3 with count 2 covers rows 3 to 5. Kinds 4 and 5 start one and
      // two rows earlier, kind 2 runs to the end, and an unlisted kind covers everything.
      long long from = h.row, to = static_cast<long long>(h.row) + h.count;
      switch (h.kind) {
        case 1: break;
        case 2: to = LLONG_MAX; break;
        case 4: from -= 1; break;
        case 5: from -= 2; break;
        default:
          from = LLONG_MIN;
          to = LLONG_MAX;
          break;
      }
      if (row >= from && row <= to) covered = true;
    }
    if (!covered) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string> Rows(const CComDoc& doc) { return doc.GetRowSnapshot(); }

std::vector<std::string> Paragraphs(const CComDoc& doc) {
  std::vector<std::string> out;
  for (int i = 0; i < doc.GetParagraphCount(); ++i) out.push_back(doc.GetParagraphText(i));
  return out;
}

}  // namespace qvtest
