// The uuencode and xxencode line decoder, the encoder, Base 64, ISO-2022-JP
// and MIME file names, as one table of texts per codec, and saving a block.
#include <gtest/gtest.h>

#include <string>

#include "store/Attachments.h"
#include "store/MimeNames.h"
#include "store/TextCodecs.h"
#include "store/UuCodec.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

using qvtest::Sjis;

namespace {

// A character's position is its 6-bit value, so '+' stands for 0 and a line of 45 bytes opens with
// 'h', where uuencode has 'M'.
constexpr char kXxAlphabet[] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Each byte depends on its index and the seed alone, so a failing case can be repeated, and a
// shorter result is a prefix of a longer one with the same seed.
std::string Bytes(size_t n, unsigned seed = 7) {
  std::string b(n, '\0');
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 3)) & 0xFF);
  return b;
}

// One data line in either alphabet, written independently of the encoder.
std::string Line(const std::string& bytes, bool xx = false) {
  // The mask keeps the low six bits, so callers may pass values with higher bits still set. In
  // uuencode a zero is written as '`' instead of a blank, which leaves no trailing blanks to lose.
  auto ch = [&](unsigned v) { return xx ? kXxAlphabet[v & 63] : static_cast<char>((v & 63) ? (v & 63) + 0x20 : '`'); };
  // The count takes one character, so a line can hold at most 63 bytes; 45 gives 'M' and 63 gives
  // '_'.
  std::string line(1, ch(static_cast<unsigned>(bytes.size())));
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // A short last group is padded with zeros and still written as four characters: 10 bytes make
    // 4 groups, a line of 17 characters with the count.
    unsigned g[3] = {0, 0, 0};
    for (size_t k = 0; k < 3 && i + k < bytes.size(); ++k) g[k] = static_cast<unsigned char>(bytes[i + k]);
    line += ch(g[0] >> 2);
    line += ch(g[0] << 4 | g[1] >> 4);
    line += ch(g[1] << 2 | g[2] >> 6);
    line += ch(g[2]);
  }
  return line;
}

// The uuencode checksum character of a line's bytes.
char ByteSum(const std::string& bytes) {
  // This sums the decoded bytes, not the characters of the line, modulo 64.
  unsigned sum = 0;
  for (unsigned char c : bytes) sum += c;
  sum &= 63;
  return static_cast<char>(sum ? sum + 0x20 : '`');
}

// A trailer character of the alphabet that matches neither sum of the line.
std::string WrongChecksum(const std::string& line, const std::string& bytes, bool xx = false) {
  // Two sums are ruled out, one over the encoded characters after the count and one over the
  // decoded bytes, because a trailer equal to either could pass as a valid checksum.
  unsigned raw = 0, sum = 0;
  for (unsigned char c : line.substr(1)) raw += c;
  for (unsigned char c : bytes) sum += c;
  // At most two values are excluded, so the search ends at 3 or below and the return after the
  // loop is not reached. Starting at 1 keeps the zero character out.
  for (unsigned v = 1; v < 64; ++v)
    if (v != (raw & 63) && v != (sum & 63)) return std::string(1, xx ? kXxAlphabet[v] : static_cast<char>(v + 0x20));
  return "";
}

