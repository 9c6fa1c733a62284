// The Telnet command parser by itself: the answer table, the repeat rule,
// commands taken out of the data, subnegotiations (kept to their buffer) and
// the odd command streams a host may send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TelnetPeer.h"
#include "line/TelnetParser.h"
#include "support/CaseName.h"

namespace {

using P = CTelnetParser;
using linetest::Hex;

// Keeps the answers as raw bytes in sent, so a test can compare them in order and by exact length.
class RecordingAnswers final : public TelnetAnswerSink {
 public:
  BOOL SendTelnetOption(BYTE command, BYTE option) override {
    // The parser learns of a sent option only through this call. It feeds the repeat rule and
    // LastDoDont, so requests the tests send themselves count too.
    parser->Record(command, option);
    sent += std::string{'\xFF', static_cast<char>(command), static_cast<char>(option)};
    return TRUE;
  }
  void SendTelnetCommand(const char* data, int length) override { sent.append(data, static_cast<size_t>(length)); }
  // Must be set before the first SendTelnetOption, which uses it unchecked.
  CTelnetParser* parser = nullptr;
  std::string sent;
};

struct ParserFixture {
  RecordingAnswers answers;
  // The parser and its sink need each other: answers is declared first so the parser can bind to
  // it, and the constructor body then closes the loop.
  CTelnetParser parser{answers};
  ParserFixture() { answers.parser = &parser; }
  // The bytes that pass (a literal 0xFF as one byte).
  std::string Feed(const std::string& in) {
    std::string out;
    for (unsigned char b : in) {
      // Any other result adds nothing to out, so a swallowed byte shows up as a gap in the
      // returned text.
      const auto r = parser.Filter(b);
      if (r == ReceiveByteGate::pass) out += static_cast<char>(b);
      if (r == ReceiveByteGate::literalFF) out += '\xFF';
    }
    return out;
  }
};

// The braces make a string of exactly three characters, so an option byte of zero (BINARY) is kept
// and does not end the string.
std::string Cmd(BYTE verb, BYTE option) { return {'\xFF', static_cast<char>(verb), static_cast<char>(option)}; }

struct AnswerRow {
  const char* fault;
  BYTE verb, option, answer;
};

class AnswerTable : public testing::TestWithParam<AnswerRow> {};

// The fixture is new for each row, so no earlier answer can suppress this one. The trailing x
// shows that the command ends right after its option byte.
TEST_P(AnswerTable, ARequestWithNothingRecordedIsAnsweredByTheTable) {
  const AnswerRow& row = GetParam();
  ParserFixture f;
  EXPECT_EQ(f.Feed(Cmd(row.verb, row.option) + "x"), "x");
  EXPECT_EQ(f.answers.sent, Cmd(row.answer, row.option));
}

// Option 255 has the same value as IAC: FF FE FF must be read as DONT 255, not as the start of
// another command.
INSTANTIATE_TEST_SUITE_P(Cases, AnswerTable,
                         testing::Values(AnswerRow{"will_binary_is_done", P::WILL, P::OPT_BINARY, P::DO},
                                         AnswerRow{"wont_binary_is_still_done", P::WONT, P::OPT_BINARY, P::DO},
                                         AnswerRow{"will_echo_is_done", P::WILL, P::OPT_ECHO, P::DO},
                                         AnswerRow{"wont_echo_is_dont", P::WONT, P::OPT_ECHO, P::DONT},
                                         AnswerRow{"will_sga_is_done", P::WILL, P::OPT_SGA, P::DO},
                                         AnswerRow{"wont_sga_is_still_done", P::WONT, P::OPT_SGA, P::DO},
                                         AnswerRow{"will_of_an_unknown_option_is_refused", P::WILL, 31, P::DONT},
                                         AnswerRow{"wont_of_an_unknown_option_is_dont", P::WONT, 200, P::DONT},
                                         AnswerRow{"do_ttype_is_will", P::DO, P::OPT_TTYPE, P::WILL},
                                         AnswerRow{"dont_ttype_is_wont", P::DONT, P::OPT_TTYPE, P::WONT},
                                         AnswerRow{"do_binary_is_will", P::DO, P::OPT_BINARY, P::WILL},
                                         AnswerRow{"dont_binary_is_still_will", P::DONT, P::OPT_BINARY, P::WILL},
                                         AnswerRow{"do_sga_is_will", P::DO, P::OPT_SGA, P::WILL},
                                         AnswerRow{"do_echo_is_refused", P::DO, P::OPT_ECHO, P::WONT},
                                         AnswerRow{"dont_of_an_unknown_option_is_wont", P::DONT, 255, P::WONT}),
                         qvtest::ByFault());

// Four equal DOs alternate: skipped, answered, skipped, answered. A skip therefore has to use up
// the match with the last answer, or the second DO would stay silent as well.
TEST(TelnetParser, AnAnswerEqualToTheLastOneIsSkippedOnceThenSentAgain) {
  ParserFixture f;
  // Our own request first, as at connect: the host's agreement needs no answer.
  f.answers.SendTelnetOption(P::WILL, P::OPT_BINARY);
  // This empties only the recorded bytes; the parser still remembers the WILL, which is what the
  // first DO is measured against.
  f.answers.sent.clear();
  const std::string doBinary = Cmd(P::DO, P::OPT_BINARY);
  f.Feed(doBinary);
  EXPECT_EQ(f.answers.sent, "") << "the agreement to our WILL BINARY";
  f.Feed(doBinary);
  EXPECT_EQ(Hex(f.answers.sent), Hex(Cmd(P::WILL, P::OPT_BINARY))) << "a second DO is answered";
  f.Feed(doBinary);
  EXPECT_EQ(Hex(f.answers.sent), Hex(Cmd(P::WILL, P::OPT_BINARY))) << "the repeat of it is not";
  f.Feed(doBinary);
  EXPECT_EQ(Hex(f.answers.sent), Hex(Cmd(P::WILL, P::OPT_BINARY) + Cmd(P::WILL, P::OPT_BINARY))) << "the next one is";
}

// Nothing is recorded beforehand, so here the first request is answered and the second skipped.
// 100 requests give 50 answers of 3 bytes, 150 in all.
TEST(TelnetParser, AStormOfOneRequestGetsAtMostOneAnswerPerRequestAndNoneForTheRepeats) {
  ParserFixture f;
  std::string storm;
  for (int i = 0; i < 100; ++i) storm += Cmd(P::WILL, P::OPT_ECHO);
  EXPECT_EQ(f.Feed(storm + "ok"), "ok");
  EXPECT_EQ(f.answers.sent.size(), 50u * 3) << "every other request is a repeat of an answered one";
}

// Some literals are split after a hex escape because the escape would otherwise take in a
// following hex digit, such as the b after \xFF. The rows are built from C strings, so none can
// hold a zero byte.
TEST(TelnetParser, DataAndTwoByteCommands) {
  struct Row {
    const char* what;
    std::string in, out;
  } rows[] = {
      {"IAC IAC is one literal 0xFF",
       "a\xFF\xFF"
       "b",
       "a\xFF"
       "b"},
      {"IAC GA keeps the next text's first byte",
       "\xFF\xF9"
       "text",
       "text"},
      {"IAC NOP and IAC BRK are swallowed",
       "\xFF\xF1"
       "a\xFF\xF3"
       "b",
       "ab"},
      {"IAC SE outside a subnegotiation is a two-byte command",
       "\xFF\xF0"
       "ab",
       "ab"},
      {"IAC before a byte below 240 ends there, both swallowed",
       "\xFF"
       "Aab",
       "ab"},
      {"Shift-JIS bytes pass", "\x82\xa0\x93\xfa", "\x82\xa0\x93\xfa"},
  };
  for (const Row& row : rows) {
    ParserFixture f;
    EXPECT_EQ(Hex(f.Feed(row.in)), Hex(row.out)) << row.what;
    EXPECT_EQ(f.answers.sent, "") << row.what;
    // A count of zero means no half-read command is left over to eat the next byte.
    EXPECT_EQ(f.parser.Count(), 0) << row.what;
  }
}

// The stream is 15 bytes long and the cuts run from 0 to 15, so the first and last rounds feed one
// empty half. State has to survive between Feed calls, even between an IAC and its verb.
TEST(TelnetParser, ACommandSplitAtEveryPointIsTheSameCommand) {
  const std::string stream = "a" + Cmd(P::DO, P::OPT_ECHO) +
                             "b\xFF\xFF"
                             "c\xFF\xFA\x18\x01\xFF\xF0"
                             "d";
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    ParserFixture f;
    std::string out = f.Feed(stream.substr(0, cut));
    out += f.Feed(stream.substr(cut));
    EXPECT_EQ(Hex(out), Hex(std::string("ab\xFF"
                                        "cd")))
        << "cut at " << cut;
    // 3 bytes refuse DO ECHO; the other 13 are the terminal type reply: 4 to open it, 7 for
    // UNKNOWN and 2 for IAC SE.
    EXPECT_EQ(f.answers.sent.size(), 3u + 13u) << "cut at " << cut;
  }
}

