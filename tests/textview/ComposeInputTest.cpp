// What the composing pane decides without a window: the keys that bypass the
// key table, typed text, drop effects and steps, and the line-end marks.
#include <gtest/gtest.h>

#include "textview/core/ComposeInput.h"

using namespace qvtext;

TEST(ComposeInputTest, TypingKeysOfThePaneAndTheTerminal) {
  struct Row {
    uint16_t vk;
    bool shift, ctrl, alt;
    char32_t ch;
    bool pane, terminal;
  } rows[] = {
      {'S', false, false, false, 's', true, true},      // a single-letter accelerator is typed
      {'S', true, false, false, 'S', true, true},       // Shift+letter too
      {'S', false, true, false, 0x13, false, false},    // Ctrl+letter is a command
      {'S', false, false, true, 's', false, false},     // Alt never
      {'S', true, true, false, 0x13, false, false},     // Ctrl+Shift neither
      {0x08, false, false, false, 8, true, true},       // Backspace
      {0x08, true, false, false, 8, false, false},      // Shift+Backspace goes to the table
      {0x09, true, false, false, 9, false, false},      // Shift+Tab
      {0x0D, true, false, false, 13, false, false},     // Shift+Enter
      {0x2E, true, false, false, 0, false, false},      // Shift+Delete is cut
      {0x2E, false, false, false, 0, true, true},       // Delete
      {0x20, true, false, false, ' ', true, false},     // Shift+Space: the terminal leaves it to the table
      {0x24, false, true, false, 0, true, true},        // Ctrl+Home
      {0x23, false, true, false, 0, true, true},        // Ctrl+End
      {0x25, false, true, false, 0, false, false},      // Ctrl+Left
      {0x2D, true, false, false, 0, false, false},      // Shift+Insert is paste (not in the list)
      {0x2D, false, false, false, 0, false, false},     // Insert is not in the list
      {0x6B, false, false, false, '+', true, true},     // keypad
      {0x70, false, false, false, 0, false, false},     // F1
      {0x1B, false, false, false, 0x1B, false, false},  // Esc
      {0xBB, false, false, false, ';', true, false},    // a punctuation character: the pane types it
      {0xBB, false, true, false, 0, false, false},      // Ctrl with it: the table
      {0, false, false, false, 0x80, false, false},     // outside 32-127
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.vk << " shift " << r.shift << " ctrl " << r.ctrl);
    EXPECT_EQ(TakesTypingKey(r.vk, r.shift, r.ctrl, r.alt, false, r.ch), r.pane);
    EXPECT_EQ(TakesTypingKey(r.vk, r.shift, r.ctrl, r.alt, true), r.terminal);
  }
}

TEST(ComposeInputTest, TypedTextBecomesCharactersOrIsRefusedAsAWhole) {
  struct Row {
    const char* utf8;
    TypedKind kind;
    std::vector<uint32_t> chars;
    const char* refused;
    bool deletesSelection;
  } rows[] = {
      {"a", TypedKind::text, {'a'}, "", true},
      {"\xE6\x97\xA5", TypedKind::text, {0xFA93}, "", true},  // 日: lead byte low, trail high
      {"\xEF\xBD\xB1", TypedKind::text, {0xB1}, "", true},    // half-width katakana: one byte
      {"\xE3\x80\x9C", TypedKind::text, {0x6081}, "", true},  // U+301C wave dash
      {"\xEF\xBD\x9E", TypedKind::text, {0x6081}, "", true},  // U+FF5E fullwidth tilde: the same bytes
      {"\r", TypedKind::lineBreak, {'\n'}, "", true},
      {"\n", TypedKind::lineBreak, {'\n'}, "", true},
      {"\t", TypedKind::tab, {'\t'}, "", true},
      {"\b", TypedKind::backspace, {}, "", true},
      {"\x1b", TypedKind::ignored, {}, "", false},  // Esc must not delete the selection
      {"\x02", TypedKind::ignored, {}, "", false},  // Ctrl+B neither
      {"\x7f", TypedKind::ignored, {}, "", false},
      {"", TypedKind::ignored, {}, "", false},
      {"ab\xF0\x9F\x98\x80", TypedKind::refused, {}, "U+1F600", false},  // emoji: nothing of it goes in
      {"\xF0\xA0\x80\x8B", TypedKind::refused, {}, "U+2000B", false},    // CJK Extension B
      {"e\xCC\x81", TypedKind::refused, {}, "U+0301", false},            // a combining mark
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.utf8);
    const TypedInput in = ClassifyTyping(r.utf8);
    EXPECT_EQ(in.kind, r.kind);
    EXPECT_EQ(in.characters, r.chars);
    EXPECT_EQ(in.refusedName, r.refused);
    EXPECT_EQ(in.DeletesSelection(), r.deletesSelection);
  }
}

