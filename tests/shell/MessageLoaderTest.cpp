// The line store and the loader over fixture bodies: uuencoded blocks, MIME
// parts, Base 64 conversion, the slot rules and the caret over Shift-JIS.
#include <gtest/gtest.h>

#include <string>

#include "shell/core/MessageLoader.h"
#include "store/Item.h"

namespace {

// Encodes three bytes into four characters and pads a short last group, so one leftover byte gives
// two characters and "==". The whole result is a single line whatever its length, and its CRLF
// lets a caller put a "--B" delimiter straight after it.
std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[v >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
  }
  return out + "\r\n";
}

// "日本語" in ISO-2022-JP and in Shift-JIS.
const std::string kJis = "\x1b$BF|K\\8l\x1b(B";
const std::string kSjis = "\x93\xfa\x96\x7b\x8c\xea";

// One load's result. Text() copies the stored lines, so a test can compare the whole display at
// once.
struct Loaded {
  CLineStore lines;
  EnclosureList enclosures;
  std::vector<std::string> Text() const {
    std::vector<std::string> out;
    for (int i = 0; i < lines.GetLineCount(); ++i) out.emplace_back(lines.GetLine(i));
    return out;
  }
};

// The enclosures are emptied here, but the line store is passed on as it is. Tests that load twice
// into one Loaded therefore rely on the loader itself to drop the earlier lines.
void Load(Loaded& l, const std::string& body, DWORD flags, const std::string& boundary = "") {
  l.enclosures.clear();
  CMessageLoader::Load(body, flags, boundary, l.lines, l.enclosures);
}

using Lines = std::vector<std::string>;

// The body has six lines around the begin line under test. An accepted begin line takes four of
// them (begin, data, "`", end) out of the text and leaves "before" and "after"; a rejected one
// leaves all six as text and makes no enclosure.
TEST(MessageLoaderTest, UuencodeBeginLines) {
  struct Case {
    const char* why;
    std::string begin;
    bool block;
    std::string name;
  } cases[] = {
      {"octal mode starts a block", "begin 644 pic.jpg", true, "pic.jpg"},
      {"blanks around the mode", "begin   0755   a b.txt  ", true, "a b.txt"},
      {"a path keeps only its name", "begin 644 ../../etc/x.bin", true, "x.bin"},
      {"a name of control bytes alone is still a name", "begin 644 x:\x05", true, "_"},
      {"mode 8 is not octal", "begin 8 pic.jpg", false, ""},
      {"no name", "begin 644 ", false, ""},
      {"begin in another case", "Begin 644 pic.jpg", false, ""},
      {"no mode", "begin  pic.jpg", false, ""},
  };
  for (const Case& c : cases) {
    Loaded l;
    Load(l, "before\r\n" + c.begin + "\r\nM86)C\r\n`\r\nend\r\nafter\r\n", ITEM_HAS_UUENCODE);
    if (c.block) {
      EXPECT_EQ(l.Text(), (Lines{"before", "after"})) << c.why;
      ASSERT_EQ(l.enclosures.size(), 1u) << c.why;
      EXPECT_EQ(l.enclosures[0]->m_strName, c.name) << c.why;
      // The data stays encoded and runs through the "end" line. The begin line is not in it, as
      // only its name is kept.
      EXPECT_EQ(l.enclosures[0]->m_strData, "M86)C\r\n`\r\nend\r\n") << c.why;
      // The value tells the two encodings apart: 1 for a uuencoded block, 2 for the Base 64 parts
      // tested below.
      EXPECT_EQ(l.enclosures[0]->m_nEncoding, 1) << c.why;
    } else {
      EXPECT_EQ(l.lines.GetLineCount(), 6) << c.why;
      EXPECT_TRUE(l.enclosures.empty()) << c.why;
    }
  }
  // Without the flag the block is ordinary text.
  Loaded l;
  Load(l, "begin 644 pic.jpg\r\nend\r\n", 0);
  EXPECT_EQ(l.Text(), (Lines{"begin 644 pic.jpg", "end"}));
}

