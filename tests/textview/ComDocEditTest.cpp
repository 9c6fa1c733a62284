// The editing operations, one table: starting paragraphs, the operation, and
// the paragraphs, caret, hints and undo record it must leave.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/RecordingUi.h"
#include "support/TempDir.h"
#include "textview/TextviewTestSupport.h"

// GoogleTest finds this overload through the namespace of CUndoRecord, so it has to stay outside
// the unnamed namespace below. The kind is printed in hex because it is a set of flags, and
// std::dec puts the stream back for the numbers after it.
void PrintTo(const CUndoRecord& r, std::ostream* os) {
  *os << "{kind " << std::hex << r.kind << std::dec << " char " << r.character << " caret (" << r.caret.offset << ","
      << r.caret.paragraph << ") start (" << r.start.offset << "," << r.start.paragraph << ") end (" << r.end.offset
      << "," << r.end.paragraph << ") text " << ::testing::PrintToString(r.text) << "}";
}

namespace {

using qvtest::Sjis;
using Lines = std::vector<std::string>;

// One expected redraw hint. In the table kind 1 goes with a change inside one paragraph, 2 with
// paragraphs split or joined, 0 with the last paragraph removed, and 6 with a template being
// detached.
struct HintWant {
  int kind, column, row;
};

// One row of the table. The operation receives the pane's text position by reference, moves it,
// and returns the display position of the caret; both results are checked. Text positions are
// written as offset, then paragraph, while hints are written as column, then row.
struct EditCase {
  const char* name;
  Lines start;
  std::function<DisplayPosition(CComDoc&, TextPosition&)> op;
  TextPosition at;  // the pane's text position before the operation
  Lines paragraphs;
  TextPosition caret;
  // In the order they are sent, unlike the undo records below, which run from newest to oldest.
  std::vector<HintWant> hints;
  std::vector<CUndoRecord> records;  // newest first; empty: none
  int header = 0;                    // template block: first H, last F paragraphs
  int footer = 0;
  bool templateDoc = false;
};

// The text comes before start and end because the two are used by different kinds: deletions pass
// the removed text and leave the range at its default, insertions pass an empty text and the range
// they filled.
CUndoRecord Rec(uint32_t kind, uint32_t ch, UndoPosition caret, std::string text = {}, UndoPosition start = {},
                UndoPosition end = {}) {
  CUndoRecord r;
  r.kind = kind;
  r.character = ch;
  r.caret = caret;
  r.text = std::move(text);
  r.start = start;
  r.end = end;
  return r;
}

// Runs op at the display position of the pane's text position.
std::function<DisplayPosition(CComDoc&, TextPosition&)> Type(uint32_t ch) {
  // The document wants the caret both as a text position and as column and row. Deriving the
  // second from the first keeps the two in agreement, as they would be in a pane.
  return [ch](CComDoc& d, TextPosition& p) {
    DisplayPosition c = d.TextToDisplay(p);
    return d.InsertChar(p, ch, c.column, c.row);
  };
}
std::function<DisplayPosition(CComDoc&, TextPosition&)> Back() {
  return [](CComDoc& d, TextPosition& p) {
    DisplayPosition c = d.TextToDisplay(p);
    return d.Backspace(p, c.column, c.row);
  };
}
std::function<DisplayPosition(CComDoc&, TextPosition&)> Del() {
  return [](CComDoc& d, TextPosition& p) {
    DisplayPosition c = d.TextToDisplay(p);
    return d.DeleteChar(p, c.column, c.row);
  };
}
std::function<DisplayPosition(CComDoc&, TextPosition&)> Text(std::string text) {
  // The text is captured by value, because the returned function runs long after the parameter is
  // gone.
  return [text](CComDoc& d, TextPosition& p) {
    DisplayPosition c = d.TextToDisplay(p);
    return d.InsertText(p, text, c.column, c.row);
  };
}
// The corners are display columns and rows, taken as given and possibly end first. The incoming
// text position plays no part in choosing the range, so several rows pass {0, 0} and expect the
// caret at the start of the deleted text.
std::function<DisplayPosition(CComDoc&, TextPosition&)> Range(int sc, int sr, int ec, int er) {
  return [=](CComDoc& d, TextPosition& p) { return d.DeleteRange(p, sc, sr, ec, er); };
}

TEST(ComDocEdit, Table) {
  qvtest::ScopedEditorSettings settings;
  const std::string a = Sjis("あ");
  // The lead byte sits in the low eight bits and the trail byte above it: 0x82 and 0xA0 make
  // 0xA082. A lone 0x82 is therefore a lead byte without its partner, which the table expects to
  // be refused.
  const uint32_t aValue = 0x82 | (0xA0u << 8);
  // Two name characters of two bytes each between a start and an end byte make six bytes, so a
  // caret behind "a" and this tag stands at offset 7.
  const std::string tag = "\x01" + Sjis("題名") + "\x02";
  // Line breaks never appear in a paragraph, but in undo text they are written as CR LF: deleting
  // from (1, row 0) to (2, row 2) of abc, def, ghi records "bc", "def" and "gh" joined by CR LF.
  // The formatted field ends at offset 16: one start byte, eight bytes of name, a blank, the five
  // bytes of "yy/MM" left after the CR is dropped, and one end byte.
  const std::vector<EditCase> cases = {
      {"a typed letter goes in at the caret",
       {"ab"},
       Type('x'),
       {1, 0},
       {"axb"},
       {2, 0},
       {{1, 1, 0}},
       {Rec(UNDO_TYPED, 'x', {2, 0})}},
      {"a double-byte character goes in as two bytes, lead first",
       {"ab"},
       Type(aValue),
       {1, 0},
       {"a" + a + "b"},
       {3, 0},
       {{1, 1, 0}},
       {Rec(UNDO_TYPED, aValue, {3, 0})}},
      {"Enter at the end of the last paragraph adds an empty one",
       {"ab"},
       Type('\n'),
       {2, 0},
       {"ab", ""},
       {0, 1},
       {{2, 2, 0}},
       {Rec(UNDO_TYPED, '\n', {0, 1})}},
      {"Enter inside a paragraph splits it",
       {"abcd"},
       Type('\n'),
       {2, 0},
       {"ab", "cd"},
       {0, 1},
       {{2, 2, 0}},
       {Rec(UNDO_TYPED, '\n', {0, 1})}},
      {"Backspace at the start of the empty last paragraph removes it",
       {"ab", ""},
       Back(),
       {0, 1},
       {"ab"},
       {2, 0},
       {{0, 2, 0}},
       {Rec(UNDO_BACKSPACE, '\n', {2, 0})}},
      {"Backspace joining at a row start redraws from the caller's row down",
       {std::string(70, 'a'), "b"},
       Back(),
       {0, 1},
       {std::string(70, 'a') + "b"},
       {70, 0},
       {{2, 0, 1}},
       {Rec(UNDO_BACKSPACE, '\n', {70, 0})}},
      {"Backspace deletes a double-byte character whole",
       {"x" + a + "y"},
       Back(),
       {3, 0},
       {"xy"},
       {1, 0},
       {{1, 1, 0}},
       {Rec(UNDO_BACKSPACE, aValue, {1, 0})}},
      {"Backspace after a tag deletes the whole tag",
       {"a" + tag + "b"},
       Back(),
       {static_cast<int>(1 + tag.size()), 0},
       {"ab"},
       {1, 0},
       {{1, 1, 0}},
       {Rec(UNDO_DELETED_TEXT, 0, {1, 0}, tag)}},
      {"Backspace at the very start beeps and records nothing", {"ab"}, Back(), {0, 0}, {"ab"}, {0, 0}, {}, {}},
      {"Delete at the end of a paragraph joins the next",
       {"ab", "cd"},
       Del(),
       {2, 0},
       {"abcd"},
       {2, 0},
       {{2, 2, 0}},
       {Rec(UNDO_DELETE, '\n', {2, 0})}},
      {"Delete at the very end beeps", {"ab"}, Del(), {2, 0}, {"ab"}, {2, 0}, {}, {}},
      {"Delete before a tag deletes the whole tag",
       {"a" + tag + "b"},
       Del(),
       {1, 0},
       {"ab"},
       {1, 0},
       {{1, 1, 0}},
       {Rec(UNDO_DELETED_TEXT, 0, {1, 0}, tag)}},
      {"A CR LF B pasted between two letters gives two paragraphs",
       {"xy"},
       Text("A\r\nB"),
       {1, 0},
       {"xA", "By"},
       {1, 1},
       {{2, 1, 0}},
       {Rec(UNDO_INSERTED, 0, {1, 1}, {}, {1, 0}, {1, 1})}},
      {"a lone CR and a lone LF end pieces, control bytes are dropped",
       {""},
       Text("a\rb\nc\x03\x01"
            "d"),
       {0, 0},
       {"a", "b", "cd"},
       {2, 2},
       {{2, 0, 0}},
       {Rec(UNDO_INSERTED, 0, {2, 2}, {}, {0, 0}, {2, 2})}},
      {"an empty text does nothing", {"ab"}, Text(""), {1, 0}, {"ab"}, {1, 0}, {}, {}},
      {"a control byte typed is refused without a record", {"ab"}, Type(3), {1, 0}, {"ab"}, {1, 0}, {}, {}},
      {"a lone lead byte typed is refused", {"ab"}, Type(0x82), {1, 0}, {"ab"}, {1, 0}, {}, {}},
      {"a range inside one paragraph",
       {"abcdef"},
       Range(1, 0, 4, 0),
       {0, 0},
       {"aef"},
       {1, 0},
       {{1, 1, 0}},
       {Rec(UNDO_DELETED_TEXT, 0, {1, 0}, "bcd")}},
      {"a range given end first is ordered",
       {"abcdef"},
       Range(4, 0, 1, 0),
       {0, 0},
       {"aef"},
       {1, 0},
       {{1, 1, 0}},
       {Rec(UNDO_DELETED_TEXT, 0, {1, 0}, "bcd")}},
      {"a range across paragraphs joins head and tail",
       {"abc", "def", "ghi"},
       Range(1, 0, 2, 2),
       {0, 0},
       {"ai"},
       {1, 0},
       {{2, 1, 0}},
       {Rec(UNDO_DELETED_TEXT, 0, {1, 0}, "bc\r\ndef\r\ngh")}},
      {"a range to past the last row takes the last line break too",
       {"ab", "cd"},
       Range(0, 1, 0, 2),
       {0, 1},
       {"ab"},
       {2, 0},
       {{0, 2, 0}},
       {Rec(UNDO_DELETED_TEXT, 0, {2, 0}, "\r\ncd")}},
      {"an empty range does nothing", {"ab"}, Range(1, 0, 1, 0), {0, 0}, {"ab"}, {0, 0}, {}, {}},
      {"typing into a header row detaches the template before the character goes in",
       {"head", "body"},
       Type('x'),
       {0, 0},
       {"xhead", "body"},
       {1, 0},
       {{6, 0, 0}, {1, 0, 0}},
       {Rec(UNDO_TYPED, 'x', {1, 0})},
       1,
       0},
      {"a character refused at 3,999 bytes beeps and leaves the template attached",
       {std::string(3999, 'h'), "body"},
       Type('x'),
       {0, 0},
       {std::string(3999, 'h'), "body"},
       {0, 0},
       {},
       {},
       1,
       0},
      {"typing into the body keeps the template",
       {"head", "body", "foot"},
       Type('x'),
       {0, 1},
       {"head", "xbody", "foot"},
       {1, 1},
       {{1, 0, 1}},
       {Rec(UNDO_TYPED, 'x', {1, 0})},
       1,
       1},
      {"deleting into a footer row detaches the template",
       {"body", "foot"},
       Del(),
       {4, 0},
       {"bodyfoot"},
       {4, 0},
       {{6, 0, 0}, {2, 4, 0}},
       {Rec(UNDO_DELETE, '\n', {4, 0})},
       0,
       1},
      {"a field goes in as one tag in a template",
       {"ab"},
       [](CComDoc& d, TextPosition& p) { return d.InsertField(p, 10, "", 1, 0); },
       {1, 0},
       {"a" + tag + "b"},
       {static_cast<int>(1 + tag.size()), 0},
       {{1, 1, 0}},
       {Rec(UNDO_INSERTED, 0, {static_cast<int>(1 + tag.size()), 0}, {}, {1, 0},
            {static_cast<int>(1 + tag.size()), 0})},
       0,
       0,
       true},
      {"a field's format follows a blank, its control bytes dropped",
       {""},
       [](CComDoc& d, TextPosition& p) { return d.InsertField(p, 0, "yy\r/MM", 0, 0); },
       {0, 0},
       {"\x01" + Sjis("作成日付") + " yy/MM\x02"},
       {16, 0},
       {{1, 0, 0}},
       {Rec(UNDO_INSERTED, 0, {16, 0}, {}, {0, 0}, {16, 0})},
       0,
       0,
       true},
      {"a field index outside 0-17 is refused",
       {"ab"},
       [](CComDoc& d, TextPosition& p) { return d.InsertField(p, 18, "", 1, 0); },
       {1, 0},
       {"ab"},
       {1, 0},
       {},
       {}},
      {"tags pasted into a composition are dropped",
       {""},
       Text("\x01x\x02"),
       {0, 0},
       {"x"},
       {1, 0},
       {{1, 0, 0}},
       {Rec(UNDO_INSERTED, 0, {1, 0}, {}, {0, 0}, {1, 0})}},
      {"a block dropped after its source moves there",
       {"abcdef"},
       [](CComDoc& d, TextPosition& p) {
         // The drop lies behind the source, so the insertion comes first and the source offsets
         // stay valid: abcdef becomes abcdabef, then removing 0 to 2 leaves cdabef. The caret
         // moves from 6 back to 4. The deletion is the newer record and carries UNDO_WAS_MODIFIED,
         // as the insertion had already changed the text.
         return d.MoveBlock(p, "ab", 4, 0, {0, 0}, {2, 0});
       },
       {0, 0},
       {"cdabef"},
       {4, 0},
       {{1, 4, 0}, {1, 0, 0}},
       {Rec(UNDO_DELETED_TEXT | UNDO_WAS_MODIFIED, 0, {0, 0}, "ab"),
        Rec(UNDO_INSERTED, 0, {6, 0}, {}, {4, 0}, {6, 0})}},
      {"a block dropped before its source moves there",
       {"abcdef"},
       [](CComDoc& d, TextPosition& p) {
         // Here the drop lies before the source and the order is reversed: removing "de" gives
         // abcf, inserting at 1 gives adebcf, and the caret ends at 3. Now the insertion is the
         // newer record and carries the flag.
         return d.MoveBlock(p, "de", 1, 0, {3, 0}, {5, 0});
       },
       {0, 0},
       {"adebcf"},
       {3, 0},
       {{1, 3, 0}, {1, 1, 0}},
       {Rec(UNDO_INSERTED | UNDO_WAS_MODIFIED, 0, {3, 0}, {}, {1, 0}, {3, 0}),
        Rec(UNDO_DELETED_TEXT, 0, {3, 0}, "de")}},
      {"a block moved down across paragraphs keeps the caret behind it",
       {"abc", "def"},
       [](CComDoc& d, TextPosition& p) {
         // Inserting at offset 2 of "def" first gives abc, dec, df with the caret at (1, 2).
         // Deleting from (2, 0) to (1, 1) then joins "ab" and "ec", so one paragraph disappears
         // above the caret and it becomes (1, 1).
         return d.MoveBlock(p, "c\r\nd", 2, 1, {2, 0}, {1, 1});
       },
       {0, 0},
       {"abec", "df"},
       {1, 1},
       {{2, 2, 1}, {2, 2, 0}},
       {Rec(UNDO_DELETED_TEXT | UNDO_WAS_MODIFIED, 0, {2, 0}, "c\r\nd"),
        Rec(UNDO_INSERTED, 0, {1, 2}, {}, {2, 1}, {1, 2})}},
      {"a drop inside the source does nothing",
       {"abcdef"},
       [](CComDoc& d, TextPosition& p) { return d.MoveBlock(p, "bcd", 2, 0, {1, 0}, {4, 0}); },
       {0, 0},
       {"abcdef"},
       {0, 0},
       {},
       {}},
      {"a dragged block that no longer equals the source is inserted as a copy",
       {"abcdef"},
       [](CComDoc& d, TextPosition& p) {
         // The source range holds "ab", not "zz", so nothing is deleted. A single insertion record
         // is left, without UNDO_WAS_MODIFIED.
         return d.MoveBlock(p, "zz", 5, 0, {0, 0}, {2, 0});
       },
       {0, 0},
       {"abcdezzf"},
       {7, 0},
       {{1, 5, 0}},
       {Rec(UNDO_INSERTED, 0, {7, 0}, {}, {5, 0}, {7, 0})}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::RecordingUi ui;
    CComDoc doc;
    if (c.templateDoc) doc.SetKind(kKindTemplate);
    doc.SetLines(c.start);
    // The block counts paragraphs from the top and the bottom, so the text has to be in place
    // first.
    if (c.header || c.footer) doc.SetTemplateBlock({c.header, c.footer, 7, 0});
    // Attached only after the text and template are set up, so hints from that preparation cannot
    // reach it.
    qvtest::RecordingPane pane(&doc);
    pane.Begin();
    // The operation moves its position argument, and the table is const, so it works on a copy.
    TextPosition at = c.at;
    const DisplayPosition caret = c.op(doc, at);
    EXPECT_EQ(qvtest::Paragraphs(doc), c.paragraphs);
    EXPECT_EQ(at, c.caret);
    // The returned display position and the updated text position must describe the same place.
    EXPECT_EQ(caret, doc.TextToDisplay(at));
    // Fatal on a mismatch, since the loop indexes both lists by the expected count; the undo
    // records below are guarded in the same way.
    ASSERT_EQ(pane.hints.size(), c.hints.size());
    for (size_t i = 0; i < c.hints.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(pane.hints[i].kind, c.hints[i].kind);
      // Column and row of kind 6 are not compared, so the zeros in the table are only fillers.
      if (c.hints[i].kind != 6) {
        EXPECT_EQ(pane.hints[i].column, c.hints[i].column);
        EXPECT_EQ(pane.hints[i].row, c.hints[i].row);
      }
    }
    // Independent of the hints spelled out in the table: -1 is the answer when the hints leave no
    // changed row without a redraw.
    EXPECT_EQ(pane.UncoveredRow(), -1);
    ASSERT_EQ(doc.GetUndoList().size(), c.records.size());
    for (size_t i = 0; i < c.records.size(); ++i) EXPECT_EQ(doc.GetUndoList()[i], c.records[i]) << i;
    // A document counts as modified exactly when the case expects a record, so refused and empty
    // operations must leave the flag clear.
    EXPECT_EQ(doc.IsModified(), !c.records.empty());
    // Applies to an edit that was refused while a template was attached: with no hint expected,
    // the block has to be there still.
    if (c.hints.empty() && (c.header || c.footer)) {
      EXPECT_TRUE(doc.HasTemplateBlock());
    }
    // The word "beep" in the case name switches the beep count on. Cases that do nothing without
    // that word in their name are not checked for sound.
    const bool beeps = c.records.empty() && c.hints.empty() && (std::string(c.name).find("beep") != std::string::npos);
    if (beeps) {
      EXPECT_EQ(ui.beeps(), 1);
    }
  }
}

}  // namespace
