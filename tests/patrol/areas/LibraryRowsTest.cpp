// The file list columns, the data header labels, the new-files date and the
// upload type word, by tables of lines as the host prints them.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "patrol/areas/LibraryRows.h"
#include "platform/FileTime.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "support/TempDir.h"

namespace {

using qvtest::Sjis;

// Builds a line by byte column. It is padded with blanks up to a column before the text goes in,
// since replace throws when it starts past the end; a replacement running over the end lengthens
// the line. {0, "12"} and {4, "*"} give "12  *". Where fields overlap, the later one wins.
std::string At(std::initializer_list<std::pair<int, std::string>> fields) {
  std::string line;
  for (const auto& [column, text] : fields) {
    if (line.size() < static_cast<size_t>(column)) line.resize(column, ' ');
    line.replace(column, text.size(), text);
  }
  return line;
}

// An unset time becomes an empty string, so the tables can write "no date" as "" next to yymmdd
// values.
std::string Ymd(const FILETIME& t) { return IsFileTimeSet(t) ? FormatFileTime(t, 12) : ""; }

FILETIME Day(int y, int m, int d, int h = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  FILETIME ft{};
  qv::SystemTimeToFileTime(st, &ft);
  return ft;
}

// The name starts at column 39, so a row with an empty name is exactly 39 bytes long, the shortest
// length the cases below accept. The ID, size and reference count are the same in every row, which
// is why the test compares them with constants.
std::string FileRow(const std::string& number, char star, const std::string& date, char type, const std::string& name) {
  return At({{0, number},
             {4, std::string(1, star)},
             {6, "ABC01234"},
             {15, date},
             {24, "  12345"},
             {32, "  17"},
             {37, std::string(1, type)},
             {39, name}});
}

struct FileCase {
  const char* fault;
  std::string line;
  bool ok;
  int number;
  bool star;
  std::string date;  // yymmdd, "" for none
  int kind;
  std::string name;
};

class FileLineRule : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileLineRule, ReadsTheColumns) {
  const FileCase& c = GetParam();
  CLibraryRows::FileLine f;
  // Refused lines stop after this check; the remaining members of such a case are fillers.
  ASSERT_EQ(CLibraryRows::ParseFileLine(c.line, &f), c.ok) << c.fault;
  if (!c.ok) return;
  EXPECT_EQ(f.number, c.number);
  EXPECT_EQ(f.star, c.star);
  EXPECT_EQ(f.id, "ABC01234");
  EXPECT_EQ(Ymd(f.time), c.date);
  EXPECT_EQ(f.size, 12345);
  EXPECT_EQ(f.references, 17);
  EXPECT_EQ(f.kind, c.kind);
  EXPECT_EQ(f.name, c.name);
}

// The footer is padded beyond 39 bytes, so its refusal has to come from the columns and not from
// the length. The two cases cut to 38 bytes form a pair: adding one blank makes the row acceptable
// with an empty name, and without it the row is refused. Trailing blanks and a CR are not part of
// the name.
INSTANTIATE_TEST_SUITE_P(
    Lines, FileLineRule,
    ::testing::Values(
        FileCase{"a text file with a star", FileRow("  12", '*', "26/12/20", 'T', Sjis("説明書.TXT  ")), true, 12, true,
                 "261220", KIND_LIB_TEXT, Sjis("説明書.TXT")},
        FileCase{"no date", FileRow("   3", ' ', "  /  /  ", 'J', "PIC.JPG\r"), true, 3, false, "", KIND_LIB_JPEG,
                 "PIC.JPG"},
        FileCase{"N mark", FileRow("9999", ' ', "99/01/02", 'N', "A"), true, 9999, false, "990102", KIND_LIB_NAPLPS,
                 "A"},
        FileCase{"other letters are binary", FileRow("   1", ' ', "26/01/31", 'B', "TOOL.LZH"), true, 1, false,
                 "260131", KIND_LIB_BINARY, "TOOL.LZH"},
        FileCase{"an empty data name at exactly 39 bytes",
                 FileRow("   5", ' ', "26/01/31", 'T', "").substr(0, 38) + " ", true, 5, false, "260131", KIND_LIB_TEXT,
                 ""},
        FileCase{"a blank line", "", false, 0, false, "", 0, ""},
        FileCase{"a footer", Sjis("  以上　３件です。                         "), false, 0, false, "", 0, ""},
        FileCase{"number 0", FileRow("   0", ' ', "26/01/31", 'T', "X"), false, 0, false, "", 0, ""},
        FileCase{"a number with letters", FileRow(" 1a2", ' ', "26/01/31", 'T', "X"), false, 0, false, "", 0, ""},
        FileCase{"38 bytes", FileRow("   7", ' ', "26/01/31", 'T', "").substr(0, 38), false, 0, false, "", 0, ""}));