std::string TextPart(const std::string& jis) {
  return "--B\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         Base64(jis);
}
// The header text goes directly after "octet-stream;", so it must start with a blank and then its
// parameter.
std::string AttachmentPart(const std::string& header, const std::string& data) {
  return "--B\r\nContent-Type: application/octet-stream;" + header + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         Base64(data);
}
// Only the Subject line of this head is expected in the text. With a boundary that does occur, the
// Content-Type line and the empty line after it are not shown.
const std::string kHead = "Subject: x\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n";

TEST(MessageLoaderTest, MimePartsShowTextAndKeepAttachments) {
  // The 12 bytes of kJis encode to exactly 16 characters, so substr(0, 16) cuts only the CRLF,
  // which must not stand inside the quoted name. The ".txt" follows the encoded word and has to
  // survive its decoding.
  const std::string attachment = AttachmentPart(" name=\"=?ISO-2022-JP?B?" + Base64(kJis).substr(0, 16) + "?=.txt\"",
                                                std::string("\x01\x02\x03", 3));
  struct Case {
    const char* why;
    std::string body;
    size_t enclosures;
  } cases[] = {
      {"between two delimiters", kHead + TextPart(kJis + "\r\nline 2") + attachment + "--B\r\n", 1},
      {"last part before the close delimiter", kHead + TextPart(kJis + "\r\nline 2") + attachment + "--B--\r\n", 1},
      {"the text ends in the part", kHead + TextPart(kJis + "\r\nline 2") + attachment, 1},
      {"no attachment", kHead + TextPart(kJis + "\r\nline 2") + "--B--\r\n", 0},
  };
  for (const Case& c : cases) {
    Loaded l;
    Load(l, c.body, ITEM_HAS_MIME, "B");
    EXPECT_EQ(l.Text(), (Lines{"Subject: x", kSjis, "line 2"})) << c.why;
    ASSERT_EQ(l.enclosures.size(), c.enclosures) << c.why;
    if (c.enclosures) {
      EXPECT_EQ(l.enclosures[0]->m_strName, kSjis + ".txt") << c.why;
      // The attachment is held as its Base 64 text with the line end, here "AQID" and CRLF, not as
      // the three decoded bytes.
      EXPECT_EQ(l.enclosures[0]->m_strData, Base64(std::string("\x01\x02\x03", 3))) << c.why;
      EXPECT_EQ(l.enclosures[0]->m_nEncoding, 2) << c.why;
    }
  }
}

// A part becomes an enclosure only if it has a usable name, an empty line after its headers and a
// base64 encoding. Each of the last three rows breaks one of these and expects none.
TEST(MessageLoaderTest, AttachmentNamesAndBrokenParts) {
  struct Case {
    const char* why;
    std::string part;
    size_t enclosures;
    std::string name;
  } cases[] = {
      {"description names the part",
       "--B\r\nContent-Type: image/gif\r\nContent-Description: pic.gif\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\nR0lG\r\n",
       1, "pic.gif"},
      {"name= without its closing quote and no description",
       "--B\r\nContent-Type: image/gif; name=\"pic.gif\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lG\r\n", 0, ""},
      {"no empty line", "--B\r\nContent-Type: image/gif; name=\"p.gif\"\r\nContent-Transfer-Encoding: base64\r\n", 0,
       ""},
      {"not base64", "--B\r\nContent-Type: image/gif; name=\"p.gif\"\r\n\r\nGIF89a\r\n", 0, ""},
  };
  for (const Case& c : cases) {
    Loaded l;
    Load(l, kHead + c.part + "--B--\r\n", ITEM_HAS_MIME, "B");
    ASSERT_EQ(l.enclosures.size(), c.enclosures) << c.why;
    if (c.enclosures) {
      EXPECT_EQ(l.enclosures[0]->m_strName, c.name) << c.why;
    }
  }
  // A boundary that never comes: the headers and the text stay as they are.
  Loaded l;
  Load(l, "a\r\nb\r\n", ITEM_HAS_MIME, "B");
  EXPECT_EQ(l.Text(), (Lines{"a", "b"}));
  // Without the boundary MIME is off.
  Load(l, TextPart(kJis), ITEM_HAS_MIME, "");
  // The five lines are the delimiter, two headers, the empty line and the Base 64 line, all shown
  // undecoded although the MIME flag is set.
  EXPECT_EQ(l.lines.GetLineCount(), 5);
}

