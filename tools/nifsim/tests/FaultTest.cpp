// One test per fault action, each showing its effect on the wire, and the
// triggers that fire them. All over the Telnet front at the log-in, where the
// host's answers are short and known.
#include <gtest/gtest.h>

#include <random>

#include "ScriptedClient.h"
#include "TestSupport.h"

namespace nifsim::test {
namespace {

const std::string kUserId = "\r\nUser-ID  --->";

class Faults : public ::testing::Test {
 protected:
  Faults() {
    SimOptions o;
    o.ptyLines = 0;
    o.bound = std::chrono::seconds(20);
    sim_ = std::make_unique<Sim>(BaseWorld(), o);
    dump_ = std::make_unique<TranscriptOnFailure>(*sim_);
  }
  // Connects without Telnet, so that what arrives is exactly what the host wrote.
  std::unique_ptr<ScriptedClient> Connect() {
    auto c = ScriptedClient::Tcp(sim_->telnetPort(), false);
    EXPECT_TRUE(c->expect("Service-Selection-ID  --->"));
    return c;
  }
  // What came after "SVC\r" and its echo.
  static std::string AfterSvcEcho(const ScriptedClient& c) {
    const std::string& r = c.received();
    size_t at = r.find("SVC\r\n");
    return at == std::string::npos ? "" : r.substr(at + 5);
  }

