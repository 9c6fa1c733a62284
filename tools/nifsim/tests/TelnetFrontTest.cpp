// The Telnet front's option handling, byte for byte, and its switches.
#include <gtest/gtest.h>

#include "ScriptedClient.h"
#include "TestSupport.h"

namespace nifsim::test {
namespace {

constexpr char IAC = '\xFF', DO = '\xFD', WILL = '\xFB', SB = '\xFA', SE = '\xF0';

// The cast lets option numbers above 127, such as 200, fit into a char within the braces.
std::string Cmd(char verb, int option) { return std::string{IAC, verb, static_cast<char>(option)}; }
// The same requests, in the same order, as ScriptedClient::Tcp sends with telnet on. These strings
// must stay above kSwitchRows, which is built from them during static initialization.
const std::string kRequests = Cmd(DO, 3) + Cmd(WILL, 24) + Cmd(WILL, 3) + Cmd(DO, 0) + Cmd(WILL, 0);
const std::string kPrompt = "\r\nService-Selection-ID  --->";
const std::string kTtypeSend = std::string{IAC, SB, 24, 1, IAC, SE};

SimOptions TelnetOnly() {
  SimOptions o;
  o.ptyLines = 0;
  o.bound = std::chrono::seconds(20);
  return o;
}

// Connects with telnet off, so the client answers nothing by itself and Telnet commands stay in
// the data, where expect can compare them byte for byte.
TEST(TelnetFront, AnswersEachRequestOnceAndNeverAnAnswer) {
  Watchdog dog;
  Sim sim(BaseWorld(), TelnetOnly());
  // Declared after sim so that it is destroyed first, while sim still exists.
  TranscriptOnFailure dump(sim);
  auto c = ScriptedClient::Tcp(sim.telnetPort(), false);
  c->send(kRequests);
  // Follows the order of kRequests: DO 3 brings WILL 3, WILL 24 brings DO 24 and the terminal type
  // query, then come the answers to WILL 3, DO 0 and WILL 0.
  std::string answers = Cmd(WILL, 3) + Cmd(DO, 24) + kTtypeSend + Cmd(DO, 3) + Cmd(WILL, 0) + Cmd(DO, 0);
  ASSERT_TRUE(c->expect(Cmd(WILL, 1) + kPrompt + answers)) << Transcript::Readable(c->received());
  // The client's answers to the host's answers, and its DO ECHO: nothing comes back.
  c->send(Cmd(WILL, 3) + Cmd(DO, 3) + Cmd(DO, 0) + Cmd(WILL, 0) + Cmd(DO, 1) + Cmd(WILL, 24));
  c->send(std::string{IAC, SB, 24, 0} + "UNKNOWN" + std::string{IAC, SE});
  c->send(std::string{IAC, '\xF3'});  // IAC BRK
  EXPECT_EQ(c->drain(200), "");
  c->send("SVC\r");
  ASSERT_TRUE(c->expect("SVC\r\n\r\nUser-ID  --->"));
  // Catches stray bytes after the prompt, which expect alone would not notice.
  EXPECT_EQ(c->unconsumed(), "");
  EXPECT_EQ(sim.terminalType(), "UNKNOWN");
  EXPECT_EQ(sim.breaks(), 1);
}

TEST(TelnetFront, DoublesFfInWhatItSendsAndUndoesIacIacInWhatItReads) {
  Watchdog dog;
  Sim sim(BaseWorld(), TelnetOnly());
  auto c = ScriptedClient::Tcp(sim.telnetPort(), false);
  ASSERT_TRUE(c->expect(kPrompt));
  c->send(std::string("SVC\r") + "AB" + IAC + IAC + "C\r");
  // The echo must carry the byte doubled, while the line recorded by the host holds it once.
  ASSERT_TRUE(c->expect(std::string("AB") + IAC + IAC + "C\r\n\r\nPassword --->"));
  auto lines = sim.commands();
  // Keeps the index below in range; entry 0 is the SVC line and entry 1 the text typed at the next
  // prompt.
  ASSERT_GE(lines.size(), 2u);
  // The literal is split because a hex escape takes every hex digit that follows, and C would be
  // read as part of it.
  EXPECT_EQ(lines[1].bytes, std::string("AB\xFF") + "C");
}

TEST(TelnetFront, AClientThatDoesNotNegotiateIsServedToo) {
  Watchdog dog;
  Sim sim(BaseWorld(), TelnetOnly());
  auto c = ScriptedClient::Tcp(sim.telnetPort(), false);
  ASSERT_TRUE(c->expect(Cmd(WILL, 1) + kPrompt));
  c->send("SVC\r");
  EXPECT_TRUE(c->expect("r-ID  --->"));
}

struct SwitchRow {
  const char* name;
  std::function<void(TelnetSettings&)> set;
  bool negotiate;        // the client makes its five requests first
  std::string expected;  // everything up to and including the first prompt's trailer
};

class TelnetSwitches : public ::testing::TestWithParam<SwitchRow> {};

// Compares everything received until 300 ms of silence, so an extra, missing or reordered byte
// fails the row, not just a missing prompt.
TEST_P(TelnetSwitches, ShowOnTheWire) {
  Watchdog dog;
  World w = BaseWorld();
  // The switch has to be set before the world is moved into the Sim.
  GetParam().set(w.telnet);
  Sim sim(std::move(w), TelnetOnly());
  TranscriptOnFailure dump(sim);
  auto c = ScriptedClient::Tcp(sim.telnetPort(), false);
  if (GetParam().negotiate) c->send(kRequests);
  c->drain(300);
  EXPECT_EQ(c->raw(), GetParam().expected) << Transcript::Readable(c->raw());
}

// Each row changes one setting against the same base world. In the long subnegotiation row, '\xC8'
// is option 200 followed by 100 bytes of text. The last row sends all requests and expects answers
// for options 3 and 24 but none for option 0.
const SwitchRow kSwitchRows[] = {
    {"without_will_echo_the_prompt_comes_alone", [](TelnetSettings& t) { t.willEcho = false; }, false, kPrompt},
    {"repeated_do_binary", [](TelnetSettings& t) { t.repeatDoBinary = 3; }, false,
     Cmd(WILL, 1) + Cmd(DO, 0) + Cmd(DO, 0) + Cmd(DO, 0) + kPrompt},
    {"unknown_options_are_offered_and_asked_for", [](TelnetSettings& t) { t.unknownOptions = {200}; }, false,
     Cmd(WILL, 1) + Cmd(DO, 200) + Cmd(WILL, 200) + kPrompt},
    {"a_subnegotiation_longer_than_80_bytes", [](TelnetSettings& t) { t.longSb = 100; }, false,
     Cmd(WILL, 1) + std::string{IAC, SB, '\xC8'} + std::string(100, 'x') + std::string{IAC, SE} + kPrompt},
    {"ga_after_each_prompt", [](TelnetSettings& t) { t.gaAfterPrompts = true; }, false,
     Cmd(WILL, 1) + kPrompt + std::string{IAC, '\xF9'}},
    {"nop_after_each_prompt", [](TelnetSettings& t) { t.nopAfterPrompts = true; }, false,
     Cmd(WILL, 1) + kPrompt + std::string{IAC, '\xF1'}},
    {"close_right_after_accepting", [](TelnetSettings& t) { t.closeAfterAccept = true; }, true, ""},
    {"binary_is_never_answered", [](TelnetSettings& t) { t.neverAnswerBinary = true; }, true,
     Cmd(WILL, 1) + kPrompt + Cmd(WILL, 3) + Cmd(DO, 24) + kTtypeSend + Cmd(DO, 3)},
};

// The row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, TelnetSwitches, ::testing::ValuesIn(kSwitchRows),
                         [](const auto& i) { return i.param.name; });

}  // namespace
}  // namespace nifsim::test