// A uuencoded line as an old encoder wrote it (blanks for 0) after a mail
// gateway stripped its trailing blanks.
std::string Stripped(const std::string& bytes) {
  // Zeros at the end of the data disappear here, so the line becomes shorter than its count calls
  // for. "abce" loses two characters, "abcde" one and "abcd" three.
  std::string line = Line(bytes);
  for (char& c : line)
    if (c == '`') c = ' ';
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Every line gets CR LF, the last one too, which is the form in which the decoder tests pass a
// stored block.
std::string Block(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

}  // namespace

// The written block separates its lines with a bare CR, and a zero-count line stands before "end"
// even for an empty file. The sizes 45 and 46 lie on either side of the point where a second data
// line begins.
TEST(Codec, UuencodeFileWritesBeginLinesAndEnd) {
  qvtest::TempDir dir;
  struct Case {
    const char* name;
    size_t size;
    std::string expected;
  } cases[] = {
      {"empty.bin", 0, "begin 600 empty.bin\r`\rend\r"},
      {"45.bin", 45, "begin 600 45.bin\r" + Line(Bytes(45)) + "\r`\rend\r"},
      {"46.bin", 46,
       "begin 600 46.bin\r" + Line(Bytes(46).substr(0, 45)) + "\r" + Line(Bytes(46).substr(45)) + "\r`\rend\r"},
  };
  for (const auto& c : cases) {
    qvtest::WriteFileBytes(dir.file(c.name), Bytes(c.size));
    EXPECT_EQ(UuencodeFile(dir.file(c.name)), c.expected) << c.name;
  }
  // A line break in a local name never becomes a line of its own.
  qvtest::WriteFileBytes(dir.file("a\rb\nc.txt"), "x");
  // CR and LF each become '_', so the 20 characters compared are the 10 of "begin 600 ", the 9 of
  // the name and the closing CR.
  EXPECT_EQ(UuencodeFile(dir.file("a\rb\nc.txt")).substr(0, 20), "begin 600 a_b_c.txt\r");
  // A Japanese local name is sent in CP932.
  qvtest::WriteFileBytes(dir.file("日本.txt"), "x");
  // The two kanji take 4 bytes in CP932, hence 10 + 4 + 4 + 1 = 19 bytes up to and including the
  // CR.
  EXPECT_EQ(UuencodeFile(dir.file("日本.txt")).substr(0, 19), "begin 600 " + Sjis("日本") + ".txt\r");
  // A name without a CP932 form is sent cleaned.
  qvtest::WriteFileBytes(dir.file("a\xF0\x9F\x98\x80"
                                  "b.txt"),
                         "x");
  // The literal is split before "b.txt" because the b would otherwise be read as another hex digit
  // of \x80. The whole emoji turns into one blank.
  EXPECT_EQ(UuencodeFile(dir.file("a\xF0\x9F\x98\x80"
                                  "b.txt"))
                .substr(0, 17),
            "begin 600 a b.txt");
  // An unreadable file gives an empty string, which callers can tell from an empty file, since
  // that still gives a complete block.
  EXPECT_EQ(UuencodeFile(dir.file("missing")), "");
}

// The first data line settles the alphabet and the kind of trailer (none, a letter or a checksum),
// and later lines must agree with it. The stripped rows mark the limit: "abce" loses two
// characters of its last group and decodes, while "abcd" loses three and is refused.
TEST(Codec, UuBlocksDecodeOrFailAsAWhole) {
  // Different seeds give the lines different contents, so lines that were swapped or repeated
  // would show up in the result.
  const std::string b45 = Bytes(45), b10 = Bytes(10, 3), b63 = Bytes(63, 5);
  const std::string sum45 = std::string(1, ByteSum(b45)), sum10 = std::string(1, ByteSum(b10));
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    // Compared when ok is true; for a refused block the expected output is empty whatever stands
    // here.
    std::string bytes;
  } cases[] = {
      {"a file of 45 bytes", Block({Line(b45), "`", "end"}), true, b45},
      {"an empty file", Block({"`", "end"}), true, ""},
      {"an empty xx file", Block({"+", "end"}), true, ""},
      {"two lines, the last one short", Block({Line(b45), Line(b10), "`", "end"}), true, b45 + b10},
      {"checksum characters matching the byte sum", Block({Line(b45) + sum45, Line(b10) + sum10, "`", "end"}), true,
       b45 + b10},
      {"lower-case letter trailers", Block({Line(b45) + "m", Line(b10) + "n", "end"}), true, b45 + b10},
      {"a checksum that matches neither sum", Block({Line(b45) + WrongChecksum(Line(b45), b45), "end"}), false, ""},
      {"a trailer on the second line only", Block({Line(b45), Line(b10) + sum10, "end"}), false, ""},
      {"no trailer on the second line", Block({Line(b45) + sum45, Line(b10), "end"}), false, ""},
      {"letter then checksum", Block({Line(b45) + "m", Line(b10) + sum10, "end"}), false, ""},
      {"xxencode is detected on the first line", Block({Line(b45, true), Line(b10, true), "+", "end"}), true,
       b45 + b10},
      {"a lower-case trailer in xx is a checksum first",
       Block({Line(b45, true) + WrongChecksum(Line(b45, true), b45, true), "end"}), false, ""},
      {"a count of 63 in 21 groups", Block({Line(b63), "end"}), true, b63},
      {"a count outside the alphabet", Block({"~" + Line(b10).substr(1), "end"}), false, ""},
      {"one character too many", Block({Line(b10) + "!!", "end"}), false, ""},
      {"a NUL inside the line", Block({Line(b10).substr(0, 5) + std::string(1, '\0') + Line(b10).substr(6), "end"}),
       false, ""},
      {"no end line", Block({Line(b45), "`"}), false, ""},
      {"end before any data line", Block({"end"}), true, ""},
      {"text after end is ignored", Block({Line(b10), "end", "garbage ~~~"}), true, b10},
      {"an empty line inside the block", Block({Line(b45), "", Line(b10), "end"}), false, ""},
      {"stripped trailing blanks are zero values",
       Block({Stripped(b45.substr(0, 42) + "e"), Stripped("abce"), Stripped("abcde"), "end"}), true,
       b45.substr(0, 42) + "e" + "abce" + "abcde"},
      {"more than the blanks of the last group stripped", Block({Stripped("abcd"), "end"}), false, ""},
  };
  for (const auto& c : cases) {
    // The old content must be gone in both outcomes: replaced on success, and cleared on failure
    // even if earlier lines had already decoded.
    std::string out = "stale";
    EXPECT_EQ(DecodeAttachment(c.text, ENCLOSURE_UUENCODE, &out), c.ok) << c.name;
    EXPECT_EQ(out, c.ok ? c.bytes : "") << c.name;
  }
}

