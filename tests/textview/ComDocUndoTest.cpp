// Undo and redo: every record kind undone and redone back to the exact
// bytes, the modified flag across a save, the redo list's rules, and records
// that outlive a re-break or a template attached again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/RecordingUi.h"
#include "support/TempDir.h"
#include "textview/TextviewTestSupport.h"
#include "textview/core/TextChars.h"

namespace {

using qvtest::Paragraphs;
using qvtest::Sjis;

// Undoes every record, checking the text before each edit, then redoes
// every record, checking the text after each.
void ExpectUndoRedoWalk(CComDoc& doc, const std::vector<std::vector<std::string>>& states) {
  // states[i] is the text after i edits, and each edit must have left exactly one record: the
  // checks after both loops fail if a record is left over. The walk ends with everything redone,
  // so the document is back at the last state and can be walked again.
  TextPosition p;
  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(doc.CanUndo()) << i;
    doc.ExecuteUndo(p, false);
    EXPECT_EQ(Paragraphs(doc), states[i - 1]) << "undo back to state " << i - 1;
  }
  EXPECT_FALSE(doc.CanUndo());
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(doc.CanRedo()) << i;
    doc.ExecuteUndo(p, true);
    EXPECT_EQ(Paragraphs(doc), states[i]) << "redo to state " << i;
  }
  EXPECT_FALSE(doc.CanRedo());
}

