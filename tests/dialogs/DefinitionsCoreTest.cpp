// The definitions sheet's window-free rules: the action bits of the kind
// dialogs, the capture of a key press, the key-table operations and the
// catalogue, and the insert-field formats and samples.
#include <gtest/gtest.h>

#include <vector>

#include "dialogs/core/FieldFormats.h"
#include "dialogs/core/KeyTable.h"
#include "dialogs/core/ReserveChoices.h"
#include "platform/Cp932.h"
#include "platform/FileTime.h"
#include "store/DefaultAccelerators.h"
#include "support/CaseName.h"

namespace {

using D = ReserveDialogKind;

TEST(ReserveChoices, NewDefinitionsStartWithTheirKindsBitsAndDialog) {
  // Both arrays are indexed by kind: kind 7 starts with 0x10 and the kForumLib dialog, kind 14
  // with 1 and kList. If kReserveKinds grows, the new elements are zero-filled without a compile
  // error, so add their values here.
  const DWORD bits[kReserveKinds] = {0x10, 1, 1, 2, 1, 1, 0x10, 0x10, 0x10, 0x10, 1, 1, 1, 0x10, 1};
  const D dialogs[kReserveKinds] = {D::kBase, D::kBase,     D::kBase,     D::kBase,     D::kBase,
                                    D::kBase, D::kForumMes, D::kForumLib, D::kForumMes, D::kMailReceive,
                                    D::kBase, D::kBase,     D::kBase,     D::kBase,     D::kList};
  for (int k = 0; k < kReserveKinds; ++k) {
    EXPECT_EQ(DefaultActionBits(k), bits[k]) << "kind " << k;
    EXPECT_EQ(ReserveDialogFor(k), dialogs[k]) << "kind " << k;
  }
}

// One round trip through a dialog. The loaded bits are used twice: to work out what is shown, and
// again as an input when the user's choice is stored.
struct ChoiceRow {
  const char* fault;
  D dialog;
  DWORD loaded;
  ActionChoice shown;   // what the dialog shows for the loaded bits
  ActionChoice chosen;  // what the user leaves it at
  DWORD stored;
};

class ActionChoices : public ::testing::TestWithParam<ChoiceRow> {};

TEST_P(ActionChoices, LoadAndStoreTheDialogsBits) {
  const ChoiceRow& r = GetParam();
  const ActionChoice shown = LoadActionChoice(r.dialog, r.loaded);
  EXPECT_EQ(shown.option, r.shown.option);
  EXPECT_EQ(shown.first, r.shown.first);
  EXPECT_EQ(shown.second, r.shown.second);
  // Stores the row's chosen state, not the one just loaded, so a row can have the user change the
  // option in between.
  EXPECT_EQ(StoreActionBits(r.dialog, r.chosen, r.loaded), r.stored);
}

// The same bit means different things per dialog: 0x40 is the first check in kForumLib but option
// 1 in kForumMes. In the switched mail row 0xD0 is 0x10 + 0x40 + 0x80, option 0 with both checks;
// choosing option 1 replaces 0x10 by 0x20 and gives 0xE0.
INSTANTIATE_TEST_SUITE_P(
    Rows, ActionChoices,
    ::testing::Values(
        ChoiceRow{"a new library definition is SEA without new only",
                  D::kForumLib,
                  0x10,
                  {0, false, false},
                  {0, false, false},
                  0x10},
        ChoiceRow{"library DIR with new only", D::kForumLib, 0x60, {1, true, false}, {1, true, false}, 0x60},
        ChoiceRow{"conference read new is MRE", D::kForumMes, 0x10, {0, false, false}, {0, false, false}, 0x10},
        ChoiceRow{"conference 0x40 is RM", D::kForumMes, 0x40, {1, false, false}, {1, false, false}, 0x40},
        ChoiceRow{"conference 0x20 is RT", D::kForumMes, 0x20, {2, false, false}, {2, false, false}, 0x20},
        ChoiceRow{"mail switched to the list keeps the delete bit the check shows",
                  D::kMailReceive,
                  0xD0,
                  {0, true, true},
                  {1, true, true},
                  0xE0},
        ChoiceRow{"mail list without checks", D::kMailReceive, 0x20, {1, false, false}, {1, false, false}, 0x20},
        ChoiceRow{"list bit 2 is read all", D::kList, 2, {0, false, false}, {0, false, false}, 2},
        ChoiceRow{"list otherwise is the list", D::kList, 1, {1, false, false}, {1, false, false}, 1},
        ChoiceRow{
            "the base dialog keeps a notice definitions bits", D::kBase, 1, {0, false, false}, {0, false, false}, 1}),
    qvtest::ByFault());

// Only the option decides: reading all enables the check, and the list option disables it.
TEST(ReserveChoices, TheMailDeleteCheckGoesWithReadAll) {
  EXPECT_TRUE(MailDeleteEnabled({0, false, false}));
  EXPECT_FALSE(MailDeleteEnabled({1, true, false}));
}

// One key press and its expected result. In rows that are not captured flags and key are just
// zeros, since the test stops before comparing them.
struct CaptureRow {
  const char* fault;
  WORD vk;
  unsigned mods;
  const char* text;
  bool captured;
  BYTE flags;
  WORD key;
};

constexpr unsigned S = kModShift, C = kModCtrl, A = kModAlt;
// With FVIRTKEY the key field holds a virtual-key code, without it a character. The two must not
// be mixed, as the same number means different keys.
constexpr BYTE N = FNOINVERT, V = FNOINVERT | FVIRTKEY;

class Capture : public ::testing::TestWithParam<CaptureRow> {};

TEST_P(Capture, KeyPresses) {
  const CaptureRow& r = GetParam();
  const KeyCapture c = CaptureKey(r.vk, r.mods, r.text);
  EXPECT_EQ(c.captured, r.captured);
  if (!r.captured) return;
  EXPECT_EQ(c.flags, r.flags);
  EXPECT_EQ(c.key, r.key);
}

// Letters and function keys are captured by virtual key, whatever text they type: Ctrl Q types
// 0x11 but is stored as 'Q' with FCONTROL. The punctuation key 0xBA is stored as the one byte it
// types, ':' or '*', so it is refused when it types nothing or two bytes. Refusals depend on the
// exact modifiers: Ctrl F4 is left alone while Ctrl Shift F4 is taken.
INSTANTIATE_TEST_SUITE_P(
    Rows, Capture,
    ::testing::Values(
        CaptureRow{"Ctrl Q", 'Q', C, "\x11", true, V | FCONTROL, 'Q'},
        CaptureRow{"Alt Shift F2", VK_F1 + 1, A | S, "", true, V | FALT | FSHIFT, VK_F1 + 1},
        CaptureRow{"plain F1 is left to help", VK_F1, 0, "", false, 0, 0},
        CaptureRow{"Shift F1", VK_F1, S, "", true, V | FSHIFT, VK_F1},
        CaptureRow{"Ctrl F1", VK_F1, C, "", true, V | FCONTROL, VK_F1}, CaptureRow{"Tab", VK_TAB, 0, "\t", false, 0, 0},
        CaptureRow{"Shift Tab", VK_TAB, S, "", false, 0, 0}, CaptureRow{"Esc", VK_ESCAPE, 0, "", false, 0, 0},
        CaptureRow{"plain Enter", VK_RETURN, 0, "\r", false, 0, 0},
        CaptureRow{"Ctrl Enter", VK_RETURN, C, "", true, V | FCONTROL, VK_RETURN},
        CaptureRow{"Alt F4", VK_F4, A, "", false, 0, 0}, CaptureRow{"Ctrl F4", VK_F4, C, "", false, 0, 0},
        CaptureRow{"Ctrl Shift F4", VK_F4, C | S, "", true, V | FCONTROL | FSHIFT, VK_F4},
        CaptureRow{"Ctrl F6", VK_F6, C, "", false, 0, 0},
        CaptureRow{"Ctrl Shift F6", VK_F6, C | S, "", true, V | FCONTROL | FSHIFT, VK_F6},
        CaptureRow{"F10", VK_F10, 0, "", false, 0, 0}, CaptureRow{"Alt F10", VK_F10, A, "", true, V | FALT, VK_F10},
        CaptureRow{"a colon key is its character", 0xBA, 0, ":", true, N, ':'},
        CaptureRow{"Shift colon key types an asterisk", 0xBA, S, "*", true, N | FSHIFT, '*'},
        CaptureRow{"Ctrl colon key is not taken", 0xBA, C, "", false, 0, 0},
        CaptureRow{"a punctuation key typing two bytes", 0xBA, 0, "\x81\x46", false, 0, 0},
        CaptureRow{"a key without a virtual key", 0, 0, "x", false, 0, 0},
        CaptureRow{"Shift alone", VK_SHIFT, S, "", false, 0, 0},
        CaptureRow{"Ctrl alone", VK_CONTROL, C, "", false, 0, 0},
        CaptureRow{"left Shift code", 160, S, "", false, 0, 0}),
    qvtest::ByFault());

ACCEL Key(BYTE flags, WORD key, WORD cmd) {
  ACCEL a;
  a.fVirt = flags;
  a.key = key;
  a.cmd = cmd;
  return a;
}

TEST(KeyTableOps, AssignMovesTheFirstMatchAndRefusesAnEmptyKey) {
  // Commands go from 100, 200, 300 to 200, 300, 400: the first Ctrl Q is removed and the new
  // binding is put at the end. The second Ctrl Q stays, so FindBinding still reports position 1,
  // command 300, ahead of the new one.
  std::vector<ACCEL> t = {Key(V | FCONTROL, 'Q', 100), Key(V, VK_F1 + 1, 200), Key(V | FCONTROL, 'Q', 300)};
  ASSERT_TRUE(Assign(t, V | FCONTROL, 'Q', 400));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].cmd, 200);
  EXPECT_EQ(t[1].cmd, 300) << "only the first match goes";
  EXPECT_EQ(t[2].cmd, 400);
  EXPECT_EQ(FindBinding(t, V | FCONTROL, 'Q'), 1);
  EXPECT_EQ(FindBinding(t, V | FCONTROL | FSHIFT, 'Q'), -1);
  EXPECT_FALSE(Assign(t, 0, 0, 400)) << "a reset capture stores nothing";
  EXPECT_FALSE(Assign(t, V, 'A', 0)) << "no command selected";
  EXPECT_EQ(t.size(), 3u);
  // CurrentKeys returns positions in the table, not key codes, so its results are stale once the
  // table changes.
  EXPECT_EQ(CurrentKeys(t, 300), (std::vector<int>{1}));
  EXPECT_TRUE(CurrentKeys(t, 0).empty());
  // Leaves commands 300 and 400. Position 2 was valid a moment ago and is now past the end, so the
  // next delete is refused, and 400 has moved from 2 to 1.
  EXPECT_TRUE(DeleteAt(t, 0));
  EXPECT_FALSE(DeleteAt(t, 2));
  EXPECT_EQ(CurrentKeys(t, 400), (std::vector<int>{1}));
  ResetToDefault(t);
  const auto defaults = DefaultAcceleratorTable();
  ASSERT_EQ(t.size(), defaults.size());
  EXPECT_EQ(t.front().cmd, defaults.front().cmd);
}