TEST(TelnetParser, TerminalTypeSendIsAnsweredUnknownAndOtherSubnegotiationsAreNot) {
  ParserFixture f;
  EXPECT_EQ(f.Feed("\xFF\xFA\x18\x01\xFF\xF0"
                   "x"),
            "x");
  // The length is given because the zero byte after 18 would end a plain C string at three bytes.
  EXPECT_EQ(f.answers.sent, std::string("\xFF\xFA\x18\x00UNKNOWN\xFF\xF0", 13));
  f.answers.sent.clear();
  // 11 bytes of terminal type, 9 of window size and the y make 21; a change to the text needs a
  // new count, since zero bytes rule out a plain literal.
  const std::string others(
      "\xFF\xFA\x18\x00xterm\xFF\xF0"
      "\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"
      "y",
      21);
  EXPECT_EQ(f.Feed(others), "y") << "TTYPE IS and NAWS are taken out unanswered";
  EXPECT_EQ(f.answers.sent, "");
}

// The end must be recognised even for bytes that are no longer stored, or the text after IAC SE
// would be lost. The 18 01 comes first, so it survives the cut and still draws the 13-byte reply.
TEST(TelnetParser, ALongSubnegotiationIsCutToTheBufferAndStillEndsAtIacSe) {
  ParserFixture f;
  const std::string body(500, 'z');
  EXPECT_EQ(f.Feed("\xFF\xFA\x18\x01" + body), "") << "everything inside is swallowed";
  EXPECT_LE(f.parser.Stored(), CTelnetParser::kBufferSize);
  EXPECT_EQ(f.Feed("\xFF\xF0"
                   "after"),
            "after");
  EXPECT_EQ(f.answers.sent.size(), 13u) << "the request was seen in the bytes that were kept";
}