TEST(ComDocUndo, EveryKindUndoesAndRedoesToTheExactBytes) {
  qvtest::ScopedEditorSettings settings;
  qvtest::RecordingUi ui;
  // The two kanji take four bytes in Shift-JIS, so with its opening and closing bytes the tag is
  // six bytes long.
  const std::string tag = "\x01" + Sjis("題名") + "\x02";
  struct Row {
    const char* fault;
    std::vector<std::string> start;
    std::function<void(CComDoc&)> edit;
  };
  const std::string big(40000, 'b');
  const Row rows[] = {
      {"typed characters, a pair and Enter (kind 0)",
       {"ab"},
       [](CComDoc& d) {
         // Each edit returns the caret's new display position, which is handed to the next edit
         // together with p, so the calls continue where the last one ended.
         TextPosition p{1, 0};
         DisplayPosition c = d.InsertChar(p, 'x', 1, 0);
         c = d.InsertChar(p, qvtext::CharValue(Sjis("あ")), c.column, c.row);
         d.InsertChar(p, '\n', c.column, c.row);
       }},
      {"Backspace over a character and over a join (kind 1)",
       {"abc", "de"},
       [](CComDoc& d) {
         // At offset 0 of the second paragraph Backspace removes the paragraph break and gives
         // "abcde" with the caret behind c. The second call then removes c, leaving "abde".
         TextPosition p{0, 1};
         DisplayPosition c = d.Backspace(p, 0, 1);
         d.Backspace(p, c.column, c.row);
       }},
      {"Delete of a pair and of a join (kind 2)",
       {Sjis("あい"), "z"},
       [](CComDoc& d) {
         // The first call removes the second pair and leaves the caret at the paragraph's end, so
         // the next one deletes the break and pulls "z" up.
         TextPosition p{2, 0};
         DisplayPosition c = d.DeleteChar(p, 2, 0);
         d.DeleteChar(p, c.column, c.row);
       }},
      {"inserted text over paragraphs (kind 3)",
       {"head tail"},
       [](CComDoc& d) {
         TextPosition p{5, 0};
         d.InsertText(p, "one\r\ntwo\r\nthree ", 5, 0);
       }},
      {"a deleted range and a tag removed whole (kind 5)",
       {"a" + tag + "b", "second", "third"},
       [tag](CComDoc& d) {
         // The range runs from column 2 of "second" to column 3 of "third" and leaves "serd". The
         // caret is then set to offset 7, just behind the tag's closing byte, where one Backspace
         // has to take all six bytes.
         TextPosition p{0, 1};
         d.DeleteRange(p, 2, 1, 3, 2);
         p = {1 + static_cast<int>(tag.size()), 0};
         d.Backspace(p, 0, 0);
       }},
      {"a deleted block of 32,000 bytes or more (kind 6)",
       {"x", big, "y"},
       [](CComDoc& d) {
         TextPosition p{0, 0};
         // The end is computed from the document because the 40,000 bytes wrap into hundreds of
         // rows, so the last paragraph's row is not its index.
         const DisplayPosition last = d.TextToDisplay({0, d.GetParagraphCount() - 1});
         d.DeleteRange(p, 1, 0, last.column, last.row);
       }},
      {"a control byte read from a file",
       {std::string("a\x03") + "b"},
       [](CComDoc& d) {
         TextPosition p{2, 0};
         d.Backspace(p, 2, 0);
       }},
      {"a lead byte and a NUL read from a file, deleted and backspaced",
       {std::string("a\xF9\0b\x81\0", 6)},
       [](CComDoc& d) {
         // The starting text is built with an explicit length of 6, since it contains NUL bytes
         // and would otherwise end before the first one. Offset 1 is the byte F9.
         TextPosition p{1, 0};
         d.DeleteChar(p, 1, 0);
         p = {4, 0};
         d.Backspace(p, 4, 0);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    CComDoc doc;
    doc.SetLines(r.start);
    const std::vector<std::string> before = Paragraphs(doc);
    // The edit runs inside this lambda, after the text before it was read and before the text
    // after it is. A case may leave several records, so their number is taken from the list and
    // used for both loops below.
    const size_t records = [&] {
      r.edit(doc);
      return doc.GetUndoList().size();
    }();
    const std::vector<std::string> after = Paragraphs(doc);
    // An edit that changed nothing would let the comparisons below pass without testing anything.
    ASSERT_NE(before, after);
    TextPosition p;
    for (size_t i = 0; i < records; ++i) doc.ExecuteUndo(p, false);
    EXPECT_EQ(Paragraphs(doc), before) << "undoing every record";
    EXPECT_FALSE(doc.IsModified());
    for (size_t i = 0; i < records; ++i) doc.ExecuteUndo(p, true);
    EXPECT_EQ(Paragraphs(doc), after) << "redoing every record";
    EXPECT_TRUE(doc.IsModified());
  }
}

TEST(ComDocUndo, ModifiedFlagFollowsTheSavedText) {
  qvtest::ScopedEditorSettings settings;
  qvtest::RecordingUi ui;
  qvtest::TempDir dir;
  CComDoc doc;
  // This gives the document the path that the save below writes to.
  doc.OnOpenDocument(dir.file("~C000001.MSG"));
  TextPosition p;
  DisplayPosition c = doc.InsertChar(p, 'a', 0, 0);
  // The save happens while a record exists that was made on an unmodified document. From here on
  // the unmodified state belongs to the text "a", so undoing to the empty text must count as a
  // change.
  ASSERT_TRUE(doc.OnSaveDocument(doc.GetPathName()));
  EXPECT_FALSE(doc.IsModified());

  // Save then undo: modified again; redoing that step is the saved text.
  doc.ExecuteUndo(p, false);
  EXPECT_TRUE(doc.IsModified()) << "undoing past the save";
  doc.ExecuteUndo(p, true);
  EXPECT_FALSE(doc.IsModified()) << "the redo returns to the saved text";

  // Three characters typed after the save and undone: the saved text, clean.
  c = doc.TextToDisplay(p);
  for (char ch : std::string("xyz")) c = doc.InsertChar(p, static_cast<uint8_t>(ch), c.column, c.row);
  EXPECT_TRUE(doc.IsModified());
  for (int i = 0; i < 3; ++i) doc.ExecuteUndo(p, false);
  EXPECT_EQ(Paragraphs(doc), std::vector<std::string>{"a"});
  EXPECT_FALSE(doc.IsModified());

  // A redo's own edit keeps the redo list; a new edit empties it.
  doc.ExecuteUndo(p, true);
  // Three records were undone and one was redone, so two remain.
  EXPECT_EQ(doc.GetRedoList().size(), 2u) << "a redo's edit does not empty redo";
  c = doc.TextToDisplay(p);
  doc.InsertChar(p, 'q', c.column, c.row);
  EXPECT_FALSE(doc.CanRedo()) << "a new edit empties redo";

  // Empty lists do nothing.
  CComDoc empty;
  TextPosition q;
  empty.ExecuteUndo(q, false);
  empty.ExecuteUndo(q, true);
  // A document without contents still has one empty paragraph.
  EXPECT_EQ(Paragraphs(empty), std::vector<std::string>{""});
  EXPECT_FALSE(empty.IsModified());
}

TEST(ComDocUndo, RecordsOutliveARebreakAndATemplateAttachedAgain) {
  qvtest::ScopedEditorSettings settings;
  qvtest::RecordingUi ui;
  CComDoc doc;
  const std::string line(150, 'w');
  doc.SetLines({line, "end"});
  std::vector<std::vector<std::string>> states{Paragraphs(doc)};
  // Offset 100 is column 30 of the second row at width 70. After the re-break at width 20 it lies
  // on another row, so a record that stored rows would undo in the wrong place.
  TextPosition p{100, 0};
  DisplayPosition c = doc.TextToDisplay(p);
  doc.InsertText(p, "INS", c.column, c.row);
  states.push_back(Paragraphs(doc));
  p = {0, 1};
  doc.Backspace(p, 0, 2);
  states.push_back(Paragraphs(doc));

  // Other margins: every row moves, the records do not.
  EditorSettings narrow = qvtest::Defaults();
  narrow.marginNormal = 20;
  narrow.marginQuote = 20;
  settings.Set(narrow);
  doc.RecountRows();
  // The Backspace has joined "end" to the line, so one paragraph of 156 bytes is left, which takes
  // seven full rows and one of 16.
  ASSERT_GE(doc.GetRowCount(), 8) << "150 + 3 bytes in rows of 20";
  ExpectUndoRedoWalk(doc, states);

  // A template of another row count before the body, removed and put back.
  CComDoc tmpl;
  tmpl.SetLines({"header one", "header two", std::string(60, 'h'), "footer"});
  CTemplateFields fields;
  // The split is a row of the template, not a paragraph: rows 0 to 4 go before the body, which are
  // three paragraphs, and the footer on row 5 goes after it.
  fields.m_nSplitRow = 5;  // the 60 h take rows 2 to 4 at width 20
  doc.AttachTemplate(&tmpl, &fields, 9);
  ASSERT_EQ(doc.GetTemplateHeaderCount(), 3);
  ExpectUndoRedoWalk(doc, [&] {
    std::vector<std::vector<std::string>> framed;
    // Each state is copied before the template's lines are put around it, because the plain states
    // are compared again at the end.
    for (auto s : states) {
      s.insert(s.begin(), {"header one", "header two", std::string(60, 'h')});
      s.push_back("footer");
      framed.push_back(s);
    }
    return framed;
  }());
  doc.DetachTemplate();
  // With the split at row 0 the whole template follows the body. The header shrinks from three
  // paragraphs to none, yet the same two records must still find their places.
  fields.m_nSplitRow = 0;
  doc.AttachTemplate(&tmpl, &fields, 9);
  ASSERT_EQ(doc.GetTemplateHeaderCount(), 0);
  TextPosition q;
  doc.ExecuteUndo(q, false);
  doc.ExecuteUndo(q, false);
  doc.DetachTemplate();
  EXPECT_EQ(Paragraphs(doc), states[0]) << "the body's own bytes, whatever the header";
}

TEST(ComDocUndo, StalePositionsAreClampedIntoTheBody) {
  qvtest::ScopedEditorSettings settings;
  qvtest::RecordingUi ui;
  CComDoc doc;
  doc.SetLines({"abc", "def"});
  TextPosition p{1, 1};
  doc.InsertChar(p, 'x', 1, 1);
  // The text shrinks behind the record's back (no record of it).
  doc.SetLines({"abc", "dxef"});
  CComDoc tmpl;
  tmpl.SetLines({"H", "F"});
  CTemplateFields fields;
  fields.m_nSplitRow = 1;
  doc.AttachTemplate(&tmpl, &fields);
  doc.DeleteContents();
  doc.SetLines({"a"});
  EXPECT_FALSE(doc.CanUndo()) << "new contents drop the records";

  // A record that points past the text runs at the nearest valid place.
  doc.PushUndo({9, 7}, {}, {}, UNDO_BACKSPACE, 'z', {}, {});
  doc.PushUndo({-3, -2}, {}, {}, UNDO_DELETED_TEXT, 0, {}, "<");
  TextPosition q;
  doc.ExecuteUndo(q, false);
  doc.ExecuteUndo(q, false);
  EXPECT_EQ(Paragraphs(doc), std::vector<std::string>{"<az"});
  doc.AttachTemplate(&tmpl, &fields);
  // Undoing a typed character works like Backspace at the recorded place. Position 0, 0 is the
  // start of the body, paragraph 1 of the document, where a plain Backspace would join the body to
  // "H".
  doc.PushUndo({0, 0}, {}, {}, UNDO_TYPED, 'x', {}, {});
  doc.ExecuteUndo(q, false);
  EXPECT_EQ(Paragraphs(doc), (std::vector<std::string>{"H", "<az", "F"}))
      << "Backspace at the body's start never reaches into the header";
  EXPECT_TRUE(doc.HasTemplateBlock());
}

}  // namespace
