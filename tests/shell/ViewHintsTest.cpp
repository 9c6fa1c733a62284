/*
 * Exercises the numeric hints that a document sends to its views, and the delivery of those hints.
 * Terminal hints are packed into 32 bits and read back, and the catalogue is asked for a hint's
 * name and the kind of object sent with it. The delivery tests register small recording views with
 * DocumentViews, send hints through UpdateAllViews and compare the shared log, so order and
 * repetition count as well as arrival.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/core/MessageCatalogue.h"
#include "store/DocumentViews.h"
#include "store/ViewHints.h"

namespace {

// The operation fills the top byte, the column the next byte and the row the low 16 bits:
// operation 0x0D, column 0x12 and row 0x345 give 0x0D120345. Values too large for their field are
// cut, so column 0x1FF becomes 0xFF and row 0x10005 becomes 5.
TEST(TermHint, PackingPutsOperationColumnAndRowInTheirBits) {
  struct Case {
    const char* what;
    uint32_t hint;
    uint32_t expected;
  } cases[] = {
      {"one line changed from column 0x12 on row 0x0345", MakeTermHint(TERM_HINT_LINE, 0x12, 0x345), 0x0D120345u},
      {"several lines in the batch use operation 1", MakeTermHint(TERM_HINT_LINE_BATCH, 79, 2), 0x014F0002u},
      {"lines moved carry a count", MakeTermHint(TERM_HINT_LINES_MOVED, 0, 7), 0x02000007u},
      {"scroll carries a count", MakeTermHint(TERM_HINT_SCROLL, 0, 0xFFFF), 0x0400FFFFu},
      {"erase cell", MakeTermHint(TERM_HINT_ERASE_CELL, 3, 9), 0x05030009u},
      {"caret", MakeTermHint(TERM_HINT_SHOW_CARET), 0x0A000000u},
      {"redraw", MakeTermHint(TERM_HINT_REDRAW), 0x0F000000u},
      {"a column above 255 does not spill into the operation", MakeTermHint(TERM_HINT_LINE, 0x1FF, 0), 0x0DFF0000u},
      {"a row above 0xFFFF does not spill into the column", MakeTermHint(TERM_HINT_LINE, 1, 0x10005), 0x0D010005u},
  };
  for (const auto& c : cases) EXPECT_EQ(c.hint, c.expected) << c.what;
}

// The high word is masked and shifted down, so 0x8F000000 reads as 0x0F. A small view hint such as
// 100 has an empty high word and reads as 0, while 0xFFFF0000 leaves 0x7F.
TEST(TermHint, ReadingMasksTheHighWordWith0x7F00) {
  struct Case {
    const char* what;
    uint32_t hint;
    uint32_t operation;
  } cases[] = {
      {"line", 0x0D120345u, TERM_HINT_LINE},
      {"batch line", 0x01000001u, TERM_HINT_LINE_BATCH},
      {"the top bit of the operation is not read", 0x8F000000u, TERM_HINT_REDRAW},
      {"view-wide hints are no terminal operation", HINT_EVENT_APPENDED, 0},
      {"the drop-target hint is no terminal operation", HINT_INIT_DROP_TARGET, 0x7F},
  };
  for (const auto& c : cases) EXPECT_EQ(TermHintOperation(c.hint), c.operation) << c.what;
  EXPECT_EQ(TermHintColumn(0x0D120345u), 0x12u);
  EXPECT_EQ(TermHintRow(0x0D120345u), 0x345u);
}

// The rows are a sample across the number range; the size check further down is what notices a
// hint added to or dropped from the catalogue.
TEST(HintCatalogue, EveryHintHasItsNumberNameAndObjectKind) {
  struct Case {
    uint32_t hint;
    const char* name;
    HintObjectKind object;
  } cases[] = {
      {0, "HINT_REDRAW_ALL", HintObjectKind::none},
      {20, "HINT_ENTRY_CHANGED", HintObjectKind::entry},
      {28, "HINT_ENTRY_DROP", HintObjectKind::entry},
      {30, "HINT_PLACE_STATE", HintObjectKind::treeIndex},
      {33, "HINT_PLACE_LIST_RESET", HintObjectKind::place},
      {37, "HINT_PLACE_RENAMED", HintObjectKind::place},
      {44, "HINT_PLACE_REBUILD_END", HintObjectKind::none},
      {51, "HINT_LIST_REFILL", HintObjectKind::none},
      {53, "HINT_HANDLE_NAMES", HintObjectKind::list},
      {55, "HINT_ENCLOSURES", HintObjectKind::none},
      {62, "HINT_ENTRY_REPAINT", HintObjectKind::entry},
      {63, "HINT_REPAINT_VIEW", HintObjectKind::viewTag},
      {80, "HINT_TEXT_CHANGED", HintObjectKind::composition},
      {100, "HINT_EVENT_APPENDED", HintObjectKind::eventIndex},
      {103, "HINT_EVENT_APPENDED_DROPPED", HintObjectKind::eventIndex},
      {0xFFFF0000u, "HINT_INIT_DROP_TARGET", HintObjectKind::none},
  };
  for (const auto& c : cases) {
    const ViewHintInfo* info = MessageCatalogue::FindHint(c.hint);
    // A missing hint comes back as null, so the test has to stop here before info is read.
    ASSERT_NE(info, nullptr) << c.hint;
    EXPECT_STREQ(info->name, c.name);
    EXPECT_EQ(info->object, c.object) << c.name;
  }
  EXPECT_EQ(MessageCatalogue::Hints().size(), 44u);  // 39 of the table and 5 reserved
  for (uint32_t reserved : {28u, 30u, 51u, 55u, 62u}) EXPECT_FALSE(MessageCatalogue::FindHint(reserved)->hasSender);
  // 46 is a gap in the numbering, and a gap gives null instead of a neighbouring entry.
  EXPECT_EQ(MessageCatalogue::FindHint(46), nullptr);
  EXPECT_EQ(MessageCatalogue::KindOf(HintTreeIndex{3}), HintObjectKind::treeIndex);
  EXPECT_EQ(MessageCatalogue::KindOf(HintObject{}), HintObjectKind::none);
}

// Writes "name:hint" to a log shared by several views, which therefore has to outlive them. The
// entry is written before onHint runs, so it stands even if the callback changes the list of
// views.
class TraceView : public DocumentView {
 public:
  TraceView(std::vector<std::string>& trace, std::string name) : trace_(trace), name_(std::move(name)) {}
  void OnHint(uint32_t hint, const HintObject&) override {
    trace_.push_back(name_ + ":" + std::to_string(hint));
    if (onHint) onHint();
  }
  std::function<void()> onHint;

 private:
  std::vector<std::string>& trace_;
  std::string name_;
};

// The view a is added twice but logged once, and the views are called in the order they were
// added.
TEST(DocumentViews, EveryViewHearsEachHintOnce) {
  std::vector<std::string> trace;
  TraceView a(trace, "a"), b(trace, "b");
  DocumentViews views;
  views.AddView(&a);
  views.AddView(&b);
  views.AddView(&a);
  views.UpdateAllViews(HINT_NEW_MARKS, HintObject{});
  EXPECT_EQ(trace, (std::vector<std::string>{"a:52", "b:52"}));
}

// While a handles hint 38, it removes b, which is still waiting for its turn, and adds c. Neither
// is called in that round; the next one, hint 39, reaches a and then c.
TEST(DocumentViews, ViewRemovedDuringAHintIsNotCalledAfterwards) {
  // A view may close another view (or itself) while it handles a hint.
  std::vector<std::string> trace;
  DocumentViews views;
  TraceView a(trace, "a"), b(trace, "b"), c(trace, "c");
  a.onHint = [&] {
    views.RemoveView(&b);
    views.AddView(&c);
  };
  views.AddView(&a);
  views.AddView(&b);
  views.UpdateAllViews(HINT_TREE_RELEASE, HintObject{});
  EXPECT_EQ(trace, (std::vector<std::string>{"a:38"})) << "b is gone, c waits for the next hint";
  trace.clear();
  a.onHint = nullptr;
  views.UpdateAllViews(HINT_TREE_REBUILD, HintObject{});
  EXPECT_EQ(trace, (std::vector<std::string>{"a:39", "c:39"}));
}

}  // namespace
