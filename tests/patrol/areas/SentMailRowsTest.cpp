// Sending mail without the line: the keyword of the host's questions, the
// absence notice, destinations, the sent-mail log's pairs and the cancel
// list's lines, each with texts too short for their columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patrol/areas/SentMailPrompts.h"
#include "patrol/areas/SentMailRows.h"
#include "support/TempDir.h"

namespace {

using qvtest::Sjis;
using namespace sentmail;

// Pads with blanks up to the column, then appends. A line already past the column is not cut, so
// the text lands further right. Calls nest from the leftmost column out: At("   2", 6, "12/20")
// adds two blanks and puts the date at bytes 6 to 10.
std::string At(std::string line, size_t column, const std::string& text) {
  if (line.size() < column) line.append(column - line.size(), ' ');
  return line + text;
}

TEST(SentMailKeyword, TakesTheLastLineOrTheOneBeforeTheChoices) {
  struct Case {
    const char* why;
    std::string text;
    std::string keyword;
  };
  // A last line needs six bytes after its line feed to supply the keyword. With "12345" the head
  // of the whole text is taken instead, "xy\n1", and with "123456" it is "1234". A last line
  // starting " (1:" yields to the line before it, if there is one.
  const Case cases[] = {
      {"the question after the echo's line end", "\n\r\n" + Sjis("宛先を入力してください") + "\r", kKeyDestination},
      {"one line only", Sjis("題名を入力してください") + "\r", kKeySubject},
      {"the choices line points to the line before",
       "\n\r\n" + Sjis("送信しますか") + "\r\n (1:" + Sjis("する  2:しない") + ")\r", kKeySend},
      {"a short last line keeps the text's head", Sjis("確認です") + "\r\nabc\r", kKeyConfirm},
      {"choices on the first line", " (1:" + Sjis("する") + ")\r", " (1:"},
      {"choices after one line break", "\n (1:xxxxxx", " (1:"},
      {"a lone line feed", "\n", "\n"},
      {"nothing", "", ""},
      {"three bytes", "ab\n", "ab\n"},
      {"five bytes after the break", "xy\n12345", "xy\n1"},
      {"six bytes after the break", "xy\n123456", "1234"},
  };
  for (const Case& c : cases) EXPECT_EQ(PromptKeyword(c.text), c.keyword) << c.why;
}

// The fills are a line feed, a plain byte and the blank that opens a choices line, at lengths
// around the four-byte keyword and the six-byte limit. None of these texts reaches the 19 bytes a
// notice needs.
TEST(SentMailKeyword, NeverReadsOutsideShortTexts) {
  for (size_t n = 0; n <= 8; ++n)
    for (const char fill : {'\n', 'x', ' '}) {
      const std::string text(n, fill);
      EXPECT_LE(PromptKeyword(text).size(), 4u);
      EXPECT_FALSE(IsAbsenceNotice(text));
    }
}

TEST(SentMailAbsenceNotice, MarkerAtByteEightOfALongerText) {
  const std::string marker = Sjis("不在通知：");
  struct Case {
    std::string text;
    bool notice;
    std::string body;
  };
  // The marker is five double-byte characters, ten bytes, so it ends at byte 18 and at least one
  // more must follow. In the last case the length is enough, 7 + 10 + 2 = 19, but the marker sits
  // at byte 7. The body runs through the last line feed, which drops the title after it.
  const Case cases[] = {
      {"XYZ00001" + marker + "\r\n" + Sjis("旅行中です") + "\r\n" + Sjis("題名"), true,
       "XYZ00001" + marker + "\r\n" + Sjis("旅行中です") + "\r\n"},
      {"XYZ00001" + marker + "x", true, "XYZ00001" + marker + "x"},  // no line feed: all of it
      {"XYZ00001" + marker, false, ""},                              // 18 bytes: too short
      {"XYZ0001" + marker + "xx", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAbsenceNotice(c.text), c.notice) << c.text;
    if (c.notice) {
      EXPECT_EQ(AbsenceNoticeBody(c.text), c.body);
    }
  }
}

TEST(SentMailDestinations, SplitAndTheInternetPrefix) {
  // Empty pieces vanish wherever they stand, between two commas or after the last one.
  EXPECT_EQ(SplitDestinations("ABC01234,,taro@example.jp,INET:a@b.jp,"),
            (std::vector<std::string>{"ABC01234", "taro@example.jp", "INET:a@b.jp"}));
  EXPECT_TRUE(SplitDestinations("").empty());
  EXPECT_TRUE(SplitDestinations(",,").empty());
  // An at sign calls for the prefix unless INET: is already there; a plain ID has no at sign.
  EXPECT_TRUE(NeedsInetPrefix("taro@example.jp"));
  EXPECT_FALSE(NeedsInetPrefix("INET:taro@example.jp"));
  EXPECT_FALSE(NeedsInetPrefix("ABC01234"));
}

// Columns of a pair's first line: date at 0, state at 8, recipient at 22, name at 36. An empty
// text still pads, so the line is at least 36 bytes long.
std::string FirstLine(const std::string& date, const std::string& state, const std::string& id,
                      const std::string& name) {
  return At(At(At(date, 8, state), 22, id), 36, name);
}

TEST(SentMailLog, PairsReadUnreadAndDeleted) {
  // Each pair is a first line and a subject line indented by six. The last line ends in a bare CR,
  // and blanks trail one name and one subject to show that they are trimmed.
  const std::string text = FirstLine("12/20", "12/21 09:30", "ABC01234", Sjis("山田") + "   ") + "\r\n" +
                           At("", 6, Sjis("こんにちは")) + "\r\n" + FirstLine("12/22", "", "taro@example.jp", "") +
                           "\r\n" + At("", 6, "Unread") + "\r\n" + FirstLine("12/23", "DELETED", "XYZ00001", "x") +
                           "\r\n" + At("", 6, "Gone  ") + "\r";
  std::vector<LogPair> pairs;
  ASSERT_TRUE(ParseSentLog(text, &pairs));
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].sendDate, "12/20");
  EXPECT_EQ(pairs[0].readAt, "12/21 09:30");
  EXPECT_EQ(pairs[0].recipient, "ABC01234");
  EXPECT_EQ(pairs[0].name, Sjis("山田"));
  EXPECT_EQ(pairs[0].subject, Sjis("こんにちは"));
  EXPECT_FALSE(pairs[0].deleted);
  EXPECT_EQ(pairs[1].readAt, "");
  EXPECT_EQ(pairs[1].recipient, "taro@example.j");  // 14 bytes kept
  EXPECT_TRUE(pairs[2].deleted);
  // DELETED stands in the column of the read time, so it must not come back as one.
  EXPECT_EQ(pairs[2].readAt, "");
  EXPECT_EQ(pairs[2].subject, "Gone");
}

