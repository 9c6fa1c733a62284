/*
 * Checks the rules behind the connection pages: which controls a route enables, the dial preview,
 * the modem model list and its commands, list buttons, and the limits of redial values and ports.
 * The rules are called as plain functions with values and INI text, so no window or modem is
 * involved. The tests share nothing but the Ini helper and can run in any order.
 */
#include "dialogs/core/ConnectionPages.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/IniFile.h"

namespace {

// Parses the text in memory, so a test needs no file on disk.
qv::IniFile Ini(std::string_view text) {
  qv::IniFile ini;
  ini.Parse(text);
  return ini;
}

TEST(ConnectionPagesTest, RouteRuleAndLineByRoute) {
  struct Row {
    int route;
    bool telnet;
    // The line expected for the same route with each of the two modem entry kinds. Routes 5 and 7
    // give 2 with either kind; the other routes here depend on it.
    int lineDevice, lineDirect;
  };
  const Row rows[] = {{0, false, 0, 1}, {2, false, 0, 1}, {4, false, 0, 1},
                      {5, true, 2, 2},  {6, false, 0, 1}, {7, true, 2, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.route);
    const RouteControls c = ApplyRouteRule(r.route);
    EXPECT_EQ(c.modem, !r.telnet);
    EXPECT_EQ(c.number, !r.telnet);
    EXPECT_EQ(c.areaCode, !r.telnet);
    EXPECT_EQ(c.modemProps, !r.telnet);
    EXPECT_EQ(c.emptyPreview, r.telnet);
    EXPECT_EQ(LineAfterLeaving(r.route, ModemEntryKind::Device), r.lineDevice);
    EXPECT_EQ(LineAfterLeaving(r.route, ModemEntryKind::DirectControl), r.lineDirect);
  }
}

TEST(ConnectionPagesTest, DialPreview) {
  // Another area: prefix and area code; the own area: the number alone.
  EXPECT_EQ(DialPreview(2, "123-4567", "03", "0,", "06"), "0, 0 3 123-4567");
  EXPECT_EQ(DialPreview(2, "1234567", "03", "", "03"), "1234567");
  // Route 5 is one of the two telnet routes in the table above, so the preview is empty even
  // though the number is valid.
  EXPECT_EQ(DialPreview(5, "1234567", "03", "", "06"), "");
  // A control byte would end the dial command: no preview.
  EXPECT_EQ(DialPreview(2, "123\r4567", "03", "", "06"), "");
  // Letters are no number: the dial rules judge it later, the preview stays empty.
  EXPECT_EQ(DialPreview(2, "03-ABCD", "", "", ""), "");
}

TEST(ConnectionPagesTest, ModelListEndsAtTheFirstMissingKeyAndSelectsTheLastMatch) {
  const qv::IniFile ini =
      Ini("[Name]\n0=Others\n1=Hayes\n2=Fast\n3=Hayes\nline without equals\n5=After the gap\n"
          "[Init3]\n3=ATX3\n");
  const ModelList list = ModelEntries(ini, "Hayes");
  // Keys 0 to 3 are listed and the line without an equals sign is passed over. Key 4 is missing,
  // so key 5 is not reached. "Hayes" stands at 1 and 3, and the later one is selected.
  ASSERT_EQ(list.names.size(), 4u);
  EXPECT_EQ(list.names[2], "Fast");
  EXPECT_EQ(list.selected, 3);
  // A name behind the gap is not in the list, so the selection falls back to the first entry.
  EXPECT_EQ(ModelEntries(ini, "After the gap").selected, 0);
  EXPECT_TRUE(ModelEntries(Ini("")).names.empty());
  qv::IniFile missing;
  EXPECT_FALSE(missing.Load("/nonexistent/MODEMDAT.INI"));
  EXPECT_TRUE(ModelEntries(missing).names.empty());
}

TEST(ConnectionPagesTest, ModelCommandsAreCutOnAWholeCharacter) {
  // 254 ASCII bytes then a two-byte character: 256 bytes, one too many for
  // the 255 kept, and the pair is not split.
  const std::string longValue = std::string(254, 'A') + "\x93\xfa";
  const qv::IniFile ini =
      Ini("[Name]\n0=Others\n1=M\n[Init3]\n1=ATX3\n[V42]\n1=" + longValue + "\n[MNP]\n1=\\N5\n[Compress]\n1=%C1\n");
  // The model index is also the key in the other sections: 1 picks the entry "1=" from each. The
  // text has nothing for init1, init2 and noCompress, so the first two expect built-in commands
  // and the last an empty string.
  const ModemCommands c = ModelCommands(ini, 1);
  EXPECT_EQ(c.init1, "ATZ");
  EXPECT_EQ(c.init2, "ATE1Q0V1&C1&D2&S1S0=0");
  EXPECT_EQ(c.init3, "ATX3");
  EXPECT_EQ(c.v42, std::string(254, 'A'));
  EXPECT_EQ(c.mnp, "\\N5");
  EXPECT_EQ(c.compress, "%C1");
  EXPECT_EQ(c.noCompress, "");
}

TEST(ConnectionPagesTest, ListButtonsAndTheSelectionAfterDelete) {
  // The flags are compared by position. The first is set even for an empty list, the next three
  // need a selection, the fifth needs a row above the selected one and the sixth a row below it.
  EXPECT_EQ(AccessPointListButtons(0, -1), (ListButtons{true, false, false, false, false, false}));
  EXPECT_EQ(AccessPointListButtons(3, -1), (ListButtons{true, false, false, false, false, false}));
  EXPECT_EQ(AccessPointListButtons(3, 0), (ListButtons{true, true, true, true, false, true}));
  EXPECT_EQ(AccessPointListButtons(3, 1), (ListButtons{true, true, true, true, true, true}));
  EXPECT_EQ(AccessPointListButtons(3, 2), (ListButtons{true, true, true, true, true, false}));
  EXPECT_EQ(AccessPointListButtons(1, 0), (ListButtons{true, true, true, true, false, false}));
  // The index stays the same, because the row after the deleted one moves into its place.
  EXPECT_EQ(SelectionAfterDelete(3, 1), 1);
  EXPECT_EQ(SelectionAfterDelete(3, 2), 1);  // the last: the new last
  EXPECT_EQ(SelectionAfterDelete(1, 0), -1);
}

TEST(ConnectionPagesTest, RedialValuesAndTelnetPortsAndCommands) {
  EXPECT_FALSE(RedialValueValid(0));
  EXPECT_FALSE(RedialValueValid(-1));
  EXPECT_TRUE(RedialValueValid(1));
  EXPECT_TRUE(RedialValueValid(5000));
  EXPECT_TRUE(RedialValueValid(INT_MAX));
  // The cast comes before the addition, since INT_MAX + 1 in int would overflow.
  EXPECT_FALSE(RedialValueValid(static_cast<long long>(INT_MAX) + 1));

  for (const char* good : {"23", "1", "65535", "telnet"}) EXPECT_TRUE(IsTelnetPortValid(good)) << good;
  for (const char* bad : {"", "0", "65536", "-1", "23x", "no such service", "nosuchservice-qv"})
    EXPECT_FALSE(IsTelnetPortValid(bad)) << bad;

  EXPECT_TRUE(IsModemCommandText("ATE1Q0V1&C1&D2"));
  for (const char* bad : {"AT\rZ", "AT\nZ", "AT\x1b"}) EXPECT_FALSE(IsModemCommandText(bad));
}

}  // namespace
