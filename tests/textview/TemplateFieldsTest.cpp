// Field tags of template lines: every field, dates and times with and
// without a format, and the tag syntax at its edges.
#include <gtest/gtest.h>

#include <string>

#include "platform/FileTime.h"
#include "platform/StringTable.h"
#include "support/TempDir.h"
#include "textview/core/TemplateFields.h"

namespace {

using qvtest::Sjis;
using namespace std::string_literals;

// Builds 0x01, the field's name, an optional blank with the format, and 0x02. The name is read
// from the string table by field number, so the tests keep working when a field is renamed there.
std::string Tag(int field, const std::string& format = {}) {
  std::string t = "\x01" + qv::LoadString(IDS_FIELD_NAME_FIRST + static_cast<UINT>(field));
  if (!format.empty()) t += " " + format;
  return t + "\x02";
}

// The structure starts zeroed, so the members not set here, weekday and milliseconds, are 0.
FILETIME At(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  FILETIME ft{};
  qv::SystemTimeToFileTime(st, &ft);
  return ft;
}

// The values differ from each other, so a field that expands to its neighbour's value fails the
// test. Single-digit parts show the padding: month 3 prints as 03, while hour 5 prints without a
// zero. The file size of 5,000,000,000 does not fit in 32 bits, so a narrowed size would show.
CTemplateFields Sample() {
  CTemplateFields f;
  f.m_strTheirName = Sjis("山田");
  f.m_strTheirID = "ABC01234";
  f.m_strTheirTitle = "Re: hello";
  f.m_timeCreated = At(1997, 3, 4, 5, 6, 7);
  f.m_timeTheirs = At(1996, 12, 31, 23, 59, 58);
  f.m_nTheirNumber = 1234;
  f.m_strMyName = Sjis("太郎");
  f.m_strMyID = "XYZ98765";
  f.m_strTitle = "my title";
  f.m_strFilePath = "/home/u/readme.txt";
  f.m_strFileName = "readme.txt";
  f.m_strFileNameUpper = "README.TXT";
  f.m_strFileName83 = "README  .TXT";
  f.m_strSearchKey = "KEY";
  f.m_nFileSize = 5000000000LL;
  return f;
}

// ExpandTemplateFields appends to its output, so a fresh string is used for each call and the
// result holds this line's expansion alone.
std::string Expand(const std::string& line, const CTemplateFields* f) {
  std::string out;
  ExpandTemplateFields(out, line, f);
  return out;
}

TEST(TemplateFields, EveryFieldExpandsToItsValue) {
  const CTemplateFields f = Sample();
  // Indexed by field number, so the order here must follow the field constants. The two null
  // entries are the name fields, whose CP932 text is made at run time; the loop must branch on
  // them before it builds a string from expected[i], because a null pointer there is undefined
  // behaviour.
  const char* expected[TEMPLATE_FIELD_COUNT] = {
      "1997/03/04", "5:06:07",    nullptr,        "ABC01234", "Re: hello",  "1996/12/31",
      "23:59:58",   "1234",       nullptr,        "XYZ98765", "my title",   "/home/u/readme.txt",
      "readme.txt", "README.TXT", "README  .TXT", "KEY",      "5000000000", "1.03"};
  for (int i = 0; i < TEMPLATE_FIELD_COUNT; ++i) {
    SCOPED_TRACE(i);
    // The angle brackets show that the text on both sides of a tag survives and that the value
    // brings no extra blanks.
    const std::string value = Expand("<" + Tag(i) + ">", &f);
    if (i == FIELD_THEIR_NAME) {
      EXPECT_EQ(value, "<" + Sjis("山田") + ">");
    } else if (i == FIELD_MY_NAME) {
      EXPECT_EQ(value, "<" + Sjis("太郎") + ">");
    } else {
      EXPECT_EQ(value, std::string("<") + expected[i] + ">");
    }
  }
  // A default-constructed set of fields tells the two kinds of empty value apart: numbers still
  // print a digit, whereas a time that was not set prints nothing, not even a default date.
  CTemplateFields zero;
  EXPECT_EQ(Expand(Tag(FIELD_THEIR_NUMBER) + Tag(FIELD_FILE_SIZE), &zero), "00") << "numbers print 0";
  EXPECT_EQ(Expand(Tag(FIELD_CREATION_DATE) + "|", &zero), "|") << "an unset time is empty";
}

TEST(TemplateFields, DatesAndTimesTakeTheTagsFormat) {
  const CTemplateFields f = Sample();
  struct Row {
    std::string line;
    std::string expected;
    const char* fault;
  };
  const Row rows[] = {
      {Tag(FIELD_CREATION_DATE, "yyyy'-'MM'-'dd"), "1997-03-04", "a date format after the blank is the picture"},
      {Tag(FIELD_THEIR_TIME, "HH'h'mm"), "23h59", "a time format after the blank is the picture"},
      {Tag(FIELD_CREATION_DATE, Sjis("標準の長い形式")), Sjis("1997年3月4日"), "the standard long date"},
      {Tag(FIELD_THEIR_DATE, Sjis("標準の短い形式")), "1996/12/31", "the standard short date"},
      {Tag(FIELD_CREATION_TIME, Sjis("標準")), "5:06:07", "the standard time"},
      {Tag(FIELD_THEIR_DATE, "'open"), "", "a picture the helper refuses gives nothing"},
  };
  for (const Row& r : rows) EXPECT_EQ(Expand(r.line, &f), r.expected) << r.fault;
  // The result may be short or empty, depending on how the date helper takes 5,000 letters. The
  // test fixes only the upper limit.
  const std::string longFormat = Expand(Tag(FIELD_THEIR_DATE, std::string(5000, 'd')), &f);
  EXPECT_LE(longFormat.size(), kMaxExpandedLine) << "a format longer than a line cannot make a longer line";
}

TEST(TemplateFields, TagSyntaxAtItsEdges) {
  const CTemplateFields f = Sample();
  // The bare name, without its marker bytes, lets the rows below build tags that Tag() cannot
  // make: unclosed ones, ones with stray blanks and ones with a second 0x01.
  const std::string name = qv::LoadString(IDS_FIELD_NAME_FIRST + FIELD_THEIR_ID);
  struct Row {
    std::string line;
    std::string expected;
    const char* fault;
  };
  const Row rows[] = {
      {Tag(FIELD_THEIR_NAME) + Sjis("さん、"), Sjis("山田さん、"), "the value comes before the text after the tag"},
      {"a\x01unknown\x02z", "az", "an unknown name vanishes with its tag"},
      {"a\x01\x02z", "az", "an empty name vanishes"},
      {"a\x01" + name + " \x02z", "aABC01234z", "a blank with no format after it"},
      {"a\x01" + name + "  \x02z", "aABC01234z", "the format of a non-date field is ignored"},
      {"a\x01" + name + "\x01\x02z", "az", "a 0x01 inside a tag is part of its name"},
      {"a\x02z", "a\x02z", "a 0x02 outside a tag is kept"},
      {"a" + Tag(FIELD_THEIR_ID) + "\x01" + name, "aABC01234", "a tag open at the end is dropped"},
      {"\x01" + name + "\x02\x02", "ABC01234\x02", "only the first 0x02 closes"},
      {std::string(), std::string(), "an empty line"},
  };
  for (const Row& r : rows) EXPECT_EQ(Expand(r.line, &f), r.expected) << r.fault;
  // A null pointer is a valid argument: the tags are removed and the plain text around them stays.
  EXPECT_EQ(Expand("a" + Tag(FIELD_THEIR_ID) + "b", nullptr), "ab") << "without fields every tag vanishes";
  // The output starts with text in it, which shows that the expansion neither clears nor
  // overwrites what the caller already has.
  std::string out = "kept";
  ExpandTemplateFields(out, "+", &f);
  EXPECT_EQ(out, "kept+") << "the expansion is appended";
}

// Values come from other people's messages, so their bytes must not act as tag markers or row ends
// once they are inside an expanded line. The cases go from plain control bytes to double-byte
// characters that have been cut in half.
TEST(TemplateFields, OutsideValuesCannotBecomeMarkupOrLineBreaks) {
  CTemplateFields f;
  // The literal is split after some escapes because a hex escape takes in all the hex digits that
  // follow: "\x01b" would be a single byte. The s suffix gives the string its full length, so the
  // two zero bytes are part of the value instead of ending it.
  f.m_strTheirTitle =
      "a\x01"
      "b\x02"
      "c\r\nd\te\x7f"
      "f\x00g\x00"s;
  f.m_strTheirName = "x\x81";  // a lead byte that lost its trail
  f.m_strTheirID = Sjis("表") + "\x81\x0a";
  EXPECT_EQ(Expand(Tag(FIELD_THEIR_TITLE), &f), "abcdefg") << "control bytes of a value are dropped";
  // In CP932 the bytes 0x81 and 'A' form a valid pair, so a lead byte left at the end of the value
  // would merge with the template's own text and change both.
  EXPECT_EQ(Expand(Tag(FIELD_THEIR_NAME) + "A", &f), "xA") << "a lone lead byte must not swallow the next byte";
  EXPECT_EQ(Expand(Tag(FIELD_THEIR_ID), &f), Sjis("表")) << "a lead byte goes with the control byte after it";
}

TEST(TemplateFields, AnExpandedLineIsCutOnACharacterBoundary) {
  CTemplateFields f;
  std::string pairs;
  // 2,100 pairs are 4,200 bytes, more than the limit even without the leading "a", so both
  // expansions below are cut.
  for (int i = 0; i < 2100; ++i) pairs += Sjis("あ");
  f.m_strTheirTitle = "a" + pairs;  // a pair crosses byte 3,999
  const std::string out = Expand(Tag(FIELD_THEIR_TITLE), &f);
  EXPECT_EQ(out.size(), 3999u) << "1 + 1,999 pairs";
  // Without the odd byte in front, 1,999 pairs take 3,998 bytes. The next pair would need byte
  // 4,000, so one byte of room stays unused.
  f.m_strTheirTitle = pairs;
  EXPECT_EQ(Expand(Tag(FIELD_THEIR_TITLE), &f).size(), 3998u) << "the pair across byte 3,999 goes whole";
  // The half-width katakana is a single byte, so the 'a' after it is a real letter and is raised.
  // After the lead byte 0x83 the same 'a' is the second half of a character, and raising it would
  // turn that character into another one.
  EXPECT_EQ(ToUpperDbcs(Sjis("ｱa") +
                        "\x83"
                        "a" +
                        "z"),
            Sjis("ｱA") +
                "\x83"
                "a" +
                "Z")
      << "a trail byte that looks like a letter stays";
}

}  // namespace
