// The modem emulator on a pseudo-terminal (and on a loopback TCP line): AT
// commands, dial results, aborting a call, a closed port and a dropped line.
#include <gtest/gtest.h>

#include <thread>

#include "ScriptedClient.h"
#include "TestSupport.h"

namespace nifsim::test {
namespace {

// Telnet is off and there is one line, so the tests reach the modem through ptyPath(0). The bound
// of 20 seconds ends a host that a failed test leaves waiting.
SimOptions PtyOnly() {
  SimOptions o;
  o.telnet = false;
  o.ptyLines = 1;
  o.bound = std::chrono::seconds(20);
  return o;
}

// An empty setup leaves the base world as it is. The second string of each exchange includes the
// modem's echo of the command, not just its answer.
struct ModemRow {
  const char* name;
  std::function<void(World&)> setup;
  std::vector<std::pair<std::string, std::string>> exchange;  // sent, then exactly the bytes that come back
};

class ModemTable : public ::testing::TestWithParam<ModemRow> {};

// expect() alone would let extra bytes through. The drain after each step shows that nothing
// follows the answer, the substr check that the answer is the last thing received, and the total
// at the end that nothing came in between.
TEST_P(ModemTable, AnswersByteForByte) {
  Watchdog dog;
  World w = BaseWorld();
  if (GetParam().setup) GetParam().setup(w);
  Sim sim(std::move(w), PtyOnly());
  TranscriptOnFailure dump(sim);
  auto c = ScriptedClient::Pty(sim.ptyPath(0));
  for (const auto& [sent, back] : GetParam().exchange) {
    c->send(sent);
    ASSERT_TRUE(c->expect(back)) << "after " << Transcript::Readable(sent);
    EXPECT_EQ(c->drain(100), "") << "nothing more after " << Transcript::Readable(sent);
    EXPECT_EQ(c->received().substr(c->received().size() - back.size()), back);
  }
  // Adds up the expected answers on the spot. For the first row that is 10 bytes for ATZ and its
  // OK plus 28 for the long command, 38 in all.
  EXPECT_EQ(c->received().size(), [&] {
    size_t n = 0;
    for (const auto& e : GetParam().exchange) n += e.second.size();
    return n;
  }()) << Transcript::Readable(c->received());
}

// "\r\r\n" is the echoed return of the command followed by the line end that opens the result. In
// the echo row ATE0 is still echoed itself and the next command is not; ATE1 in turn comes back
// without an echo, and the change shows from the following AT on. A command with an error does not
// disturb the one after it. The dial rows with blanks, or with neither T nor P, must arrive at the
// plain digits the fixture knows.
const ModemRow kModemRows[] = {
    {"init_string_is_echoed_then_ok",
     nullptr,
     {{"ATZ\r", "ATZ\r\r\nOK\r\n"}, {"ATE1Q0V1&C1&D2&S1S0=0\r", "ATE1Q0V1&C1&D2&S1S0=0\r\r\nOK\r\n"}}},
    {"a_token_the_fixture_marks_bad_answers_error",
     [](World& w) { w.modem.bad = {"&K9"}; },
     {{"AT&K9\r", "AT&K9\r\r\nERROR\r\n"}, {"ATZ\r", "ATZ\r\r\nOK\r\n"}}},
    {"a_malformed_command_answers_error", nullptr, {{"AT&\r", "AT&\r\r\nERROR\r\n"}}},
    {"e0_turns_the_echo_off",
     nullptr,
     {{"ATE0\r", "ATE0\r\r\nOK\r\n"}, {"ATZ\r", "\r\nOK\r\n"}, {"ATE1\r", "\r\nOK\r\n"}, {"AT\r", "AT\r\r\nOK\r\n"}}},
    {"text_that_is_no_command_is_ignored", nullptr, {{"HELLO\r", "HELLO\r"}, {"ATZ\r", "ATZ\r\r\nOK\r\n"}}},
    {"busy", [](World& w) { w.dial("123", "BUSY"); }, {{"ATDT123\r", "ATDT123\r\r\nBUSY\r\n"}}},
    {"no_carrier", [](World& w) { w.dial("123", "NO CARRIER"); }, {{"ATDT123\r", "ATDT123\r\r\nNO CARRIER\r\n"}}},
    {"no_dialtone", [](World& w) { w.dial("123", "NO DIALTONE"); }, {{"ATDT123\r", "ATDT123\r\r\nNO DIALTONE\r\n"}}},
    {"no_answer", [](World& w) { w.dial("123", "NO ANSWER"); }, {{"ATDT123\r", "ATDT123\r\r\nNO ANSWER\r\n"}}},
    {"forbidden", [](World& w) { w.dial("123", "FORBIDDEN"); }, {{"ATDT123\r", "ATDT123\r\r\nFORBIDDEN\r\n"}}},
    {"delayed", [](World& w) { w.dial("123", "DELAYED"); }, {{"ATDT123\r", "ATDT123\r\r\nDELAYED\r\n"}}},
    {"error_to_the_dial_command", [](World& w) { w.dial("123", "ERROR"); }, {{"ATDT123\r", "ATDT123\r\r\nERROR\r\n"}}},
    {"pulse_dialling_with_blanks_finds_the_number",
     [](World& w) { w.dial("0312345678", "BUSY"); },
     {{"ATX3DP 03 1234 5678\r", "ATX3DP 03 1234 5678\r\r\nBUSY\r\n"}}},
    {"a_dial_without_t_or_p_finds_the_number",
     [](World& w) { w.dial("0312345678", "BUSY"); },
     {{"AT\\N3%C0D0312345678\r", "AT\\N3%C0D0312345678\r\r\nBUSY\r\n"}}},
    {"a_number_the_fixture_does_not_know_connects",
     nullptr,
     {{"ATDT999\r", "ATDT999\r\r\nCONNECT 9600\r\n\r\nService-Selection-ID  --->"}}},
};

INSTANTIATE_TEST_SUITE_P(Rows, ModemTable, ::testing::ValuesIn(kModemRows), [](const auto& i) { return i.param.name; });

// The record keeps each command as it was typed, blanks and hyphens included and without the final
// return, in the order of the calls. The lookup works on the digits alone: both spellings reach
// 0312345678, as the two BUSY answers show.
TEST(Modem, RecordsEveryDialString) {
  Watchdog dog;
  World w = BaseWorld();
  w.dial("0312345678", "BUSY");
  Sim sim(std::move(w), PtyOnly());
  auto c = ScriptedClient::Pty(sim.ptyPath(0));
  c->send("AT\\N3D T03-1234-5678\r");
  ASSERT_TRUE(c->expect("BUSY\r\n"));
  c->send("ATDP0312345678\r");
  ASSERT_TRUE(c->expect("BUSY\r\n"));
  EXPECT_EQ(sim.dials(), (std::vector<std::string>{"AT\\N3D T03-1234-5678", "ATDP0312345678"}));
}

TEST(Modem, AnyByteWhileDiallingAbortsTheCall) {
  Watchdog dog;
  World w = BaseWorld();
  // The 10000 keeps the call pending, so that the byte sent below arrives while the modem is still
  // dialling.
  w.dial("123", "CONNECT", 10000);
  Sim sim(std::move(w), PtyOnly());
  TranscriptOnFailure dump(sim);
  auto c = ScriptedClient::Pty(sim.ptyPath(0));
  c->send("ATDT123\r");
  // Waiting for the echo makes sure that the command has been taken in before the next return is
  // sent; that return then falls into the dialling.
  ASSERT_TRUE(c->expect("ATDT123\r"));
  c->send("\r");  // what a hang-up while dialling sends
  ASSERT_TRUE(c->expect("\r\nNO CARRIER\r\n", 3000));
  c->send("ATZ\r");
  EXPECT_TRUE(c->expect("ATZ\r\r\nOK\r\n")) << "back in command mode";
}

TEST(Modem, ClosingThePortEndsTheCallAndTheModemWaitsForTheNextOpen) {
  Watchdog dog;
  Sim sim(BaseWorld(), PtyOnly());
  TranscriptOnFailure dump(sim);
  std::string path = sim.ptyPath(0);
  {
    auto c = ScriptedClient::Pty(path);
    c->send("ATDT123\r");
    ASSERT_TRUE(c->expect("Service-Selection-ID  --->"));
    c->send("SVC\r");
    ASSERT_TRUE(c->expect("r-ID  --->"));
  }  // the client closes its port: a DTR drop
  // The host notices the close on its own time. Without this wait the new client could open the
  // port while the old call is still being ended.
  ASSERT_TRUE(sim.waitConnectionsEnded(1, std::chrono::seconds(5)));
  EXPECT_EQ(sim.ptyPath(0), path) << "a closed port keeps its pseudo-terminal";
  auto c = ScriptedClient::Pty(path);
  c->send("ATZ\r");
  EXPECT_TRUE(c->expect("ATZ\r\r\nOK\r\n")) << Transcript::Readable(c->received());
}

// Unlike a port closed by the client, a line dropped by the host costs the pseudo-terminal itself,
// so the path must be asked for again and the old one is of no further use.
TEST(Modem, ADroppedLineClosesTheMasterAndANewPseudoTerminalTakesItsPlace) {
  Watchdog dog;
  Sim sim(BaseWorld(), PtyOnly());
  TranscriptOnFailure dump(sim);
  std::string path = sim.ptyPath(0);
  auto c = ScriptedClient::Pty(path);
  c->send("ATDT123\r");
  ASSERT_TRUE(c->expect("Service-Selection-ID  --->"));
  // The fault is added once the call is up, so it strikes the running connection and not the
  // dialling.
  sim.faults().add(FaultRule::Now().drop());
  EXPECT_TRUE(c->waitClosed()) << "the client sees its carrier go (EIO on the slave)";
  ASSERT_TRUE(sim.waitConnectionsEnded(1, std::chrono::seconds(5)));
  std::string fresh = sim.ptyPath(0);
  // Just a non-empty path is asked for, not a different one; the ATZ below is what shows that a
  // working modem stands behind it.
  EXPECT_NE(fresh, "");
  auto again = ScriptedClient::Pty(fresh);
  again->send("ATZ\r");
  EXPECT_TRUE(again->expect("ATZ\r\r\nOK\r\n"));
}

// Both other fronts are off, so the answers can come from the modem's TCP port alone. It starts in
// command mode like the pseudo-terminal: the service prompt appears after a dial command and its
// CONNECT, not at the moment of connecting.
TEST(Modem, TheTcpModemFrontServesASocatRelayLikeAPseudoTerminal) {
  Watchdog dog;
  SimOptions o;
  o.telnet = false;
  o.ptyLines = 0;
  o.modemTcp = true;
  o.bound = std::chrono::seconds(20);
  Sim sim(BaseWorld(), o);
  TranscriptOnFailure dump(sim);
  auto c = ScriptedClient::Tcp(sim.modemPort(), false);
  c->send("ATZ\r");
  ASSERT_TRUE(c->expect("ATZ\r\r\nOK\r\n"));
  c->send("ATDT0312345678\r");
  ASSERT_TRUE(c->expect("\r\nCONNECT 9600\r\n\r\nService-Selection-ID  --->"));
  c->send("SVC\r");
  EXPECT_TRUE(c->expect("r-ID  --->"));
}

}  // namespace
}  // namespace nifsim::test