// Lines up to and including the first empty one are shown as they come. What follows is held and
// decoded as a whole, so one Base 64 line can give several text lines, with the JIS text turned
// into Shift-JIS.
TEST(MessageLoaderTest, Base64ConversionHoldsAfterAnEmptyLine) {
  const DWORD conversion = ITEM_CONVERSION_BASE64;
  Loaded l;
  Load(l, "Subject: a\r\n\r\n" + Base64(kJis + "\r\nsecond"), conversion);
  EXPECT_EQ(l.Text(), (Lines{"Subject: a", "", kSjis, "second"}));
  // "From:" after the empty line ends holding and throws the held text away.
  Load(l, "Subject: a\r\n\r\nheld\r\nfrom: me\r\nshown\r\n", conversion);
  EXPECT_EQ(l.Text(), (Lines{"Subject: a", "", "from: me", "shown"}));
  // Junk that decodes to nothing adds nothing.
  Load(l, "S\r\n\r\n!!!junk\r\n", conversion);
  EXPECT_EQ(l.Text(), (Lines{"S", ""}));
  // Conversion value 1 is no conversion.
  Load(l, "S\r\n\r\nx\r\n", ITEM_CONVERSION_NONE);
  EXPECT_EQ(l.Text(), (Lines{"S", "", "x"}));
}

TEST(MessageLoaderTest, SlotsAndLimits) {
  Loaded l;
  std::string body;
  for (int i = 0; i < 4000; ++i) body += "line " + std::to_string(i) + "\r\n";
  Load(l, body, 0);
  // Of 4,000 lines the store keeps the first 3,099, numbers 0 to 3098. Asking for the line after
  // the last gives an empty string.
  EXPECT_EQ(l.lines.GetLineCount(), 3099);
  EXPECT_EQ(l.lines.GetLine(3098), "line 3098");
  EXPECT_EQ(l.lines.GetLine(3099), "");

  // Exactly 80 columns fills the slot without terminator; 81 wraps.
  const std::string full(80, 'x');
  // The first line shows that 80 bytes followed by CRLF make no extra empty line. In the second,
  // the 81st byte "y" gets a line of its own, and the final "z" counts although no line end
  // follows it.
  Load(l, full + "\r\n" + full + "y\r\n\r\nz", 0);
  EXPECT_EQ(l.Text(), (Lines{full, full, "y", "", "z"}));
  EXPECT_EQ(l.lines.GetLine(0).size(), 80u);

  // A pair at the slot edge goes whole to the next line.
  const std::string edge = std::string(79, 'a') + "\x82\xa0" + "b";
  Load(l, edge, 0);
  EXPECT_EQ(l.Text(), (Lines{std::string(79, 'a'),
                             "\x82\xa0"
                             "b"}));

  // Field marks take no column: the bytes beyond a slot go on in the next.
  std::string field = "\x01" + std::string(79, 'f') + "\x02" + "\x01" + "g" + "\x02";
  Load(l, field, 0);
  std::string joined;
  for (const std::string& s : l.Text()) {
    EXPECT_LE(s.size(), 80u);
    joined += s;
  }
  EXPECT_EQ(joined, field);

  // 3,000 bare CRs and a NUL: empty lines, and the NUL ends the text.
  Load(l, std::string(3000, '\r') + "tail" + std::string(1, '\0') + "hidden", 0);
  EXPECT_EQ(l.lines.GetLineCount(), 3001);
  EXPECT_EQ(l.lines.GetLine(3000), "tail");
  // Loading again starts from nothing.
  Load(l, "", 0);
  EXPECT_EQ(l.lines.GetLineCount(), 0);
}