TEST(Codec, LineDecoderWritesOnlyTheCountedBytes) {
  // The alphabet is kept between calls outside this test, so a line decoded earlier would
  // otherwise decide how the first one here is read.
  ResetLineDecoder();
  std::string out = "ab";
  // Two bytes in one group: the group's third byte is computed but not kept.
  EXPECT_EQ(DecodeUuLine(Line("\x01\x02"), &out), 2);
  EXPECT_EQ(out, "ab\x01\x02");
  EXPECT_EQ(DecodeUuLine("~bad", &out), -1);
  EXPECT_EQ(out, "ab\x01\x02");  // a refused line adds nothing
  // Once fixed, the alphabet holds: an xx line is now refused.
  EXPECT_EQ(DecodeUuLine(Line(Bytes(45), true), &out), -1);
  // Only line-end residue may follow the groups; a CR inside the groups is no character.
  const std::string ten = Line(Bytes(10));
  EXPECT_EQ(DecodeUuLine(ten + "\r\n", &out), 10);
  EXPECT_EQ(DecodeUuLine(ten + "\r" + "!", &out), -1);
  // One character is replaced, so the length stays right and the refusal can come from the CR
  // alone.
  EXPECT_EQ(DecodeUuLine(ten.substr(0, 7) + "\r" + ten.substr(8), &out), -1);
}

