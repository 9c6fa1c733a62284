// The column rules of the room and library lists, title lists and message
// headers, by tables of rows as the host prints them.
#include <gtest/gtest.h>

#include <string>

#include "patrol/areas/RoomRows.h"
#include "platform/FileTime.h"
#include "store/Dates.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

namespace {

using qvtest::Sjis;

// A host line with each text at its column.
std::string At(std::initializer_list<std::pair<int, std::string>> fields) {
  // Columns count bytes, not characters, so a Shift-JIS kanji takes two of them.
  std::string line;
  for (const auto& [column, text] : fields) {
    // Padding first makes the column a valid position, which replace needs. For {0, "1"} and {6,
    // "123"} the line grows from "1" to six bytes, then the count lands at 6 to 8. A column
    // already inside the line is overwritten in place.
    if (line.size() < static_cast<size_t>(column)) line.resize(column, ' ');
    line.replace(column, text.size(), text);
  }
  return line;
}

// The tens digit travels apart from the row, so columns begins at the units. With ok false the
// expected values after it are not compared.
struct RoomCase {
  const char* fault;
  std::string columns;  // from the units digit on
  char tens;
  bool ok;
  int number, count, fresh;
  std::string name;
  bool dated;
};

class RoomRow : public ::testing::TestWithParam<RoomCase> {};

TEST_P(RoomRow, ReadsTheColumnsAfterTheTensDigit) {
  const RoomCase& c = GetParam();
  CRoomRows::Row r;
  // A fatal check: when the verdict itself is wrong, the fields of r mean nothing and are not
  // looked at.
  ASSERT_EQ(CRoomRows::ParseRoomRow(c.columns, c.tens, &r), c.ok);
  if (!c.ok) return;
  EXPECT_EQ(r.number, c.number);
  EXPECT_EQ(r.count, c.count);
  EXPECT_EQ(r.fresh, c.fresh);
  EXPECT_EQ(r.name, c.name);
  // Checks whether a time was read, not which one; the rows differ in having a valid date or none.
  EXPECT_EQ(IsFileTimeSet(r.time) != FALSE, c.dated);
}

// Units at 0, counts at 2-8 and 11-14, date at 19-23, name from 27.
const std::string kRow = At({{0, "1"}, {6, "123"}, {13, "45"}, {19, "12/24"}, {27, Sjis("雑談　 ")}});

// The tens byte is combined with the units: ' ' and "1" give 1, '1' and "2" give 12, '2' and "1"
// give 21. kRow's name ends in a full-width and an ordinary space, and both must be trimmed. "3
// 7" stops at column 5, inside the first count, so that count is 7 and the second is 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, RoomRow,
    ::testing::Values(
        RoomCase{"a blank tens byte is room 1", kRow, ' ', true, 1, 123, 45, Sjis("雑談"), true},
        RoomCase{"units 2 after a row ended by \\r\\n1 is room 12", "2" + kRow.substr(1), '1', true, 12, 123, 45,
                 Sjis("雑談"), true},
        RoomCase{"tens 2 gives room 2x", kRow, '2', true, 21, 123, 45, Sjis("雑談"), true},
        RoomCase{"a non-digit units byte is no room", "x" + kRow.substr(1), ' ', false, 0, 0, 0, "", false},
        RoomCase{"an empty row is no room", "", ' ', false, 0, 0, 0, "", false},
        RoomCase{"a row cut inside its counts reads what it has", "3    7", ' ', true, 3, 7, 0, "", false},
        RoomCase{"counts that are not decimal are 0", "4  ---abcd  zz", ' ', true, 4, 0, 0, "", false},
        RoomCase{"a date that does not parse is time 0", At({{0, "5"}, {8, "1"}, {14, "1"}, {19, "13/45"}, {27, "x"}}),
                 ' ', true, 5, 1, 1, "x", false},
        RoomCase{"a dangling lead byte at the end is dropped", std::string(27, ' ').replace(0, 1, "6") + "ab\x82", ' ',
                 true, 6, 0, 0, "ab", false}),
    qvtest::ByFault());

