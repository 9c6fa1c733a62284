/*
 * Feeds modem output to the reader one character at a time and checks which result words come out.
 * A table covers whole lines, split reads, echoes, noise and overlong lines, with Words collecting
 * the results of each row. Two further tests look at state the reader keeps between characters:
 * the text of the last line and a partial line dropped by Reset.
 */
#include "platform/telephony/ResultWordReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qv::ResultWord;
using qv::ResultWordReader;

// One reader serves all the chunks, so a partial line carries over from one read to the next.
// Pushes that finish no word return none and are left out.
std::vector<ResultWord> Words(const std::vector<std::string>& reads) {
  ResultWordReader r;
  std::vector<ResultWord> out;
  for (const std::string& chunk : reads) {
    for (char c : chunk) {
      ResultWord w = r.Push(c);
      if (w != ResultWord::none) out.push_back(w);
    }
  }
  return out;
}

struct Case {
  const char* fault;
  std::vector<std::string> reads;
  std::vector<ResultWord> words;
};

TEST(ResultWordReader, WordsOnlyFromWholeLines) {
  // The noise literal is in two pieces because a hex escape takes every hex digit after it:
  // "\x13BUSY" would read the B as part of the escape. In the overlong row the first BUSY belongs
  // to the dropped line, so just one is expected.
  const Case cases[] = {
      {"CONNECT with a speed behind it is still CONNECT", {"\r\nCONNECT 38400/V42\r\n"}, {ResultWord::connect}},
      {"a word split across reads is put together", {"\r\nCON", "NE", "CT\r", "\n"}, {ResultWord::connect}},
      {"NO CARRIER split at its blank", {"\r\nNO ", "CARRIER\r\n"}, {ResultWord::noCarrier}},
      {"the echo of the dial command is not a word", {"ATDT0312345678\r\r\nBUSY\r\n"}, {ResultWord::busy}},
      {"noise on the same line hides the word",
       {"\x80\x13"
        "BUSY\r\n"},
       {}},
      {"a word inside a longer word is no word", {"\r\nCONNECTED\r\nOKAY\r\n"}, {}},
      {"lower case is not a result", {"\r\nbusy\r\nok\r\n"}, {}},
      {"a word without its line end does not count yet", {"\r\nNO ANSWER"}, {}},
      {"blanks and NULs around a word are ignored", {"\r\n  OK\t\r\n\0ERROR\0\r\n"}, {ResultWord::ok}},
      {"both spellings of no dial tone",
       {"\nNO DIALTONE\nNO DIAL TONE\n"},
       {ResultWord::noDialtone, ResultWord::noDialtone}},
      {"the Japanese network answers", {"\r\nFORBIDDEN\r\nDELAYED\r\n"}, {ResultWord::forbidden, ResultWord::delayed}},
      {"RING while dialling is reported as RING", {"\r\nRING\r\n"}, {ResultWord::ring}},
      {"a line longer than the limit is dropped up to its end",
       {std::string(ResultWordReader::kMaxLine + 5, 'x') + "BUSY\r\nBUSY\r\n"},
       {ResultWord::busy}},
  };
  for (const Case& c : cases) {
    // The row's description is printed on a mismatch, and the remaining rows still run.
    EXPECT_EQ(Words(c.reads), c.words) << c.fault;
  }
}

TEST(ResultWordReader, KeepsTheLineOfTheLastWord) {
  ResultWordReader r;
  ResultWord last = ResultWord::none;
  for (char c : std::string("\r\n CONNECT 9600 \r\n")) {
    ResultWord w = r.Push(c);
    // The word comes out before the input ends, and later characters return none, so only real
    // words are kept.
    if (w != ResultWord::none) last = w;
  }
  EXPECT_EQ(last, ResultWord::connect);
  // The blanks around the line are gone, but the speed after the word is kept.
  EXPECT_EQ(r.lastLine(), "CONNECT 9600");
}

TEST(ResultWordReader, ResetForgetsAPartialLine) {
  ResultWordReader r;
  for (char c : std::string("BU")) r.Push(c);
  r.Reset();
  ResultWord w = ResultWord::none;
  // w ends up with the result for the carriage return, the character that would complete BUSY if
  // "BU" were still held.
  for (char c : std::string("SY\r")) w = r.Push(c);
  EXPECT_EQ(w, ResultWord::none) << "the bytes of an earlier call must not finish a word";
}

}  // namespace