TEST(KeyTableOps, TheCatalogueByCategory) {
  EXPECT_EQ(CommandCatalogue().size(), 153u);
  // These add up to the 153 commands checked above, so a command added to a category changes both
  // numbers.
  const size_t counts[kKeyCategories] = {15, 27, 64, 16, 13, 18};
  for (int c = 0; c < kKeyCategories; ++c) EXPECT_EQ(CategoryCommands(c).size(), counts[c]) << c;
  EXPECT_TRUE(CategoryCommands(6).empty());
  EXPECT_EQ(qv::Cp932ToUtf8(CategoryName(5)), "その他");
  // A selection is a category and a row in it. Category 5 has rows 0 to 17, so row 18 gives 0, as
  // does -1 for no selection. Assign refuses command 0, so such a result cannot be bound to a key.
  EXPECT_EQ(CommandOfSelection(5, 2), 32910u);
  EXPECT_EQ(CommandOfSelection(5, 18), 0u);
  EXPECT_EQ(CommandOfSelection(-1, 0), 0u);
  EXPECT_EQ(CommandOfSelection(0, -1), 0u);
  // Without a string of the program's own: the catalogue's text, no description.
  EXPECT_EQ(qv::Cp932ToUtf8(CommandListText(32910)), "定義");
  EXPECT_EQ(CommandDescription(32910), "");
}