TEST(ComposeInputTest, DropEffectsAndSteps) {
  struct Row {
    bool composing, allowsMove, shift, ctrl, own, inSelection;
    DropEffect effect;
    DropStep step;
  } rows[] = {
      {false, true, false, false, true, false, DropEffect::none, DropStep::refuse},    // reading
      {true, true, false, false, true, false, DropEffect::move, DropStep::moveBlock},  // own text moves
      {true, true, false, true, true, false, DropEffect::copy, DropStep::insert},      // Ctrl copies it
      {true, true, true, true, true, false, DropEffect::move, DropStep::moveBlock},    // Shift wins over Ctrl
      {true, true, false, false, false, false, DropEffect::copy, DropStep::insert},    // foreign text is copied
      {true, true, true, false, false, false, DropEffect::move, DropStep::insert},     // Shift moves it in
      {true, false, true, false, true, false, DropEffect::copy, DropStep::insert},     // the source allows no move
      {true, true, false, false, true, true, DropEffect::move, DropStep::refuse},      // onto the own selection
      {true, true, false, true, true, true, DropEffect::copy, DropStep::refuse},       // a copy onto it too
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.composing << r.allowsMove << r.shift << r.ctrl << r.own << r.inSelection);
    const DropEffect effect = ChooseDropEffect(r.composing, r.allowsMove, r.shift, r.ctrl, r.own);
    EXPECT_EQ(effect, r.effect);
    EXPECT_EQ(ChooseDropStep(effect, r.own, r.inSelection), r.step);
  }
  EXPECT_EQ(DropScrollLines(8, 200), -1);
  EXPECT_EQ(DropScrollLines(9, 200), 0);
  EXPECT_EQ(DropScrollLines(189, 200), 0);
  EXPECT_EQ(DropScrollLines(190, 200), 1);
}

TEST(ComposeInputTest, LineEndMarkStrokesForTwoCellSizes) {
  using S = MarkStroke;
  // 8 x 16: q 4, h 4; 13 x 27: q 6, h 6 (integer halves and quarters).
  EXPECT_EQ(LineEndStrokes(100, 50, 8, 16, LineEndMark::endOfText),
            (std::array<S, 3>{S{100, 58, 108, 58}, S{100, 58, 104, 54}, S{100, 58, 104, 62}}));
  EXPECT_EQ(LineEndStrokes(100, 50, 8, 16, LineEndMark::lineBreak),
            (std::array<S, 3>{S{104, 54, 104, 62}, S{104, 62, 100, 58}, S{104, 62, 108, 58}}));
  EXPECT_EQ(LineEndStrokes(0, 27, 13, 27, LineEndMark::endOfText),
            (std::array<S, 3>{S{0, 39, 12, 39}, S{0, 39, 6, 33}, S{0, 39, 6, 45}}));
  EXPECT_EQ(LineEndStrokes(0, 27, 13, 27, LineEndMark::lineBreak),
            (std::array<S, 3>{S{6, 33, 6, 45}, S{6, 45, 0, 39}, S{6, 45, 12, 39}}));
}