TEST(DataHeaderRule, FillsEachLabelledField) {
  // The text opens with a line break because the first label, like the others, is given at the
  // start of a line. The numbers carry leading blanks, which must be skipped.
  const std::string text = Sjis(
      "\r\nデータ名：説明書.TXT\r\n"
      "　　　ID：ABC01234\r\n"
      "登録日付：26/12/20\r\n"
      "　　属性：テキスト\r\n"
      "　バイト：  4096\r\n"
      "　参照数：  33\r\n");
  CLibraryRows::DataHeader h;
  CLibraryRows::ParseDataHeader(text, &h);
  EXPECT_EQ(h.title, Sjis("説明書.TXT"));
  EXPECT_EQ(h.id, "ABC01234");
  EXPECT_EQ(Ymd(h.time), "261220");
  EXPECT_EQ(h.kind, KIND_LIB_TEXT);
  EXPECT_EQ(h.size, 4096);
  EXPECT_EQ(h.references, 33);

  struct KindCase {
    const char* word;
    int kind;
  };
  for (const KindCase& k : {KindCase{"バイナリ", KIND_LIB_BINARY}, KindCase{"JPEG", KIND_LIB_JPEG},
                            KindCase{"ＮＡＰＬＰＳ", KIND_LIB_NAPLPS}}) {
    // A fresh header for each word keeps a kind left by the previous round from passing as a
    // result.
    CLibraryRows::DataHeader g;
    CLibraryRows::ParseDataHeader(Sjis((std::string("\n　　属性：") + k.word + "\r\n").c_str()), &g);
    EXPECT_EQ(g.kind, k.kind) << k.word;
  }
}

TEST(DataHeaderRule, LeavesFieldsWhoseLineIsShortEmptyOrNotDecimal) {
  CLibraryRows::DataHeader h;
  // The fields start with recognisable values, so a field the parser leaves alone can be told from
  // one it cleared or overwrote.
  h.title = "OLD";
  h.id = "OLDID";
  h.size = 5;
  h.references = 6;
  h.kind = KIND_LIB_JPEG;
  const std::string text = Sjis(
      "\nデータ名：\r\n"    // no value
      "　　　ID：A\r\n"     // 11 bytes after the newline, plus the CR: 12, read
      "　　属性：\n"        // a label alone
      "　バイト：12x4\r\n"  // not decimal
      "　参照数：");        // the text ends in the label
  CLibraryRows::ParseDataHeader(text, &h);
  EXPECT_EQ(h.title, "OLD");
  EXPECT_EQ(h.id, "A");
  EXPECT_EQ(h.kind, KIND_LIB_JPEG);
  // 12x4 is refused as a whole: the old 5 stays, and the leading 12 is not taken as the size.
  EXPECT_EQ(h.size, 5);
  EXPECT_EQ(h.references, 6);

  CLibraryRows::DataHeader g;
  g.id = "KEEP";
  CLibraryRows::ParseDataHeader(Sjis("\n　　　ID：A"), &g);  // 11 bytes: not looked at
  EXPECT_EQ(g.id, "KEEP");
}

TEST(DataHeaderRule, AnOverlongNumberStopsAtItsLimit) {
  CLibraryRows::DataHeader h;
  CLibraryRows::ParseDataHeader(Sjis("\n　バイト：99999999999999999999999999\r\n　参照数：99999999999\r\n"), &h);
  // The two numbers stop at different limits. The size ends at 922337203685477580, a tenth of the
  // 64-bit maximum, while the reference count ends at the int maximum, 2147483647. Neither wraps
  // round to a negative value.
  EXPECT_EQ(h.size, LLONG_MAX / 10);
  EXPECT_EQ(h.references, INT_MAX);
}

TEST(DataHeaderRule, CutsTheTitleAndIdWithoutSplittingAPair) {
  CLibraryRows::DataHeader h;
  // After 62 letters the first kanji would fill bytes 63 and 64. The title must end at 62 rather
  // than keep half of that pair. The ID of 16 letters is cut to its first 12.
  const std::string longTitle(62, 'A');
  CLibraryRows::ParseDataHeader(Sjis(("\nデータ名：" + longTitle + "漢字\r\n　　　ID：ABCDEFGHIJKLMNOP\r\n").c_str()),
                                &h);
  EXPECT_EQ(h.title, longTitle);
  EXPECT_EQ(h.id, "ABCDEFGHIJKL");
}

// The days are counted on the calendar and the hour does not matter: 20 December at 15:00 gives
// the 17th. 2 March 2026 goes back over a 28-day February to the 27th, 1 March 2024 passes 29
// February to reach the 27th, and 2 January falls into the previous year. An unset time gives an
// empty string.
TEST(SinceDateRule, IsThreeDaysBeforeTheLastListing) {
  EXPECT_EQ(CLibraryRows::SinceDate(Day(2026, 12, 20, 15)), "261217");
  EXPECT_EQ(CLibraryRows::SinceDate(Day(2026, 3, 2)), "260227");
  EXPECT_EQ(CLibraryRows::SinceDate(Day(2024, 3, 1)), "240227");
  EXPECT_EQ(CLibraryRows::SinceDate(Day(2027, 1, 2)), "261230");
  EXPECT_EQ(CLibraryRows::SinceDate(FILETIME{}), "");
}

// With several flags set, the first match decides: binary and NAPLPS each win over JPEG, and no
// flag at all means text.
TEST(UploadTypeRule, FollowsTheContentFlagsInOrder) {
  EXPECT_STREQ(CLibraryRows::UploadType(0), "TXT");
  EXPECT_STREQ(CLibraryRows::UploadType(CONTENT_BINARY | CONTENT_JPEG), "BIN");
  EXPECT_STREQ(CLibraryRows::UploadType(CONTENT_NAPLPS | CONTENT_JPEG), "NAP");
  EXPECT_STREQ(CLibraryRows::UploadType(CONTENT_JPEG), "JPG");
}

}  // namespace