FILETIME At(int y, int mo, int d, int h, int mi, int s) {
  // Zeroed first because the day of the week and the milliseconds are not set below.
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  st.wSecond = static_cast<WORD>(s);
  FILETIME ft{};
  qv::SystemTimeToFileTime(st, &ft);
  return ft;
}

TEST(FieldFormats, ChoicesAndSamples) {
  const std::vector<std::string> dates = FieldFormatChoices(5);
  ASSERT_EQ(dates.size(), 9u);
  EXPECT_EQ(qv::Cp932ToUtf8(dates[0]), "標準の短い形式");
  EXPECT_EQ(qv::Cp932ToUtf8(dates[8]), "yyyy'年'MM'月'dd'日'");
  const std::vector<std::string> times = FieldFormatChoices(1);
  ASSERT_EQ(times.size(), 5u);
  EXPECT_EQ(qv::Cp932ToUtf8(times[0]), "標準");
  EXPECT_TRUE(FieldFormatChoices(7).empty()) << "the other's number takes no format";

  // Single digits throughout, so the samples show whether a format pads: 03/04 against 3月4日, and
  // 05:06:07 against 5:06:07.
  const FILETIME t = At(2026, 3, 4, 5, 6, 7);
  EXPECT_EQ(FieldSample(0, "yyyy/MM/dd", t), "2026/03/04");
  EXPECT_EQ(qv::Cp932ToUtf8(FieldSample(0, dates[1], t)), "2026年3月4日");
  EXPECT_EQ(FieldSample(6, "HH:mm:ss", t), "05:06:07");
  // The text of a list choice is itself a valid format argument: 標準 is a name and not a pattern,
  // yet it gives a time.
  EXPECT_EQ(FieldSample(1, times[0], t), "5:06:07");
  EXPECT_EQ(FieldSample(0, "yyyy/'MM", t), "") << "unbalanced quote";
  EXPECT_EQ(FieldSample(7, "yyyy", t), "");
}

TEST(FieldFormats, TextThatWouldBreakAFieldTagIsRefused) {
  EXPECT_TRUE(IsFieldFormatText("yyyy/MM/dd"));
  // The limit is inclusive and counts bytes, so a double-byte character uses up two of it.
  EXPECT_TRUE(IsFieldFormatText(std::string(kMaxFieldFormatBytes, 'y')));
  EXPECT_FALSE(IsFieldFormatText(std::string(kMaxFieldFormatBytes + 1, 'y')));
  EXPECT_FALSE(IsFieldFormatText("yy\x02"));
  EXPECT_FALSE(IsFieldFormatText("\x01yy"));
  EXPECT_FALSE(IsFieldFormatText("yy\tMM"));
  // Double-byte characters pass, so the check for control bytes must not refuse bytes above ASCII.
  EXPECT_TRUE(IsFieldFormatText(qv::Utf8ToCp932("yyyy'年'")));
}

}  // namespace
