// A seeded run of random edits at random (and stale) positions, with and
// without a template block, checking the composition's invariants and that
// every hint covers the rows it changed after every step.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/RecordingUi.h"
#include "support/TempDir.h"
#include "textview/TextviewTestSupport.h"
#include "textview/core/TextChars.h"

namespace {

using qvtest::Sjis;

// The ASSERT macros return only from this function, so the caller has to test HasFatalFailure
// itself. The generator is shared with the edits, and a change in how often it is drawn from here
// shifts all later steps.
void CheckInvariants(const CComDoc& doc, const qvtest::RecordingPane& pane, std::mt19937& rng) {
  ASSERT_GE(doc.GetParagraphCount(), 1);
  // Running sum of the rows above. Each paragraph's first row must equal it, and the total must
  // match the document's own count.
  long long row = 0;
  for (int i = 0; i < doc.GetParagraphCount(); ++i) {
    const qvtext::CTextParagraph& p = doc.GetParagraph(i);
    ASSERT_EQ(p.GetFirstRow(), row) << "paragraph " << i;
    row += p.GetRowCount();
    ASSERT_LE(p.GetText().size(), qvtext::kMaxParagraphBytes);
    ASSERT_EQ(p.GetText().find_first_of("\r\n"), std::string::npos);
  }
  ASSERT_EQ(doc.GetRowCount(), row);
  // PositionMap after TextToDisplay gives every character start back.
  const int index = static_cast<int>(rng() % static_cast<unsigned>(doc.GetParagraphCount()));
  const qvtext::CTextParagraph& p = doc.GetParagraph(index);
  int offset = 0;
  // The check comes before the advance, so the end of the paragraph is covered and an empty
  // paragraph is still checked once.
  while (true) {
    const DisplayPosition d = doc.TextToDisplay({offset, index});
    ASSERT_EQ(doc.PositionMap(d.column, d.row), (TextPosition{offset, index})) << "offset " << offset;
    if (!p.NextCharOffset(offset)) break;
  }
  for (size_t i = 0; i < pane.hints.size(); ++i) {
    ASSERT_GE(pane.hints[i].row, 0);
    // Compared with the row count at the time of the hint, not the present one, because one
    // operation can send several hints while the number of rows changes.
    ASSERT_LT(pane.hints[i].row, std::max(pane.rowsAtHint[i], 1)) << "hint kind " << pane.hints[i].kind;
  }
  std::string hints;
  for (const CComDocHint& h : pane.hints)
    hints +=
        " {" + std::to_string(h.kind) + " row " + std::to_string(h.row) + " count " + std::to_string(h.count) + "}";
  ASSERT_EQ(pane.UncoveredRow(), -1) << "hints:" << hints;
}

TEST(ComDocRandomEdits, InvariantsAndHintCoverageHold) {
  EditorSettings s = qvtest::Defaults();
  // Small margins make even short lines wrap. The face marks are made of characters in the
  // alphabet below, so random typing can build and break them.
  s.marginNormal = 16;
  s.marginQuote = 20;
  s.tabSpace = 4;
  s.faceMarks = {"(^^)", "<o>", "^^"};
  qvtest::ScopedEditorSettings scoped(s);
  qvtest::RecordingUi ui;

  // Mixes single bytes, double-byte characters and tags. The last character before "1" has a
  // backslash as its trail byte, and the final entry is a tag start with no end.
  const std::vector<std::string> alphabet = {"a",
                                             "b",
                                             "Z",
                                             " ",
                                             "\t",
                                             Sjis("あ"),
                                             Sjis("」"),
                                             Sjis("「"),
                                             "(",
                                             "^",
                                             ")",
                                             "<",
                                             "o",
                                             ">",
                                             "\xA1",
                                             Sjis("表"),
                                             "1",
                                             ".",
                                             "\x01"
                                             "x\x02",
                                             "\x01"};
  // The fixed seed gives the same numbers on each run, so a failing step can be reached again.
  std::mt19937 rng(20261227);
  // Gives 0 to n - 1; n must be above zero.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Builds one to maxLen pieces; about one in thirty is a CR LF and one in thirty a lone LF.
  auto word = [&](int maxLen) {
    std::string w;
    const int n = pick(maxLen) + 1;
    for (int i = 0; i < n; ++i) {
      const int r = pick(30);
      if (r == 0) w += "\r\n";
      else if (r == 1) w += "\n";
      else w += alphabet[static_cast<size_t>(pick(static_cast<int>(alphabet.size())))];
    }
    return w;
  };

  // The first round edits a composition, the second a template. The generator is not reseeded, so
  // the second round gets different edits.
  for (int round = 0; round < 2; ++round) {
    CComDoc doc;
    if (round == 1) doc.SetKind(kKindTemplate);
    doc.SetLines({"> quoted line with words", "plain", "", "kanji" + Sjis("漢字「かな」"), "tail"});
    qvtest::RecordingPane pane(&doc);
    TextPosition caret;
    const int steps = 50000;
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE(step);
      if (pick(200) == 0) {
        const int count = doc.GetParagraphCount();
        // The header takes at most two paragraphs and always fewer than there are, the footer at
        // most one, so together they never exceed the text: with one paragraph the header is 0.
        doc.SetTemplateBlock({pick(std::min(count, 3)), pick(2) ? 0 : 1, 1, 0});
      }
      // A display position, and now and then a stale text position.
      const int row = pick(doc.GetRowCount() + 1);
      const int column = pick(24);
      DisplayPosition at = doc.ClampPosition(caret, column, row);
      // Offsets run from -5 to 54 and paragraphs from -1 to one beyond the count, so either can
      // lie outside the text. The display position stays as it was, and the two then disagree.
      if (pick(20) == 0) caret = {pick(60) - 5, pick(doc.GetParagraphCount() + 3) - 1};
      pane.Begin();
      const int op = pick(9);
      SCOPED_TRACE("operation " + std::to_string(op));
      switch (op) {
        case 0:
        case 1: {
          const int r = pick(24);
          // Values 2 to 23 wrap around at 16, so only the first sixteen alphabet entries are
          // typed; the tags come in through pasted words. Value 3 is a control byte that typing
          // refuses.
          uint32_t ch = r == 0 ? '\n' : r == 1 ? 3u : qvtext::CharValue(alphabet[static_cast<size_t>(r % 16)]);
          doc.InsertChar(caret, ch, at.column, at.row);
          break;
        }
        case 2: doc.Backspace(caret, at.column, at.row); break;
        case 3: doc.DeleteChar(caret, at.column, at.row); break;
        case 4: doc.InsertText(caret, word(12), at.column, at.row, pick(4) == 0); break;
        case 5: {
          // Reaches up to one row beyond the end position, and may lie above the start row.
          const int er = pick(doc.GetRowCount() + 2);
          doc.DeleteRange(caret, at.column, at.row, pick(24), er);
          break;
        }
        case 6: {
          const DisplayPosition s1{pick(24), pick(doc.GetRowCount())};
          const DisplayPosition e1{pick(24), pick(doc.GetRowCount() + 1)};
          const std::string block = doc.CopyRangeToGlobal(s1.column, s1.row, e1.column, e1.row, false);
          // One time in eight the block gets an extra letter and no longer equals its source,
          // which leads to the copy path instead of a move.
          doc.MoveBlock(caret, pick(8) == 0 ? block + "x" : block, at.column, at.row, s1, e1);
          break;
        }
        // Indexes 0 to 17 are valid, so 18 tries the refusal as well.
        case 7: doc.InsertField(caret, pick(19), pick(2) ? "" : "fmt", at.column, at.row); break;
        case 8: {
          static const UINT commands[] = {CMD_CARET_RIGHT, CMD_CARET_LEFT, CMD_CARET_HOME, CMD_CARET_END};
          doc.MoveCaretHorizontal(caret, commands[pick(4)]);
          break;
        }
      }
      CheckInvariants(doc, pane, rng);
      if (::testing::Test::HasFatalFailure()) return;
      // Keep the text small so that every step stays cheap.
      if (doc.GetRowCount() > 60) {
        // A separate position keeps the pane's caret out of the trimming, so the next step may
        // start from a caret whose paragraph is gone.
        TextPosition scratch;
        pane.Begin();
        // Removes everything from row 10 on. It is recorded and checked as an operation of its
        // own, after a fresh Begin.
        doc.DeleteRange(scratch, 0, 10, 0, doc.GetRowCount());
        CheckInvariants(doc, pane, rng);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
