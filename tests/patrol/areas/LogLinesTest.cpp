// The line rules of reading a communication log again: every classifier on a
// line that matches and on near misses, and the fields of the header parsers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "patrol/areas/LogLines.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "support/TempDir.h"

namespace {

using qvtest::Sjis;

// Columns are counted in bytes, so a CP932 character takes up two of them. Gaps are filled with
// blanks: "(05)" followed by a date at column 7 gets three blanks between them and makes a line of
// 21 bytes.
std::string At(std::initializer_list<std::pair<int, std::string>> fields) {
  std::string line;
  for (const auto& [column, text] : fields) {
    if (line.size() < static_cast<size_t>(column)) line.resize(column, ' ');
    line.replace(column, text.size(), text);
  }
  return line;
}

// The handle runs from column 20 and the title from 38, which leaves columns 36 and 37 blank. The
// near misses below fill column 36 to break that rule.
const std::string kNarrow = At({{0, "012/345"}, {10, "ABC12345"}, {20, "handle"}, {38, "a title"}});
// The wide form has five-digit numbers, which moves the ID to column 12, the handle to 22 and the
// title to 39. Columns 11 and 38 must stay blank.
const std::string kWide = At({{0, "00012/00345"}, {12, "ABC12345"}, {22, "handle"}, {39, "a title"}});
const std::string kDate = At({{0, "(05)"}, {7, "97/05/01 10:05"}});
const std::string kHomeParty = At({{2, "7"}, {5, "[97/05/01 10:05]"}, {23, "ABC12345"}, {37, "subject"}});
const std::string kMail = At({{0, " 1"}, {4, "sender"}, {22, "ABC12345"}, {40, "97/05/01 10:05"}});

// Takes the line by value, so the shared sample lines stay intact while one byte is changed. The
// column must lie inside the line, because the index is not checked.
std::string Off(std::string line, size_t column, char c) {
  line[column] = c;
  return line;
}

struct ClassifierCase {
  const char* name;
  // A std::function lets the table hold both the plain classifiers and the two lambdas that
  // compare a column.
  std::function<bool(std::string_view)> rule;
  std::string line;
  bool expected;
};

TEST(LogImportLines, ClassifiersTakeTheirLinesAndRefuseNearMisses) {
  // The room header rule answers with the ID's column instead of yes or no, so these wrappers also
  // check that a line was taken as the right form: a wide header would fail the narrow rule.
  auto narrow = [](std::string_view l) { return logtext::GetRoomHeaderIdColumn(l) == 10; };
  auto wide = [](std::string_view l) { return logtext::GetRoomHeaderIdColumn(l) == 12; };
  const std::string mode = Sjis("電子会議 (1:発言　改行のみ: 読む) ");
  // Most refused lines differ from an accepted one in a single byte, a one-column shift or a cut,
  // so a failure points at one condition. Prompts differ in how they treat what follows: PATIO(P)>
  // may have text after it, while a mode line must end with its mode word, and one trailing blank
  // is enough to refuse it.
  const ClassifierCase cases[] = {
      {"narrow header", narrow, kNarrow, true},
      {"narrow, ID one column right", narrow, At({{0, "012/345"}, {11, "ABC12345"}, {38, "t"}}), false},
      {"narrow, blank 36 missing", narrow, Off(kNarrow, 36, 'x'), false},
      {"narrow, a small letter in the ID", narrow, Off(kNarrow, 11, 'b'), false},
      {"narrow, cut before column 38", narrow, kNarrow.substr(0, 36), false},
      {"wide header", wide, kWide, true},
      {"wide, blank 38 missing", wide, Off(kWide, 38, 'x'), false},
      {"wide, blank 11 missing", wide, Off(kWide, 11, '0'), false},
      {"date line", logtext::IsRoomDateLine, kDate, true},
      {"date line with a blank tens digit", logtext::IsRoomDateLine, Off(kDate, 1, ' '), true},
      {"date line, the units blank", logtext::IsRoomDateLine, Off(kDate, 2, ' '), false},
      {"date line, date one column left", logtext::IsRoomDateLine, At({{0, "(05)"}, {6, "97/05/01 10:05"}}), false},
      {"date line cut in the time", logtext::IsRoomDateLine, kDate.substr(0, 20), false},
      {"CCS(N)>", logtext::IsRoomPromptLine, "CCS(N)>", true},
      {"PATIO(P)> with text after", logtext::IsRoomPromptLine, "PATIO(P)>RX 1", true},
      {"ccs(n)> in small letters", logtext::IsRoomPromptLine, "ccs(n)>", false},
      {"normal mode line", logtext::IsRoomPromptLine, mode + Sjis("通常モード"), true},
      {"parent mode line", logtext::IsRoomPromptLine, mode + Sjis("ペアレントモード"), true},
      {"reverse mode line", logtext::IsRoomPromptLine, mode + Sjis("リバースモード"), true},
      {"mode line with a blank after", logtext::IsRoomPromptLine, mode + Sjis("通常モード "), false},
      {"home-party header", logtext::IsHomePartyHeaderLine, kHomeParty, true},
      {"home party, '[' one column left", logtext::IsHomePartyHeaderLine,
       At({{2, "7"}, {4, "[97/05/01 10:05]"}, {23, "ABC12345"}, {37, "s"}}), false},
      {"home party, blank 36 missing", logtext::IsHomePartyHeaderLine, Off(kHomeParty, 36, 'x'), false},
      {"HP>", logtext::IsHomePartyPromptLine, "HP>", true},
      {"H P>", logtext::IsHomePartyPromptLine, "H P>", false},
      {"mail header", logtext::IsMailHeaderLine, kMail, true},
      {"mail header, column 1 blank", logtext::IsMailHeaderLine, Off(kMail, 1, ' '), false},
      {"mail header, date one column right", logtext::IsMailHeaderLine,
       At({{0, " 1"}, {22, "ABC12345"}, {41, "97/05/01 10:05"}}), false},
      {"mail prompt action:", logtext::IsMailPromptLine, "action:", true},
      {"mail prompt after reading", logtext::IsMailPromptLine,
       Sjis("受信後 (1:削除  2:保存  3:返信  4:返信＋削除  5:転送  6:転送＋削除  E:終了)"), true},
      {"mail prompt in small letters", logtext::IsMailPromptLine, "Action:", false},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run lists every failing line by its
  // name.
  for (const auto& c : cases) EXPECT_EQ(c.rule(c.line), c.expected) << c.name;
  // The date starts at column 40 and has 14 characters, which makes 54 bytes.
  EXPECT_EQ(kMail.size(), 54u);
}

TEST(LogImportLines, RoomHeadersGiveTheirFieldsInBothForms) {
  logtext::Header h;
  // The date line carries the link at column 23 and the count at column 52. With a wide header the
  // count is read from column 54 instead, so the two lines must be parsed as a matching pair.
  const std::string date = At({{0, "(05)"}, {7, "97/05/01 10:05"}, {23, "   17"}, {52, "3"}});
  ASSERT_TRUE(logtext::ParseRoomHeader(kNarrow, date, &h));
  EXPECT_EQ(h.number, 12);
  EXPECT_EQ(h.id, "ABC12345");
  EXPECT_EQ(h.name, "handle");
  EXPECT_EQ(h.title, "a title");
  EXPECT_EQ(h.link, 17);
  EXPECT_EQ(h.extra, 3) << "a narrow header's count from column 52";
  EXPECT_EQ(h.kind, KIND_MESSAGE);
  EXPECT_TRUE(IsFileTimeSet(h.time));

  const std::string wideDate = At({{0, "(05)"}, {7, "97/05/01 10:05"}, {54, "4"}});
  ASSERT_TRUE(logtext::ParseRoomHeader(kWide, wideDate, &h));
  EXPECT_EQ(h.number, 12);
  EXPECT_EQ(h.title, "a title");
  EXPECT_EQ(h.extra, 4);
  // h still held link 17 from the narrow header. The wide date line has nothing at that column, so
  // 0 shows that the parser resets the field when it is reused.
  EXPECT_EQ(h.link, 0);

  // A title and handle cut by their columns keep whole characters.
  const std::string kanji = Sjis("漢字漢字漢字漢字漢字");
  const std::string longTitle =
      At({{0, "00012/00345"}, {12, "ABC12345"}, {22, "x"}, {39, std::string(63, 'a') + kanji}});
  ASSERT_TRUE(logtext::ParseRoomHeader(longTitle, wideDate, &h));
  // The 63 letters fill the title, and the first kanji would begin at the 64th byte, so nothing of
  // it may appear.
  EXPECT_EQ(h.title, std::string(63, 'a'));
  // A lead byte whose pair the handle's last column cuts is dropped.
  const std::string oddHandle =
      At({{0, "00012/00345"}, {12, "ABC12345"}, {22, "a" + Sjis("漢字漢字漢字漢") + "\x8a"}, {39, "t"}});
  ASSERT_TRUE(logtext::ParseRoomHeader(oddHandle, wideDate, &h));
  EXPECT_EQ(h.name, "a" + Sjis("漢字漢字漢字漢"));

  EXPECT_FALSE(logtext::ParseRoomHeader("not a header at all, but long enough", date, &h));
  // A blank tens digit counts as zero: "( 5)" gives room 5, in line with the date line rule that
  // accepts it.
  EXPECT_EQ(logtext::RoomNumberOf(Off(kDate, 1, ' ')), 5);
}

TEST(LogImportLines, HomePartyAndMailHeadersGiveTheirFields) {
  logtext::Header h;
  // The last field packs three values together: the handle up to the separator given by the
  // caller, the link after RE:, and then the title.
  const std::string line = At({{2, "7"}, {5, "[97/05/01 10:05]"}, {23, "ABC12345"}, {37, Sjis("ハンドル／RE:3 題")}});
  ASSERT_TRUE(logtext::ParseHomePartyHeader(line, Sjis("／"), &h));
  EXPECT_EQ(h.number, 7);
  EXPECT_EQ(h.id, "ABC12345");
  EXPECT_EQ(h.name, Sjis("ハンドル"));
  EXPECT_EQ(h.link, 3);
  EXPECT_EQ(h.extra, -1);
  EXPECT_FALSE(logtext::ParseHomePartyHeader(Off(line, 2, '0'), "", &h)) << "number 0";
  // Changing column 9 turns the month 05 into 95, so the header is refused because of its date
  // even though the layout still fits.
  EXPECT_FALSE(logtext::ParseHomePartyHeader(Off(line, 9, '9'), "", &h)) << "month 99 does not parse";

  const std::string subject = Sjis("    題名：") + "Hello there   ";
  ASSERT_TRUE(logtext::ParseMailHeader(kMail, subject, &h));
  EXPECT_EQ(h.title, "Hello there");
  EXPECT_EQ(h.name, "sender");
  EXPECT_EQ(h.userId, "ABC12345");
  EXPECT_EQ(h.kind, KIND_RECEIVED_MAIL);
  // The line shows mail number 1, yet the header reports 0, so code that uses mail headers cannot
  // rely on this field for the number.
  EXPECT_EQ(h.number, 0);
  EXPECT_FALSE(h.internet);
  // The same label without its colon is not accepted as a subject line, and the whole header is
  // refused with it, although the first line is valid.
  EXPECT_FALSE(logtext::ParseMailHeader(kMail, "   題名", &h));

  // Apart from the number, this line differs from kMail only in its sender, so it is the sender
  // INET GATE that sets the internet flag.
  const std::string inet = At({{0, " 2"}, {4, "INET GATE"}, {22, "ABC12345"}, {40, "97/05/01 10:05"}});
  ASSERT_TRUE(logtext::ParseMailHeader(inet, subject, &h));
  EXPECT_TRUE(h.internet);
  // The name may stand before an address in angle brackets or after it in round ones. When there
  // is no name, the address serves as both.
  const struct {
    const char* line;
    const char* name;
    const char* address;
  } froms[] = {
      {"From: Taro Yamada <taro@example.jp>", "Taro Yamada", "taro@example.jp"},
      {"From: taro@example.jp (Taro Yamada)", "Taro Yamada", "taro@example.jp"},
      {"From: taro@example.jp", "taro@example.jp", "taro@example.jp"},
  };
  for (const auto& f : froms) {
    logtext::ParseInternetFromLine(f.line, &h);
    EXPECT_EQ(h.name, f.name) << f.line;
    EXPECT_EQ(h.userId, f.address) << f.line;
  }
  logtext::ParseInternetFromLine("From: " + std::string(60, 'n') + " <a@b>", &h);
  // A name of 60 bytes is cut to 39, so a longer sender name does not come back whole.
  EXPECT_EQ(h.name.size(), 39u);
}

}  // namespace