  Watchdog dog_;
  std::unique_ptr<Sim> sim_;
  std::unique_ptr<TranscriptOnFailure> dump_;
};

TEST_F(Faults, DropClosesTheLineAfterItsByteCount) {
  sim_->faults().add(FaultRule::OnCommand("^SVC$").drop(6));
  auto c = Connect();
  c->send("SVC\r");
  EXPECT_TRUE(c->waitClosed());
  EXPECT_EQ(AfterSvcEcho(*c), "\r\nUser");
}

TEST_F(Faults, StallSendsNothingForItsTime) {
  sim_->faults().add(FaultRule::OnCommand("^SVC$").stall(400));
  auto c = Connect();
  c->send("SVC\r");
  ASSERT_TRUE(c->expect("SVC\r\n"));
  EXPECT_EQ(c->drain(250, 250), "") << "the echo comes, the answer waits";
  ASSERT_TRUE(c->expect(kUserId, 2000));
}

TEST_F(Faults, StallUntilReleaseWaitsForTheTest) {
  FaultHandle h = sim_->faults().add(FaultRule::OnCommand("^SVC$").stallUntilRelease());
  auto c = Connect();
  c->send("SVC\r");
  ASSERT_TRUE(h.waitFired(std::chrono::seconds(2)));
  EXPECT_EQ(c->drain(300, 300), "SVC\r\n");
  h.release();
  EXPECT_TRUE(c->expect(kUserId));
}

TEST_F(Faults, SlowSendsTheAnswerInChunksWithGaps) {
  sim_->faults().add(FaultRule::OnCommand("^SVC$").slow(1, 30));
  auto c = Connect();
  size_t before = c->chunks().size();
  c->send("SVC\r");
  ASSERT_TRUE(c->expect(kUserId, 3000));
  // One byte per write, 30 ms apart: the answer spreads over many reads and
  // at least the sum of its gaps.
  const auto& chunks = c->chunks();
  ASSERT_GT(chunks.size(), before + 5);
  EXPECT_GE(chunks.back().ms - chunks[before].ms, static_cast<long>((kUserId.size() - 1) * 30 * 9 / 10));
}

TEST_F(Faults, PauseAfterHoldsBackWhatFollowsThePromptBytes) {
  // A "＞" inside a banner line, followed by a pause longer than a settle time.
  sim_->faults().add(FaultRule::OnPhase(Phase::Banner).replace("ようこそ", "ようこそ＞"));
  sim_->faults().add(FaultRule::OnPhase(Phase::Banner).pauseAfter("ようこそ＞", 400));
  auto c = Connect();
  c->send("SVC\rABC12345\rpw-1\r");
  ASSERT_TRUE(c->expect(S("ようこそ＞")));
  EXPECT_EQ(c->drain(250, 250), "") << "nothing follows the ＞ for a while";
  EXPECT_TRUE(c->expect(S("NIFTY-Serveへ\r\n"), 2000));
}

struct InjectRow {
  const char* name;
  std::string bytes;
  Where where;
  std::string expected;  // after the echo of SVC
};

class Inject : public Faults, public ::testing::WithParamInterface<InjectRow> {};

TEST_P(Inject, PutsItsBytesAroundOrInsteadOfTheAnswer) {
  sim_->faults().add(FaultRule::OnCommand("^SVC$").inject(GetParam().bytes, GetParam().where));
  auto c = Connect();
  c->send("SVC\r");
  c->drain(300);
  EXPECT_EQ(AfterSvcEcho(*c), GetParam().expected) << Transcript::Readable(AfterSvcEcho(*c));
}

const InjectRow kInjectRows[] = {
    {"bel_before_the_answer", "\a", Where::Before, "\a" + kUserId},
    {"enq_as_the_last_byte_after_the_prompt", "\x05", Where::After, kUserId + "\x05"},
    {"a_wrong_prompt_instead_of_the_answer", "\r\nFORUM>", Where::Instead, "\r\nFORUM>"},
    {"nul_inside_text", std::string("\0", 1), Where::Before, std::string("\0", 1) + kUserId},
    // Raw bytes: on Telnet these are commands (DO BINARY, IAC IAC, GA), not data.
    {"a_telnet_sequence_goes_out_undoubled", std::string("\xFF\xFD\x00\xFF\xFF\xFF\xF9", 7), Where::Before,
     std::string("\xFF\xFD\x00\xFF\xFF\xFF\xF9", 7) + kUserId},
};

INSTANTIATE_TEST_SUITE_P(Rows, Inject, ::testing::ValuesIn(kInjectRows), [](const auto& i) { return i.param.name; });

TEST_F(Faults, ReplaceChangesTheNextAnswer) {
  sim_->faults().add(FaultRule::OnCommand("^SVC$").replace("User-ID", "Usr-ID"));
  auto c = Connect();
  c->send("SVC\r");
  ASSERT_TRUE(c->expect("\r\nUsr-ID  --->"));
  c->send("ABC12345\r");
  EXPECT_TRUE(c->expect("\r\nPassword --->")) << "only one answer is changed";
}

TEST_F(Faults, SplitPutsAWriteBoundaryInsideADoubleBytePair) {
  sim_->faults().add(FaultRule::OnPhase(Phase::Banner).split("ようこそ", 1, 100));
  auto c = Connect();
  c->send("SVC\rABC12345\rpw-1\r");
  ASSERT_TRUE(c->expect(S("ようこそNIFTY-Serveへ")));
  // Some read ends right after the lead byte of "よ".
  const std::string& raw = c->raw();
  size_t at = raw.find(S("ようこそ"));
  ASSERT_NE(at, std::string::npos);
  size_t end = 0;
  bool boundary = false;
  for (const auto& ch : c->chunks()) {
    end += ch.bytes;
    boundary |= end == at + 1;
  }
  EXPECT_TRUE(boundary);
}

TEST_F(Faults, GarbageSendsSeededBytes) {
  sim_->faults().add(FaultRule::OnCommand("^SVC$").garbage(16, 42));
  auto c = Connect();
  c->send("SVC\r");
  ASSERT_TRUE(c->expect(kUserId));
  std::mt19937 gen(42);
  std::string expected;
  for (int i = 0; i < 16; ++i) expected += static_cast<char>(gen() & 0xFF);
  EXPECT_EQ(AfterSvcEcho(*c), expected + kUserId);
}

TEST_F(Faults, HoldStopsTheHostAfterTheCommandUntilReleased) {
  FaultHandle h = sim_->holdAt("^ABC12345$");
  auto c = Connect();
  c->send("SVC\rABC12345\r");
  ASSERT_TRUE(h.waitReached(std::chrono::seconds(2)));
  EXPECT_TRUE(h.reached());
  c->drain(200, 200);
  EXPECT_EQ(c->received().find("Password"), std::string::npos);
  h.release();
  EXPECT_TRUE(c->expect("\r\nPassword --->"));
}

struct TriggerRow {
  const char* name;
  FaultRule rule;
  bool addWhenConnected;  // else before the client connects
  std::string input;
  std::string lastText;  // the last text that still arrives before the drop
};

class Triggers : public Faults, public ::testing::WithParamInterface<TriggerRow> {};

TEST_P(Triggers, FireTheirRuleAtTheirMoment) {
  FaultHandle h;
  if (!GetParam().addWhenConnected) h = sim_->faults().add(GetParam().rule);
  auto c = Connect();
  if (GetParam().addWhenConnected) h = sim_->faults().add(GetParam().rule);
  c->send(GetParam().input);
  EXPECT_TRUE(c->waitClosed());
  EXPECT_TRUE(h.fired());
  const std::string& r = c->received();
  ASSERT_GE(r.size(), GetParam().lastText.size());
  EXPECT_EQ(r.substr(r.size() - GetParam().lastText.size()), GetParam().lastText) << Transcript::Readable(r);
}

const TriggerRow kTriggerRows[] = {
    // "X1" is the user ID, "X2" the password (not echoed): the second match drops.
    {"the_nth_matching_command", FaultRule::OnCommand("^X", 2).drop(), false, "SVC\rX1\rX2\r",
     "X1\r\n\r\nPassword --->\r\n"},
    {"text_the_host_is_about_to_send", FaultRule::OnOutput("Password").drop(), false, "SVC\rABC12345\r",
     "ABC12345\r\n"},
    // The log-in phase starts once the service selection prompt is out.
    {"a_phase", FaultRule::OnPhase(Phase::Login).drop(), false, "SVC\r", "Service-Selection-ID  --->"},
    {"a_time_after_the_connection", FaultRule::AfterConnect(300).drop(), false, "", "Service-Selection-ID  --->"},
    {"a_direct_call_while_the_host_waits", FaultRule::Now().drop(), true, "", "Service-Selection-ID  --->"},
};

INSTANTIATE_TEST_SUITE_P(Rows, Triggers, ::testing::ValuesIn(kTriggerRows), [](const auto& i) { return i.param.name; });

}  // namespace
}  // namespace nifsim::test