// Unlike a room row, a library row carries its whole number, so no separate tens digit is passed.
struct LibraryCase {
  const char* fault;
  std::string columns;  // after the mark byte
  bool ok;
  int number, count, fresh;
  std::string name;
};

class LibraryRow : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(LibraryRow, ReadsTheColumnsAfterTheMark) {
  const LibraryCase& c = GetParam();
  CRoomRows::Row r;
  ASSERT_EQ(CRoomRows::ParseLibraryRow(c.columns, &r), c.ok);
  if (!c.ok) return;
  EXPECT_EQ(r.number, c.number);
  EXPECT_EQ(r.count, c.count);
  EXPECT_EQ(r.fresh, c.fresh);
  EXPECT_EQ(r.name, c.name);
}

// Number at 1-2, counts at 4-8 and 12-15, date at 19-23, name from 27.
INSTANTIATE_TEST_SUITE_P(
    Rows, LibraryRow,
    ::testing::Values(LibraryCase{"a single-digit library",
                                  At({{2, "3"}, {7, "12"}, {15, "4"}, {19, "12/01"}, {27, Sjis("ソフト")}}), true, 3,
                                  12, 4, Sjis("ソフト")},
                      LibraryCase{"a two-digit library",
                                  At({{1, "14"}, {6, "120"}, {14, "10"}, {19, "01/05"}, {27, "data  "}}), true, 14, 120,
                                  10, "data"},
                      LibraryCase{"no digit at column 2", " 1x", false, 0, 0, 0, ""},
                      LibraryCase{"a row of two bytes", " 1", false, 0, 0, 0, ""}),
    qvtest::ByFault());

TEST(TitleList, ColumnsComeFromTheHeaderAndRowsFromThem) {
  // "\n番号" ... "題名\r\n": ID at 28, TO at 38, CO at 44, title at 50.
  const std::string between =
      std::string(24, ' ') + "ID" + std::string(8, ' ') + "TO" + std::string(4, ' ') + "CO" + std::string(4, ' ');
  // The text starts after the four bytes of 番号, so each column is its position here plus 4: ID at
  // 24 becomes 28, TO at 34 becomes 38, CO at 40 becomes 44, and the end at 46 gives the title at
  // 50.
  const CRoomRows::TitleColumns c = CRoomRows::ParseTitleHeader(between);
  EXPECT_EQ(c.id, 28);
  EXPECT_EQ(c.to, 38);
  EXPECT_EQ(c.co, 44);
  EXPECT_EQ(c.title, 50);

  struct Line {
    const char* fault;
    std::string text;
    bool ok;
    int number, link, comments;
    std::string id, title;
    bool hasDate;
  };
  // Link and comment counts are right-aligned in the fields that start at TO and CO: "123" fills
  // 41 to 43, just before CO at 44, and "0" stands at 49, just before the title at 50.
  const std::string at16 =
      At({{3, "124"}, {16, "12/24 10:05"}, {28, "ABC12345"}, {41, "123"}, {49, "0"}, {50, Sjis("題名です")}});
  const std::string at14 = At({{3, "125"}, {14, "12/24 10:05"}, {28, "ABC12345"}, {43, "0"}, {49, "2"}, {50, "title"}});
  const Line lines[] = {
      {"the date at 16 when byte 18 is a slash", at16, true, 124, 123, 0, "ABC12345", Sjis("題名です"), true},
      {"the date at 14 when byte 16 is a slash", at14, true, 125, 0, 2, "ABC12345", "title", true},
      {"no date keeps the date of the line before", At({{3, "126"}, {28, "XYZ"}, {36, " "}}), true, 126, 0, 0, "XYZ",
       "", false},
      {"no number is no line", "      ", false, 0, 0, 0, "", "", false},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.fault);
    // A new object for each line, so a number, title or date flag cannot be left over from the
    // line before.
    CRoomRows::TitleLine t;
    ASSERT_EQ(CRoomRows::ParseTitleLine(l.text, c, &t), l.ok);
    if (!l.ok) continue;
    EXPECT_EQ(t.number, l.number);
    EXPECT_EQ(t.link, l.link);
    EXPECT_EQ(t.comments, l.comments);
    EXPECT_EQ(t.id, l.id);
    EXPECT_EQ(t.title, l.title);
    EXPECT_EQ(t.hasDate, l.hasDate);
  }
}

