// What the client may throw at the host: overlong lines, binary garbage,
// input while the host still answers, a connection that ends in the middle
// of a command, and many connections one after another.
#include <gtest/gtest.h>

#include "ScriptedClient.h"
#include "TestSupport.h"

namespace nifsim::test {
namespace {

// Members are destroyed in reverse order, so dump_ goes while the Sim it was given still exists,
// and the watchdog, declared first, outlives both.
class BadInput : public ::testing::Test {
 protected:
  BadInput() {
    SimOptions o;
    o.ptyLines = 0;
    o.bound = std::chrono::seconds(20);
    sim_ = std::make_unique<Sim>(BaseWorld(), o);
    dump_ = std::make_unique<TranscriptOnFailure>(*sim_);
  }
  // Id and password are sent ahead in one piece, without waiting for their prompts. EXPECT is used
  // because gtest's ASSERT macros cannot stand in a function that returns a value.
  std::unique_ptr<ScriptedClient> LoggedIn(const std::string& password = "pw-1") {
    auto c = ScriptedClient::Tcp(sim_->telnetPort());
    EXPECT_TRUE(c->expect("n-ID  --->"));
    c->send("SVC\rABC12345\r" + password + "\r");
    EXPECT_TRUE(c->expect(S("＞")));
    c->send("SET MEN OFF\r");
    EXPECT_TRUE(c->expect(S("SET MEN OFF\r\n\r\n＞")));
    return c;
  }

  Watchdog dog_;
  std::unique_ptr<Sim> sim_;
  std::unique_ptr<TranscriptOnFailure> dump_;
};

TEST_F(BadInput, AnOverlongLineIsRefusedAndDiscarded) {
  auto c = LoggedIn();
  c->send(std::string(5000, 'x') + "\r");
  ASSERT_TRUE(c->expect(S("\r\n◆入力行が長すぎます◆\r\n＞")));
  // 5000 bytes go out, so a run of 4097 would mean that the echo went on past the limit.
  EXPECT_EQ(c->received().find(std::string(4097, 'x')), std::string::npos) << "only 4096 bytes are echoed";
  c->send("TT\r");
  EXPECT_TRUE(c->expect(S("TT\r\n\r\n＞")));
}

TEST_F(BadInput, BinaryGarbageIsAnUnknownCommandAndNoControlByteIsEchoed) {
  auto c = LoggedIn();
  c->send(std::string("\x01\x02\x05\x1B\x80\xFE\x7F", 7) + "zz\r");
  ASSERT_TRUE(c->expect(S("◆コマンドが正しくありません◆\r\n＞")));
  for (char b : std::string("\x01\x02\x05\x1B", 4)) EXPECT_EQ(c->received().find(b), std::string::npos);
}

TEST_F(BadInput, InputThatArrivesWhileTheHostAnswersWaitsItsTurn) {
  auto c = LoggedIn();
  c->send("GO FQUIET\rTT\rMAIL\r");
  ASSERT_TRUE(c->expect("MAIL>"));
  // The comparison starts at the first echo. Were TT echoed on arrival, it would stand before
  // FQUIET's answer and break the equality.
  std::string tail = c->received().substr(c->received().find("GO FQUIET"));
  EXPECT_EQ(tail, S("GO FQUIET\r\n本日の連絡はありません。\r\n＜静かなフォーラム＞    FQUIET\r\nFORUM>"
                    "TT\r\n\r\n＞MAIL\r\n\r\nMAIL>"));
}

TEST_F(BadInput, AConnectionThatEndsInTheMiddleOfACommandEndsItsSession) {
  {
    // No CR follows, so the host holds half a command when the inner scope ends and the client is
    // destroyed.
    auto c = LoggedIn();
    c->send("GO FPC");
    ASSERT_TRUE(c->expect("GO FPC"));
  }
  ASSERT_TRUE(sim_->waitConnectionsEnded(1, std::chrono::seconds(5)));
  auto again = LoggedIn();
  again->send("BYE\r");
  EXPECT_TRUE(again->waitClosed());
}

TEST_F(BadInput, EachConnectionGetsAFreshSessionOnTheSameWorld) {
  {
    auto c = LoggedIn();
    c->send("GO PASSWORD\rpw-1\rpw-2\rpw-2\r");
    ASSERT_TRUE(c->expect(S("パスワードは変更されました")));
    c->send("BYE\r");
    ASSERT_TRUE(c->waitClosed());
  }
  // The new password works because the Sim keeps one world across connections. One changing
  // session and these four make the five counted below.
  for (int i = 0; i < 4; ++i) {
    auto c = LoggedIn("pw-2");
    ASSERT_TRUE(c->received().find("1997/05/01 21:00:00") != std::string::npos) << "the last log-out was kept";
    c->send("BYE\r");
    ASSERT_TRUE(c->waitClosed());
  }
  EXPECT_TRUE(sim_->waitConnectionsEnded(5, std::chrono::seconds(5)));
  EXPECT_EQ(sim_->connections(), 5);
}

}  // namespace
}  // namespace nifsim::test
