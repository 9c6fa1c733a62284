// The mail area's fixed columns: list lines, header lines, "From:" lines and
// the MIME boundary, including lines that the columns cut inside a pair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patrol/areas/MailLines.h"
#include "store/Item.h"
#include "support/TempDir.h"

namespace {

using qvtest::Sjis;
using namespace mailtext;

// Fields placed at byte columns, padded with blanks.
class Columns {
 public:
  // Pads up to the column and then appends. Text that already reaches past the column is not
  // overwritten, so fields have to be given from left to right. Columns count bytes: a Shift-JIS
  // pair takes two.
  Columns& At(size_t column, const std::string& text) {
    if (line_.size() < column) line_.append(column - line_.size(), ' ');
    line_ += text;
    return *this;
  }
  std::string Pad(size_t length) {
    if (line_.size() < length) line_.append(length - line_.size(), ' ');
    return line_;
  }

 private:
  std::string line_;
};

// One line of the host's list: 16 bytes for the sender from 6, 40 for the subject from 31 and 8
// for the key from 71, which ends the line at 79 bytes.
std::string MakeListLine(const std::string& sender, const std::string& type, const std::string& subject,
                         const std::string& key) {
  return Columns().At(0, "   1").At(6, sender).At(22, "04/30").At(29, type).At(31, subject).At(71, key).Pad(79);
}

TEST(MailListLine, ColumnsGiveTheEntryFields) {
  struct Case {
    std::string line;
    bool ok;
    std::string sender, subject, key;
    bool internet;
    DWORD flags;
  };
  const std::string yamada = Sjis("山田太郎");
  const std::string subject = Sjis("件名です");
  // A subject whose last pair lost its trail byte at column 70.
  const std::string cutSubject = std::string(39, 'x') + Sjis("件").substr(0, 1);
  // The gateway's name in the sender column sets the internet flag and leaves the sender empty.
  // The refused lines are one byte short, have a key with small letters or a hyphen, or are empty.
  const Case cases[] = {
      {MakeListLine(yamada, " ", subject + Sjis("　　"), "AB12CD34"), true, yamada, subject, "AB12CD34", false, 0},
      {MakeListLine("INET GATE", "B", "bin", "ZZZZ9999"), true, "", "bin", "ZZZZ9999", true, CONTENT_BINARY},
      {MakeListLine("nap", "N", "pic", "00000000"), true, "nap", "pic", "00000000", false, CONTENT_NAPLPS},
      {Columns().At(0, "   1").At(6, "s").At(22, "04/30").At(31, cutSubject).At(71, "KEYKEY01").Pad(79), true, "s",
       std::string(39, 'x'), "KEYKEY01", false, 0},
      {MakeListLine("s", " ", "t", "AB12CD3").substr(0, 78), false, "", "", "", false, 0},
      {MakeListLine("s", " ", "t", "ab12CD34"), false, "", "", "", false, 0},
      {MakeListLine("s", " ", "t", "AB12CD3-"), false, "", "", "", false, 0},
      {std::string(), false, "", "", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ListLine l;
    ASSERT_EQ(ParseListLine(c.line, &l), c.ok);
    // A refused line promises nothing about the fields.
    if (!c.ok) continue;
    EXPECT_EQ(l.sender, c.sender);
    EXPECT_EQ(l.subject, c.subject);
    EXPECT_EQ(l.key, c.key);
    EXPECT_EQ(l.internet, c.internet);
    EXPECT_EQ(l.contentFlags, c.flags);
    EXPECT_EQ(l.date, "04/30");
  }
}

TEST(MailListLine, FieldsNeverSplitAPairOrReadPastTheLine) {
  const std::string pair = Sjis("件");
  // A pair across the field's start and one across its end: both halves go.
  const std::string line = "a" + pair + "bc" + pair;
  // By bytes: "a" at 0, the pair at 1 and 2, "b" at 3, "c" at 4, the second pair at 5 and 6. Three
  // bytes from 2 start on a trail byte, which is dropped, and "bc" is left.
  EXPECT_EQ(Field(line, 2, 3), "bc");
  EXPECT_EQ(Field(line, 1, 2), pair);
  // A length past the end is cut to the line, and a start past the end gives an empty field.
  EXPECT_EQ(Field(line, 0, 100), line);
  EXPECT_EQ(Field(line, 50, 4), "");
  // With true both ends are trimmed, with false just the tail. Full-width blanks count as blanks.
  EXPECT_EQ(TrimBlanks(Sjis("　 件 　"), true), pair);
  EXPECT_EQ(TrimBlanks(Sjis(" 件 　"), false), " " + pair);
}

TEST(MailHeaderLine, ColumnsAndTheForwardedRule) {
  const std::string header =
      Columns().At(0, "  1").At(4, Sjis("山田太郎")).At(22, "ABC12345").At(40, "98/04/30 12:34").Pad(54) +
      Sjis("    題名：件名");
  Header h = SplitHeader(header);
  EXPECT_EQ(h.name, Sjis("山田太郎"));
  EXPECT_EQ(h.id, "ABC12345");
  EXPECT_EQ(h.dateTime, "98/04/30 12:34");
  EXPECT_FALSE(h.internet);

  // The gateway is recognised despite the blanks before it, and its name is not taken as a
  // person's.
  h = SplitHeader(Columns().At(4, "  INET GATE").At(22, "GATE0001").Pad(30));
  EXPECT_TRUE(h.internet);
  EXPECT_EQ(h.name, "");
  EXPECT_EQ(h.id, "GATE0001");
  EXPECT_EQ(h.dateTime, "");  // a short line leaves its missing columns empty

  // The word takes four bytes, so 14 blanks make 18; one blank less is not enough, and blanks
  // without the word do not count.
  EXPECT_TRUE(IsForwardedLine(Sjis("回送") + std::string(14, ' ')));
  EXPECT_FALSE(IsForwardedLine(Sjis("回送") + std::string(13, ' ')));
  EXPECT_FALSE(IsForwardedLine(std::string(20, ' ')));
}

TEST(MailFromLine, ThreeFormsAndBrokenOnes) {
  struct Case {
    const char* line;
    const char* name;
    const char* address;
  } const cases[] = {
      {"From: Taro Yamada <taro@example.jp>", "Taro Yamada", "taro@example.jp"},
      {"From: taro@example.jp (Taro Yamada)", "Taro Yamada", "taro@example.jp"},
      {"From: taro@example.jp", "taro@example.jp", "taro@example.jp"},
      {"From: Taro <taro@example.jp", "Taro <taro@example.jp", "Taro <taro@example.jp"},
      {"From: taro (Taro", "taro (Taro", "taro (Taro"},
      {"From: Taro <> (x)", "x", "Taro <>"},
      {"From: <>", "<>", "<>"},
      {"From:", "", ""},
  };
  // A bracket that is not closed leaves the whole text as both name and address. Empty brackets
  // hold no address, so "Taro <> (x)" is read by its parentheses.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const FromLine f = SplitFromLine(c.line);
    EXPECT_EQ(f.name, c.name);
    EXPECT_EQ(f.address, c.address);
  }
  // The name is cut to 39 bytes, however long the line.
  EXPECT_EQ(SplitFromLine("From: " + std::string(60, 'n') + " <a@b>").name.size(), 39u);
}

TEST(MailMime, BoundaryNeedsItsOpeningAndAContentType) {
  using L = std::vector<std::string>;
  // The opening line at index 3 is followed by its content type, written in small letters, and
  // closed at index 7. The two variants below each spoil one of these lines.
  const L mime = {"header", "", "MIME-Version: 1.0", "--XYZ", "content-type: text/plain", "", "body", "--XYZ--"};
  EXPECT_EQ(FindMimeBoundary(mime), "--XYZ");
  L noType = mime;
  noType[4] = "X-Other: 1";
  EXPECT_EQ(FindMimeBoundary(noType), "");
  L noOpening = mime;
  noOpening[3] = "--ABC";
  EXPECT_EQ(FindMimeBoundary(noOpening), "");
  // The closing line is looked for from index 4 on only.
  EXPECT_EQ(FindMimeBoundary(L{"h", "--A", "--A", "--A--"}), "");
  EXPECT_EQ(FindMimeBoundary(L{}), "");
}

TEST(MailUuencode, ABeginLineAndItsEnd) {
  UuWatch w;
  for (const char* l : {"text", "begin 644 a.bin", "M86)C", "end"}) w.Feed(l);
  EXPECT_TRUE(w.Complete());
  UuWatch open;
  // The blank after "end" is enough to keep the block open.
  for (const char* l : {"begin 644 a.bin", "M86)C", "end "}) open.Feed(l);
  EXPECT_FALSE(open.Complete());
  UuWatch shortLine;  // "begin 6 a" is under 10 bytes: never tested as a begin line
  for (const char* l : {"begin 6 a", "end"}) shortLine.Feed(l);
  EXPECT_FALSE(shortLine.Complete());
}

}  // namespace