TEST(TitleList, AHeaderWithoutItsColumnsReadsNoColumnOutsideTheLine) {
  // The first header has no column names at all; the second has them in reverse order, CO at 2, TO
  // at 6 and ID at 10, where a field width taken as the distance to the next column would be
  // negative. The number must still be read and the title stay empty.
  for (const std::string& between : {std::string("   "), std::string("  CO  TO  ID  ")}) {
    const CRoomRows::TitleColumns c = CRoomRows::ParseTitleHeader(between);
    CRoomRows::TitleLine t;
    ASSERT_TRUE(CRoomRows::ParseTitleLine("    7 x", c, &t));
    EXPECT_EQ(t.number, 7);
    EXPECT_TRUE(t.title.empty());
  }
}

TEST(MessageHeader, BothFormsOfTheFirstLineAndTheSecondLine) {
  // One object serves all the calls, so each parse must overwrite what the previous one stored.
  CRoomRows::MessageHead h;
  // '/' at 3: ID at 10, handle at 20, title from 38.
  ASSERT_TRUE(
      CRoomRows::ParseMessageHead("012/034   ABC12345  " + Sjis("テスト太郎") + "        " + Sjis(" 題名 "), &h));
  EXPECT_EQ(h.number, 12);
  EXPECT_EQ(h.id, "ABC12345");
  EXPECT_EQ(h.handle, Sjis("テスト太郎"));
  EXPECT_EQ(h.title, Sjis("題名"));
  // '/' at 5: ID at 12, handle at 22, title from 39.
  ASSERT_TRUE(CRoomRows::ParseMessageHead("00123/00130 ABC12345  handle           title", &h));
  EXPECT_EQ(h.number, 123);
  EXPECT_EQ(h.handle, "handle");
  EXPECT_EQ(h.title, "title");
  // '/' at both 3 and 5: the later test wins.
  ASSERT_TRUE(CRoomRows::ParseMessageHead("001/1/00130 ABC12345  handle           title", &h));
  // Tells the two layouts apart: read from column 10, the eight ID bytes would be "0 ABC123"; read
  // from 12 they are ABC12345.
  EXPECT_EQ(h.id, "ABC12345");
  EXPECT_FALSE(CRoomRows::ParseMessageHead("00123/00130 AB", &h)) << "under 16 bytes";
  EXPECT_FALSE(CRoomRows::ParseMessageHead("00123 00130 ABC12345 x", &h)) << "no slash";

  CRoomRows::MessageInfo i;
  // The date starts at 7, the link at 23, and the 26 blanks put the comment count at 54.
  CRoomRows::ParseMessageInfo("(03)   26/12/24 10:05  00120" + std::string(26, ' ') + "2", &i);
  EXPECT_EQ(i.room, 3);
  EXPECT_EQ(i.link, 120);
  EXPECT_EQ(i.comments, 2);
  EXPECT_TRUE(IsFileTimeSet(i.time));
  // The same object still holds room 3 from the call before, so -1 shows that a line too short to
  // read resets the room.
  CRoomRows::ParseMessageInfo("(03)", &i);
  EXPECT_EQ(i.room, -1) << "under 5 bytes";
  CRoomRows::ParseMessageInfo("       26/12/24 10:05", &i);
  EXPECT_EQ(i.room, -1) << "no room number";
}

}  // namespace