TEST(TelnetParser, ASubnegotiationThatNeverEndsSwallowsWhatFollowsWithinItsBuffer) {
  ParserFixture f;
  std::string rest;
  // Only the letters a to z are used, so no IAC can turn up by chance and end the subnegotiation.
  for (int i = 0; i < 10000; ++i) rest += static_cast<char>('a' + i % 26);
  EXPECT_EQ(f.Feed("\xFF\xFA\x20" + rest), "");
  EXPECT_LE(f.parser.Stored(), CTelnetParser::kBufferSize);
  EXPECT_EQ(f.answers.sent, "");
}

// The two resets are separate: ResetParser drops a command in progress but keeps the recorded
// options, and ResetTables sets those back to 0.
TEST(TelnetParser, ResetsClearTheParserAndTheTables) {
  ParserFixture f;
  f.answers.SendTelnetOption(P::DO, P::OPT_SGA);
  // This stops inside a subnegotiation; without the reset the x fed below would be swallowed as
  // part of it.
  f.Feed("\xFF\xFA\x18");
  f.parser.ResetParser();
  EXPECT_EQ(f.parser.Count(), 0);
  EXPECT_EQ(f.Feed("x"), "x");
  EXPECT_EQ(f.parser.LastDoDont(P::OPT_SGA), P::DO);
  f.parser.ResetTables();
  EXPECT_EQ(f.parser.LastDoDont(P::OPT_SGA), 0);
}

}  // namespace
