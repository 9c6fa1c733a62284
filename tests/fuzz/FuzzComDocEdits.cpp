// A byte string drives edits at random positions of a composition, with and
// without a template block. After each step the first rows agree, the row
// total is the sum of the row counts, no paragraph passes 3,999 bytes or holds
// a line break, positions map back to themselves, and hint rows lie inside
// the rows. Undo and redo steps run among the edits; at the end, undoing
// everything gives back the start text and redoing everything the end text,
// and whenever the modified flag is clear the text is the last saved one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TextFuzzSupport.h"
#include "textview/core/ComDoc.h"

using fuzzsupport::Check;

namespace {

class Pane : public CompositionView {
 public:
  explicit Pane(CComDoc* doc) : doc_(doc) {}
  void OnTextChanged(const CComDocHint& h) override { Check(h.row >= 0 && h.row < std::max(doc_->GetRowCount(), 1)); }

 private:
  CComDoc* doc_;
};

struct Reader {
  const uint8_t* p;
  size_t n;
  int Next(int range) {
    if (n == 0 || range <= 0) return 0;
    --n;
    return *p++ % range;
  }
  std::string Bytes(size_t max) {
    size_t len = static_cast<size_t>(Next(static_cast<int>(max) + 1));
    len = std::min(len, n);
    std::string s(reinterpret_cast<const char*>(p), len);
    p += len;
    n -= len;
    return s;
  }
};

std::vector<std::string> Paragraphs(const CComDoc& doc) {
  std::vector<std::string> out;
  for (int i = 0; i < doc.GetParagraphCount(); ++i) out.push_back(doc.GetParagraphText(i));
  return out;
}

void CheckDoc(const CComDoc& doc) {
  Check(doc.GetParagraphCount() >= 1);
  long long row = 0;
  for (int i = 0; i < doc.GetParagraphCount(); ++i) {
    const qvtext::CTextParagraph& p = doc.GetParagraph(i);
    Check(p.GetFirstRow() == row);
    row += p.GetRowCount();
    Check(p.GetText().size() <= 3999 && p.GetText().find_first_of("\r\n") == std::string::npos);
    int offset = 0;
    do {
      const DisplayPosition d = doc.TextToDisplay({offset, i});
      Check(doc.PositionMap(d.column, d.row) == (TextPosition{offset, i}));
    } while (p.NextCharOffset(offset));
  }
  Check(doc.GetRowCount() == row);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  EditorSettings s = DefaultEditorSettings();
  s.marginNormal = 16 + in.Next(20);
  s.tabSpace = 1 + in.Next(8);
  s.faceMarks = {"(^^)", "<o>"};
  SetCurrentEditorSettings(s);
  CComDoc doc;
  if (in.Next(2)) doc.SetKind(kKindTemplate);
  doc.SetRowLimit(200);
  Pane pane(&doc);
  doc.AttachWindow(&pane);
  TextPosition caret;
  const std::vector<std::string> start = Paragraphs(doc);
  std::vector<std::string> saved = start;
  bool blockSet = false;  // a template block set by hand moves the body under the records
  for (int step = 0; step < 64 && in.n > 0; ++step) {
    const int column = in.Next(40) - 2;
    const int row = in.Next(doc.GetRowCount() + 3) - 1;
    if (in.Next(4) == 0) {
      const int offset = in.Next(80) - 8;
      caret = {offset, in.Next(doc.GetParagraphCount() + 2) - 1};
    }
    // Every value is read in its own statement, so that the order of the
    // reads does not depend on the compiler's order of evaluation.
    const int op = in.Next(13);
    const int a1 = in.Next(256), a2 = in.Next(3), a3 = in.Next(256);
    const int b1 = in.Next(30), b2 = in.Next(doc.GetRowCount() + 1), b3 = in.Next(30);
    const int b4 = in.Next(doc.GetRowCount() + 3) - 1;
    const bool flag = in.Next(2) != 0;
    switch (op) {
      case 0: doc.InsertChar(caret, static_cast<uint32_t>(a1 | (a2 ? 0 : a3 << 8)), column, row); break;
      case 1: doc.Backspace(caret, column, row); break;
      case 2: doc.DeleteChar(caret, column, row); break;
      case 3: doc.InsertText(caret, in.Bytes(40), column, row, flag); break;
      case 4: doc.DeleteRange(caret, column, row, b1, b4); break;
      case 5: {
        const DisplayPosition a{b1, b2};
        const DisplayPosition b{b3, b4};
        std::string block = doc.CopyRangeToGlobal(a.column, a.row, b.column, b.row, false);
        if (a2 == 0) block = in.Bytes(10);
        doc.MoveBlock(caret, block, column, row, a, b);
        break;
      }
      case 6: doc.InsertField(caret, a1 % 20 - 1, in.Bytes(6), column, row); break;
      case 7:
        doc.SetTemplateBlock({a1 % 3, a3 % 3, 1, 0});
        blockSet = true;
        break;
      case 8: doc.InsertRawText(caret, in.Bytes(20), column, row); break;
      case 9: doc.MoveCaretVertical(caret, column, row, 80, a2, CMD_CARET_DOWN + static_cast<UINT>(flag)); break;
      case 10: doc.ExecuteUndo(caret, false); break;
      case 11: doc.ExecuteUndo(caret, true); break;
      case 12:
        // What a successful save leaves.
        doc.SetModifiedFlag(false);
        doc.MarkRecordsModified();
        saved = Paragraphs(doc);
        break;
    }
    CheckDoc(doc);
    if (!blockSet && !doc.IsModified()) Check(Paragraphs(doc) == saved);
  }
  if (!blockSet) {
    while (doc.CanRedo()) doc.ExecuteUndo(caret, true);
    const std::vector<std::string> last = Paragraphs(doc);
    while (doc.CanUndo()) {
      doc.ExecuteUndo(caret, false);
      CheckDoc(doc);
    }
    Check(Paragraphs(doc) == start);
    while (doc.CanRedo()) doc.ExecuteUndo(caret, true);
    Check(Paragraphs(doc) == last);
  }
  doc.DetachWindow(&pane);
  return 0;
}