TEST(SentMailLog, BadAndShortTexts) {
  struct Case {
    const char* why;
    std::string text;
    bool whole;
    size_t pairs;
  };
  // "12/" passes and "12" does not, so three bytes are the least; "12-20" is long enough but lacks
  // the slash. An empty text is a whole log of no pairs, while a bare CR is a bad first line.
  const Case cases[] = {
      {"empty", "", true, 0},
      {"an odd number of lines leaves the last subject empty", FirstLine("12/20", "", "A", "") + "\r", true, 1},
      {"the line feed missing after the last CR", "12/20\r", true, 1},
      {"a first line shorter than its columns", "12/", true, 1},
      {"a first line under 3 bytes", "12", false, 0},
      {"the pairs before a bad first line are kept", "12/20\r\nsubj\r\n12-20\r\nx\r", false, 1},
      {"a bare CR", "\r", false, 0},
  };
  for (const Case& c : cases) {
    // A new vector for each case keeps earlier pairs out of the count, which is checked after a
    // failed parse too.
    std::vector<LogPair> pairs;
    EXPECT_EQ(ParseSentLog(c.text, &pairs), c.whole) << c.why;
    EXPECT_EQ(pairs.size(), c.pairs) << c.why;
  }
}

TEST(SentMailCancelList, NumberDateAndSubject) {
  CancelLine l;
  ASSERT_TRUE(ParseCancelLine(At(At("   2", 6, "12/20"), 14, Sjis("題名です")), &l));
  EXPECT_EQ(l.number, 2);
  EXPECT_EQ(l.sendDate, "12/20");
  EXPECT_EQ(l.subject, Sjis("題名です"));
  EXPECT_FALSE(ParseCancelLine(At(At("   2", 6, "12/20"), 14, ""), &l));  // 14 bytes: ignored
  // Long enough at 15 bytes, but blanks in place of the number refuse the line.
  EXPECT_FALSE(ParseCancelLine(At(At("    ", 6, "12/20"), 14, "x"), &l));
  EXPECT_FALSE(ParseCancelLine("", &l));
  // The line feed after a CR belongs to neither piece. The pieces are views and own no bytes, so
  // the text must outlive them.
  EXPECT_EQ(CutAtCr("a\r\nb\r\nc"), (std::vector<std::string_view>{"a", "b", "c"}));
}

}  // namespace
