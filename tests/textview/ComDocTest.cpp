// Positions, caret movement, copying, finding, snapshots, the row limit, the
// undo list rules, the template block and the panes of a composition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RecordingUi.h"
#include "support/TempDir.h"
#include "textview/TextviewTestSupport.h"
#include "textview/core/TextSearch.h"

namespace {

using qvtest::Sjis;

// Returns s joined n times, so zero or a negative n gives an empty string. The result is n times
// the byte size of s, which makes 2,500 copies of a two-byte pair 5,000 bytes long.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A TextPosition is a byte offset and a paragraph; a DisplayPosition is a column and a row. With
// the 70-column margin, the 75 a's take rows 0 and 1, so column 3 of row 1 is offset 70 + 3 = 73.
// In row 2 the tab runs from column 1 to 8, the pair fills columns 8 and 9, and y stands at column
// 10.
TEST(ComDoc, PositionsMapBothWaysAndClampBadInput) {
  qvtest::ScopedEditorSettings settings;
  CComDoc doc;
  doc.SetLines({Repeat("a", 75), "x\t" + Sjis("あ") + "y", ""});
  ASSERT_EQ(doc.GetRowCount(), 4);
  EXPECT_EQ(doc.PositionMap(3, 1), (TextPosition{73, 0}));
  EXPECT_EQ(doc.PositionMap(99, 0), (TextPosition{69, 0})) << "past a wrapped row's end: its last character";
  EXPECT_EQ(doc.PositionMap(5, 2), (TextPosition{1, 1})) << "inside a tab: the tab";
  EXPECT_EQ(doc.PositionMap(9, 2), (TextPosition{2, 1})) << "on the second half of a pair: the pair";
  EXPECT_EQ(doc.PositionMap(0, 99), (TextPosition{0, 2})) << "a row past the end: the last row";
  EXPECT_EQ(doc.PositionMap(-4, -4), (TextPosition{0, 0}));
  EXPECT_EQ(doc.TextToDisplay({4, 1}), (DisplayPosition{10, 2}));
  // Stale positions from another pane are made valid before use.
  EXPECT_EQ(doc.ValidatePosition({3, 1}, 0, 0), (TextPosition{2, 1})) << "a trail byte";
  EXPECT_EQ(doc.ValidatePosition({500, 1}, 0, 0), (TextPosition{5, 1}));
  // The last two arguments are the display position to fall back on when the paragraph does not
  // exist. Column 1 of row 1 lies in the wrapped part of paragraph 0, which gives offset 70 + 1 =
  // 71.
  EXPECT_EQ(doc.ValidatePosition({2, 9}, 1, 1), (TextPosition{71, 0})) << "a paragraph that is gone";
  // Offset 3 is the second byte of the pair. Inserting there would tear the pair apart, so
  // InsertChar has to move back to offset 2 first.
  TextPosition stale{3, 1};
  qvtest::RecordingUi ui;
  doc.InsertChar(stale, 'z', 0, 0);
  EXPECT_EQ(doc.GetParagraphText(1), "x\tz" + Sjis("あ") + "y") << "typed before the pair, never inside it";
}

TEST(ComDoc, CaretMovesByCharactersRowsAndPages) {
  qvtest::ScopedEditorSettings settings;
  CComDoc doc;
  // The literal is split because A and B are hex digits: written in one piece, the escape would
  // swallow them and the tag would lose its opening byte 01.
  const std::string tag =
      "\x01"
      "AB\x02";
  doc.SetLines({"a" + tag + "b", Repeat("c", 75), "d"});
  // Paragraph 0 holds a at offset 0, the four-byte tag at 1 to 4, b at 5 and its end at 6. A step
  // over the tag therefore goes from 1 to 5 and back, and no caret stops in between.
  TextPosition p{1, 0};
  doc.MoveCaretHorizontal(p, CMD_CARET_RIGHT);
  EXPECT_EQ(p, (TextPosition{5, 0})) << "a tag is one character";
  doc.MoveCaretHorizontal(p, CMD_SELECT_LEFT);
  EXPECT_EQ(p, (TextPosition{1, 0}));
  p = {6, 0};
  doc.MoveCaretHorizontal(p, CMD_CARET_RIGHT);
  EXPECT_EQ(p, (TextPosition{0, 1})) << "past a paragraph's end to the next one";
  doc.MoveCaretHorizontal(p, CMD_CARET_LEFT);
  EXPECT_EQ(p, (TextPosition{6, 0}));
  p = {10, 1};
  doc.MoveCaretHorizontal(p, CMD_CARET_END);
  EXPECT_EQ(p, (TextPosition{69, 1})) << "the end of a wrapped row is its last character";
  // Offset 72 is on the paragraph's second row, which begins at 70. End gives 75 here, behind the
  // last character, because this row closes the paragraph; on the wrapped row above, offset 70
  // would already belong to the next row.
  p = {72, 1};
  doc.MoveCaretHorizontal(p, CMD_CARET_HOME);
  EXPECT_EQ(p, (TextPosition{70, 1}));
  doc.MoveCaretHorizontal(p, CMD_CARET_END);
  EXPECT_EQ(p, (TextPosition{75, 1}));

  p = {0, 0};
  // The column and row passed in are the starting point of each move, and the result is clamped to
  // the text. Page down by 2 from row 1 reaches row 3, where "d" allows no column beyond 1; page
  // up by 10 from row 3 stops at row 0.
  EXPECT_EQ(doc.MoveCaretVertical(p, 3, 0, 80, 2, CMD_CARET_DOWN), (DisplayPosition{3, 1}));
  EXPECT_EQ(doc.MoveCaretVertical(p, 3, 1, 80, 2, CMD_CARET_PAGE_DOWN), (DisplayPosition{1, 3}));
  EXPECT_EQ(doc.MoveCaretVertical(p, 3, 3, 80, 10, CMD_CARET_PAGE_UP), (DisplayPosition{1, 0}))
      << "a column inside a tag maps to the tag";
  EXPECT_EQ(doc.MoveCaretVertical(p, 3, 1, 80, 2, CMD_CARET_DOC_END), (DisplayPosition{1, 3}));
  EXPECT_EQ(doc.MoveCaretVertical(p, 3, 3, 80, 2, CMD_SELECT_DOC_START), (DisplayPosition{0, 0}));
  EXPECT_TRUE(doc.RowEndsParagraph(0));
  EXPECT_FALSE(doc.RowEndsParagraph(1));
  EXPECT_TRUE(doc.RowEndsParagraph(2));
}

// The arguments are start column, start row, end column and end row, with the end column left out
// of the copy: columns 1 to 2 of "one" give "n". Quoting puts its mark before each copied piece,
// even a first row that starts in the middle, and no line break follows the last row.
TEST(ComDoc, CopyRangeQuotesAndJoinsWithCrLf) {
  qvtest::ScopedEditorSettings settings;
  CComDoc doc;
  doc.SetLines({"one", "two", "three"});
  EXPECT_EQ(doc.CopyRangeToGlobal(1, 0, 2, 0, false), "n");
  EXPECT_EQ(doc.CopyRangeToGlobal(1, 0, 2, 2, true), ">ne\r\n>two\r\n>th");
  EXPECT_EQ(doc.CopyRangeToGlobal(0, 1, 0, 3, false), "two\r\nthree") << "an end row past the rows: to the end";
  EXPECT_EQ(doc.CopyRangeToGlobal(2, 2, 1, 0, false), "ne\r\ntwo\r\nth") << "ends given backwards";
}

TEST(ComDoc, TextStartingWithTab) {
  qvtest::ScopedEditorSettings settings;
  CComDoc doc;
  doc.SetLines({"\tx", "ab\tc"});
  EXPECT_EQ(doc.GetRowTextFromStart(0), "        x");
  std::string row;
  // The text is laid out as if it began at column 3: a and b take columns 3 and 4, so the tab at
  // column 5 needs three spaces to reach the stop at 8. Counted from column 0 it would need six.
  doc.GetRowText(row, 3, 1);
  EXPECT_EQ(row, "ab   c") << "tab stops counted from the start column";
}

TEST(ComDoc, FindMatchesCharactersAndAgreesWithTheFreeMatch) {
  qvtest::ScopedEditorSettings settings;
  // In Shift-JIS the first kanji of the second line is 95 5C and the next is 8E A6, so the bytes
  // 5C 8E are adjacent there without forming a character. The katakana in the third line is 83 41,
  // whose second byte equals the letter A. A search by single bytes would find false matches in
  // both lines.
  const std::vector<std::string> lines = {"Hello World", Sjis("表示する"), "x" + Sjis("ア") + "b"};
  CComDoc doc;
  doc.SetLines(lines);
  struct Case {
    const char* name;
    std::string word;
    bool matchCase;
    bool found;
  } cases[] = {
      {"ASCII case ignored", "WORLD", false, true},
      {"ASCII case kept", "WORLD", true, false},
      {"a kanji word", Sjis("示す"), true, true},
      {"the trail byte 0x5C of a pair is no backslash", "\\", true, false},
      {"a match may not start on a trail byte", "\x5C\x8E", true, false},
      {"the trail byte 0x41 of a pair is not folded to match 'a'", "a", false, false},
      {"a pair whose trail byte is a letter is not upper-cased", "x" + Sjis("ア") + "B", false, true},
      {"absent", "absent", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The document's search and the free function run on the same lines and must give the same
    // answer in each case, so a change to the matching rules has to reach both.
    EXPECT_EQ(doc.FindText(c.word, c.matchCase), c.found);
    EXPECT_EQ(qvtext::FindTextInParagraphs(lines, c.word, c.matchCase), c.found);
  }
}

TEST(ComDoc, RowSnapshotKeepsTheRowsOfItsMoment) {
  qvtest::ScopedEditorSettings settings;
  qvtest::RecordingUi ui;
  CComDoc doc;
  doc.SetLines({"first\tline", "second"});
  // The snapshot holds expanded rows: the tab after the five letters of "first" becomes three
  // spaces. It is a separate vector of strings, so the edits below cannot alter it.
  const std::vector<std::string> before = doc.GetRowSnapshot();
  TextPosition p{0, 0};
  doc.InsertText(p, "new\r\n", 0, 0);
  // After the insertion "second" is row 2, and end row 3 lies past the last row, so the range runs
  // to the end of the text. The deletion removes the row itself instead of leaving an empty third
  // one.
  doc.DeleteRange(p, 0, 2, 0, 3);
  EXPECT_EQ(before, (std::vector<std::string>{"first   line", "second"}));
  EXPECT_EQ(doc.GetRowSnapshot(), (std::vector<std::string>{"new", "first   line"}));
  const ComposedDocument& asStored = doc;
  EXPECT_EQ(asStored.GetRowCount(), 2);
  EXPECT_EQ(asStored.GetExpandedRowText(1), "first   line");
  EXPECT_FALSE(asStored.IsEmpty());
}

TEST(ComDoc, RowLimitStopsNewParagraphsWithOneMessage) {
  qvtest::ScopedEditorSettings settings;
  qvtest::RecordingUi ui;
  CComDoc doc;
  // A break is still accepted at exactly the limit and refused once the count is above it. Three
  // rows at limit 3 take the first break and become four; the remaining three breaks of the
  // insertion are refused together, with a single message.
  doc.SetRowLimit(3);
  doc.SetLines({"a", "b", "c"});
  TextPosition p{1, 0};
  doc.InsertText(p, "1\r\n2\r\n3\r\n4\r\n5", 1, 0);
  EXPECT_EQ(qvtest::Paragraphs(doc), (std::vector<std::string>{"a1", "2", "b", "c"}))
      << "what fits is kept, the rest is not inserted";
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, Sjis("ﾃｷｽﾄの行数が大きすぎます"));
  ASSERT_EQ(doc.GetUndoList().size(), 1u);
  EXPECT_EQ(doc.GetUndoList()[0].end, (UndoPosition{1, 1})) << "the record covers what went in";
  p = {1, 0};
  // With four rows the limit is already passed, so a typed Enter is refused as well. It is a
  // separate edit and therefore shows a second message.
  doc.InsertChar(p, '\n', 1, 0);
  EXPECT_EQ(doc.GetParagraphCount(), 4);
  EXPECT_EQ(ui.boxes().size(), 2u);
}

TEST(ComDoc, LongPastedLinesContinueInFurtherParagraphs) {
  qvtest::ScopedEditorSettings settings;
  qvtest::RecordingUi ui;
  CComDoc doc;
  doc.SetLines({"abc"});
  TextPosition p{2, 0};
  // The first paragraph takes "ab" and 1,998 pairs, 3,998 bytes, and the other 1,004 bytes of the
  // line go to a second one. The next line is cut into 3,998 and 1,002 bytes, and the c behind the
  // caret joins the last piece, which makes four paragraphs.
  const std::string line = Repeat(Sjis("あ"), 2500);  // 5,000 bytes
  doc.InsertText(p, line + "\r\n" + line, 2, 0);
  std::string joined;
  for (int i = 0; i < doc.GetParagraphCount(); ++i) {
    EXPECT_LE(doc.GetParagraphText(i).size(), 3999u);
    joined += doc.GetParagraphText(i);
  }
  EXPECT_EQ(joined, "ab" + line + line + "c") << "nothing is lost";
  EXPECT_EQ(doc.GetParagraphCount(), 4);
  EXPECT_EQ(doc.GetParagraphText(0).size(), 3998u) << "cut before a pair that would pass 3,999";
  EXPECT_EQ(p.paragraph, 3);
  EXPECT_EQ(doc.GetParagraphText(3).substr(static_cast<size_t>(p.offset)), "c");
}

TEST(ComDoc, UndoListRules) {
  qvtest::ScopedEditorSettings settings;
  qvtest::RecordingUi ui;
  CComDoc doc;
  TextPosition p;
  doc.InsertChar(p, 'a', 0, 0);
  doc.InsertChar(p, 'b', 1, 0);
  // The newest record is at index 0. Each record notes whether the document was already modified
  // before its edit, which lets an undo put the modified flag back.
  ASSERT_EQ(doc.GetUndoList().size(), 2u);
  EXPECT_EQ(doc.GetUndoList()[1].kind, UNDO_TYPED) << "the first edit found the document unmodified";
  EXPECT_EQ(doc.GetUndoList()[0].kind, UNDO_TYPED | UNDO_WAS_MODIFIED);
  doc.SetInUndo(true);
  doc.PushUndo({}, {}, {}, UNDO_BACKSPACE, 'x', {}, {});
  doc.SetInUndo(false);
  EXPECT_EQ(doc.GetRedoList().size(), 1u) << "during an undo records go to the redo list";
  doc.SetInRedo(true);
  doc.InsertChar(p, 'c', 2, 0);
  doc.SetInRedo(false);
  EXPECT_EQ(doc.GetRedoList().size(), 1u) << "an edit made by a redo keeps the redo list";
  doc.InsertChar(p, 'd', 3, 0);
  EXPECT_TRUE(doc.GetRedoList().empty()) << "a new edit empties it";
  // Four records exist when the limit is set. The next edit trims the list to two from the old
  // end, so the record for e stays in front.
  doc.SetUndoLimit(2);
  doc.InsertChar(p, 'e', 4, 0);
  ASSERT_EQ(doc.GetUndoList().size(), 2u);
  EXPECT_EQ(doc.GetUndoList()[0].character, uint32_t('e'));
  // A deletion of 32,000 bytes or more keeps its text as a block.
  doc.SetLines({std::string(3999, 'x'), std::string(3999, 'x'), std::string(3999, 'x'), std::string(3999, 'x'),
                std::string(3999, 'x'), std::string(3999, 'x'), std::string(3999, 'x'), std::string(3999, 'x'),
                std::string(3999, 'x')});
  doc.DeleteRange(p, 0, 0, 0, doc.GetRowCount());
  EXPECT_EQ(doc.GetUndoList()[0].kind & UNDO_KIND_MASK, UNDO_DELETED_BLOCK);
  // Nine paragraphs of 3,999 bytes and the eight CR LF pairs between them make 36,007 bytes, which
  // is above the block threshold. The mask in the check before strips the modified flag from the
  // kind.
  EXPECT_EQ(doc.GetUndoList()[0].block.size(), 9u * 3999 + 8 * 2);
  EXPECT_TRUE(doc.IsEmpty());
}

TEST(ComDoc, TemplateRowsComeFromTheCompositionsOwnParagraphs) {
  qvtest::ScopedEditorSettings settings;
  CComDoc doc;
  doc.SetLines({Repeat("h", 75), "body", Repeat("b", 75), "foot"});
  qvtest::RecordingPane pane(&doc);
  // This block makes paragraph 0 the header and paragraph 3 the footer. The 75 h's wrap, so the
  // header covers rows 0 and 1 though it counts as one paragraph; the body takes rows 2 to 4 and
  // the footer row 5.
  doc.SetTemplateBlock({1, 1, 3, 1});
  ASSERT_EQ(pane.hints.size(), 1u);
  EXPECT_EQ(pane.hints[0].kind, 0) << "a change of the block redraws all";
  std::vector<bool> rows;
  for (int r = 0; r < doc.GetRowCount(); ++r) rows.push_back(doc.IsTemplateRow(r));
  EXPECT_EQ(rows, (std::vector<bool>{true, true, false, false, false, true}));
  EXPECT_EQ(doc.GetTemplateHeaderCount(), 1);
  EXPECT_EQ(doc.GetTemplateFooterCount(), 1);
  // The header's one paragraph is subtracted, so paragraph 1 becomes 0. This keeps undo records
  // valid when a header of another length is attached.
  EXPECT_EQ(doc.ToUndoPosition({2, 1}), (UndoPosition{2, 0})) << "records count from the first body paragraph";
  doc.DetachTemplateKeepText();
  EXPECT_EQ(pane.hints.back().kind, 6);
  EXPECT_FALSE(doc.IsTemplateRow(0));
  EXPECT_EQ(doc.GetParagraphCount(), 4) << "the lines stay as ordinary text";
}

TEST(ComDoc, RecountRowsBreaksAgainAndTellsThePanes) {
  qvtest::ScopedEditorSettings settings;
  CComDoc doc;
  doc.SetLines({Repeat("a", 40), Repeat("b", 40)});
  EXPECT_EQ(doc.GetRowCount(), 2);
  qvtest::RecordingPane pane(&doc);
  EditorSettings narrow = qvtest::Defaults();
  narrow.marginNormal = 16;
  settings.Set(narrow);
  // New margins take effect on the stored rows through this call. At width 16 each paragraph of 40
  // bytes breaks into 16, 16 and 8, which gives six rows with the second paragraph starting at row
  // 3.
  doc.RecountRows();
  EXPECT_EQ(doc.GetRowCount(), 6);
  EXPECT_EQ(doc.GetParagraph(1).GetFirstRow(), 3);
  ASSERT_EQ(pane.hints.size(), 1u);
  EXPECT_EQ(pane.hints[0].kind, 0);
}

TEST(ComDoc, APaneHearsOfTheCompositionsEnd) {
  qvtest::ScopedEditorSettings settings;
  auto doc = std::make_unique<CComDoc>();
  qvtest::RecordingPane pane(doc.get());
  qvtest::RecordingPane other(doc.get());
  doc->DetachWindow(&other);
  other.doc = nullptr;  // a detached pane keeps no reference
  // The composition is destroyed while both panes still exist, so it must tell the attached one to
  // drop its pointer. The detached one must hear nothing.
  doc.reset();
  EXPECT_TRUE(pane.closed);
  EXPECT_FALSE(other.closed);
}

TEST(ComDoc, PasteReadsTheInjectedClipboard) {
  struct Clip : ClipboardText {
    std::optional<std::string> text;
    std::optional<std::string> GetText() override { return text; }
  } clip;
  qvtest::ScopedEditorSettings settings;
  qvtest::RecordingUi ui;
  CComDoc doc;
  doc.SetLines({"ab"});
  TextPosition p{1, 0};
  doc.Paste(clip, p, 1, 0);
  EXPECT_EQ(doc.GetParagraphText(0), "ab") << "a clipboard that cannot be opened changes nothing";
  EXPECT_TRUE(doc.GetUndoList().empty());
  // An empty optional stands for a clipboard that gave no text. With "xy" the same call inserts at
  // offset 1 and moves the caret two bytes on, to 3.
  clip.text = "xy";
  doc.Paste(clip, p, 1, 0);
  EXPECT_EQ(doc.GetParagraphText(0), "axyb");
  EXPECT_EQ(p, (TextPosition{3, 0}));
}

}  // namespace

namespace {

TEST(ComDoc, RawInsertKeepsBytesAndSplitsOnlyAtLineBreaks) {
  qvtest::ScopedEditorSettings settings;
  qvtest::RecordingUi ui;
  CComDoc doc;
  TextPosition p;
  // A lone CR splits a paragraph just as CR LF does, so the text gives three paragraphs. The
  // literal is divided after 01 because b is a hex digit and would otherwise be read as part of
  // the escape.
  doc.InsertRawText(p,
                    "a\x01"
                    "b\x03\r\nc\rd",
                    0, 0);
  EXPECT_EQ(qvtest::Paragraphs(doc), (std::vector<std::string>{"a\x01"
                                                               "b\x03",
                                                               "c", "d"}))
      << "undo puts back what was there, control bytes and tags included, and no paragraph holds a CR";
}

}  // namespace