TEST(Codec, JisBase64AndNames) {
  struct Jis {
    const char* name;
    std::string in, out;
  } jis[] = {
      {"two kanji and ESC ( B", "\x1b$B\x34\x41\x3b\x7a\x1b(Babc", Sjis("漢字") + "abc"},
      {"two kanji and ESC ( J", "\x1b$B\x34\x41\x3b\x7a\x1b(Jabc", Sjis("漢字") + "abc"},
      {"ESC ( I gives half-width katakana", "\x1b(I\x31\x32\x33\x1b(B1", Sjis("ｱｲｳ") + "1"},
      {"a line end in two-byte mode returns to one byte", "\x1b$B\x24\x22\r\nAB", Sjis("あ") + "\r\nAB"},
      {"SO without SI at the end", "A\x0e\x31", "A" + Sjis("ｱ")},
  };
  for (const auto& c : jis) {
    std::string out;
    // The first row turns JIS 34 41 into CP932 8A BF. In half-width mode the byte gains its high
    // bit, so 31 becomes B1.
    JisToSjis(&out, c.in);
    EXPECT_EQ(out, c.out) << c.name;
  }

  struct B64 {
    const char* name;
    std::string in, out;
  } b64[] = {
      {"a '*' fails the whole text", "TWFu*TWFu", ""},
      {"'=' first in a group fails", "TWFu=WFu", ""},
      {"'=' second in a group fails", "TWFuT=Fu", ""},
      {"data after the '=' group is ignored", "TWE=TWFu", "Ma"},
  };
  for (const auto& c : b64) {
    std::string out;
    // "TWFu" alone decodes to "Man", so the empty results show that groups decoded before the
    // fault are thrown away as well.
    DecodeBase64(c.in, &out);
    EXPECT_EQ(out, c.out) << c.name;
  }

  // "漢字.txt" in ISO-2022-JP, Base 64.
  const std::string word = "GyRCNEE7ehsoQi50eHQ=";
  struct Name {
    const char* name;
    std::string value, out;
  } names[] = {
      {"an encoded word", "=?ISO-2022-JP?B?" + word + "?=", Sjis("漢字.txt")},
      {"a lower-case charset name", "=?iso-2022-jp?b?" + word + "?=", Sjis("漢字.txt")},
      {"folded over two lines", " =?ISO-2022-JP?B?GyRCNEE7\r\n ehsoQi50eHQ=?=", Sjis("漢字.txt")},
      {"the Q encoding keeps the rest", "=?ISO-2022-JP?Q?abc?=", "ISO-2022-JP Q abc ="},
      {"another charset keeps the rest", "=?UTF-8?B?YWJj?=", "UTF-8 B YWJj ="},
      {"a missing end", "=?ISO-2022-JP?B?YWJj", "ISO-2022-JP B YWJj"},
      {"'=?' at the very end", "name=?", "name"},
      {"a folder part is dropped", "..%2F/etc/passwd", "passwd"},
      {"a Windows folder part is dropped", "C:\\temp\\a.txt", "a.txt"},
      {"environment strings stay as written", "%HOME%.txt", "%HOME%.txt"},
      {"nothing but dots", "..", "_"},
      {"a slash", "/", "_"},
      {"a backslash", "\\", "_"},
      {"control bytes", "\x01\x02", "_"},
      {"nothing", "", "_"},
  };
  for (const auto& c : names) {
    std::string out;
    // The result has to serve as a file name: '?' does not survive, folder parts go, and a value
    // with nothing usable left becomes "_".
    DecodeMimeFileName(&out, c.value);
    EXPECT_EQ(out, c.out) << c.name;
  }
  // The 259-byte cut keeps pairs whole.
  std::string longName = "a";
  // The name grows to 1 + 200 * 2 = 401 bytes. The single 'a' in front puts the pair boundaries at
  // odd offsets, so 259 = 1 + 129 * 2 ends after a whole pair.
  for (int i = 0; i < 200; ++i) longName += Sjis("漢");
  std::string out;
  DecodeMimeFileName(&out, longName);
  EXPECT_EQ(out, longName.substr(0, 259));
}

TEST(Codec, AFailedSaveLeavesTheTargetAsItWas) {
  qvtest::TempDir dir;
  qvtest::RecordingUi ui;
  const std::string target = dir.file("kept.txt");
  qvtest::WriteFileBytes(target, "precious");
  // The data line is valid but "end" is missing, so the decoding fails after bytes have already
  // been produced; the target must not have been opened for writing by then.
  EXPECT_FALSE(SaveAttachment(target, Block({Line(Bytes(45))}), ENCLOSURE_UUENCODE));
  EXPECT_FALSE(SaveAttachment(target, "TWFu*", ENCLOSURE_BASE64));
  EXPECT_EQ(qvtest::ReadFileBytes(target), "precious");
  // A block of zero bytes is a success and empties the file, so a result of no bytes must not be
  // taken for a failure.
  EXPECT_TRUE(SaveAttachment(target, Block({"`", "end"}), ENCLOSURE_UUENCODE));
  EXPECT_EQ(qvtest::ReadFileBytes(target), "");
  EXPECT_TRUE(SaveAttachment(target, "TWFu", ENCLOSURE_BASE64));
  EXPECT_EQ(qvtest::ReadFileBytes(target), "Man");
  EXPECT_GT(ui.waitCursorsShown(), 0);
  // Each wait cursor shown has been taken back, after the refused saves as well as the good ones.
  EXPECT_EQ(ui.waitDepth(), 0);
}