// Without a list the mode is 0. With one, kind -17 depends on the line count (5 lines give 1, none
// gives 0), while kind -19 gives 2 even with lines and kinds -21 and -2 give 0 in spite of theirs.
TEST(MessageLoaderTest, DisplayModes) {
  struct Case {
    bool list;
    int kind;
    int lines;
    int mode;
  } cases[] = {
      {false, -17, 5, 0}, {true, -17, 5, 1}, {true, -17, 0, 0}, {true, -23, 0, 2}, {true, -19, 3, 2},
      {true, -16, 0, 2},  {true, -14, 0, 2}, {true, -6, 0, 2},  {true, -21, 4, 0}, {true, -2, 4, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageDisplayMode(c.list, c.kind, c.lines), c.mode) << c.kind << " " << c.lines;
}

TEST(MessageLoaderTest, CaretOverShiftJisPairs) {
  Loaded l;
  // Line 0: "ab" + pair + "c"; line 1: a pair first; line 2: empty.
  Load(l,
       "ab\x82\xa0"
       "c\r\n\x82\xa0xy\r\n\r\n",
       0);
  struct Case {
    const char* why;
    // The page size is the number of lines a page command moves. Ten is more than the three lines
    // here, so both page cases must stop at the first or last line.
    int column, line, page;
    UINT command;
    int outColumn, outLine;
  } cases[] = {
      {"right onto a trail byte lands after the pair", 2, 0, 0, 32774, 4, 0},
      {"the other right command too", 2, 0, 0, 32802, 4, 0},
      {"left onto a trail byte lands before the pair", 4, 0, 0, 32775, 2, 0},
      {"down onto a trail byte steps back", 1, 0, 0, 32772, 0, 1},
      {"down past the end holds the last line", 0, 2, 0, 32805, 0, 2},
      {"up from the first line stays", 4, 0, 0, 32773, 4, 0},
      {"page down is held and the column cut", 5, 0, 10, 32776, 0, 2},
      {"page up", 1, 2, 10, 32806, 1, 0},
      {"end of line", 0, 1, 0, 32779, 4, 1},
      {"start of line", 3, 1, 0, 32808, 0, 1},
      {"top", 3, 2, 0, 32798, 0, 0},
      {"last line", 3, 0, 0, 32811, 0, 2},
      {"left of column 0 stays", 0, 1, 0, 32803, 0, 1},
  };
  for (const Case& c : cases) {
    // No expected result is -9, so an output that MoveCaret leaves unset fails the check.
    int column = -9, line = -9;
    l.lines.MoveCaret(&column, &line, c.column, c.line, c.page, c.command);
    EXPECT_EQ(column, c.outColumn) << c.why;
    EXPECT_EQ(line, c.outLine) << c.why;
  }
  int column = -9, line = -9;
  // Column 3 is the trail byte, so the position steps back to 2. The next call cuts column 99 to
  // the line's length 5 and raises line -4 to 0.
  l.lines.ClampPosition(&column, &line, 3, 0);
  EXPECT_EQ(std::pair(column, line), std::pair(2, 0));
  l.lines.ClampPosition(&column, &line, 99, -4);
  EXPECT_EQ(std::pair(column, line), std::pair(5, 0));
  Load(l, "", 0);
  l.lines.MoveCaret(&column, &line, 4, 4, 1, 32772);
  EXPECT_EQ(std::pair(column, line), std::pair(0, 0));
  l.lines.ClampPosition(&column, &line, 4, 4);
  EXPECT_EQ(std::pair(column, line), std::pair(0, 0));
}

}  // namespace
