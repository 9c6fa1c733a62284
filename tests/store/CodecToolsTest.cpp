// The codecs against the real tools: sharutils uuencode and uudecode,
// uudeview's uuenview -x, coreutils base64 and glibc iconv. A missing tool
// fails the test with the package to install.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/Cp932.h"
#include "store/Attachments.h"
#include "store/MimeNames.h"
#include "store/TextCodecs.h"
#include "store/UuCodec.h"
#include "support/TempDir.h"

using qvtest::ReadFileBytes;
using qvtest::Sjis;
using qvtest::WriteFileBytes;

namespace {

// The name is pasted into a shell command unquoted, so pass plain literals. The shell's exit
// status is 0 when it finds the tool.
bool HaveTool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// ASSERT_TRUE returns from the function it stands in, so this must be used directly in a test
// body; inside a helper it would leave the test running without the tool.
#define REQUIRE_TOOL(tool, package) \
  ASSERT_TRUE(HaveTool(tool)) << tool << " is missing: install the Debian package " << package

// Runs a shell command line built only from the test's own folder names.
void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform and a
// failing size can be reproduced.
std::string Random(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string b(n, '\0');
  for (char& c : b) c = static_cast<char>(gen() & 0xFF);
  return b;
}

std::vector<std::string> Samples() {
  std::vector<std::string> s;
  // The sizes surround the 45-byte line limit: none, one byte, one short of a line, a full line,
  // one over, and 3000 full lines. The seed follows the size, so the contents differ too.
  for (size_t n : {0u, 1u, 44u, 45u, 46u, 135000u}) s.push_back(Random(n, static_cast<unsigned>(n) + 1));
  // 7777 bytes make 172 full lines and a last line of 37, a long input that does not end on a line
  // boundary.
  s.push_back(Random(7777, 99));
  return s;
}

// The input must have bare LF line ends, as the tools write them; a CR LF already present would
// become CR CR LF.
std::string LfToCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The stored text of a block: the lines after the "begin" line.
std::string AfterBeginLine(const std::string& text) {
  // Without a "begin " line the first search gives npos, the second search then starts there and
  // finds nothing, and the result is an empty string.
  const size_t begin = text.find("begin ");
  const size_t eol = text.find('\n', begin);
  return eol == std::string::npos ? std::string() : text.substr(eol + 1);
}

}  // namespace

TEST(CodecTools, UuencodeOutputDecodesToTheSameBytes) {
  REQUIRE_TOOL("uuencode", "sharutils");
  qvtest::TempDir dir;
  int i = 0;
  for (const std::string& bytes : Samples()) {
    const std::string in = dir.file("in" + std::to_string(i)), enc = dir.file("enc" + std::to_string(i));
    WriteFileBytes(in, bytes);
    // The name.bin argument goes into the "begin" line, which is cut off again before decoding.
    Shell("uuencode '" + in + "' name.bin > '" + enc + "'");
    std::string decoded;
    EXPECT_TRUE(DecodeAttachment(LfToCrLf(AfterBeginLine(ReadFileBytes(enc))), ENCLOSURE_UUENCODE, &decoded))
        << bytes.size();
    // Comparing inside EXPECT_TRUE keeps a failure from printing up to 135000 bytes of binary
    // data; the size printed instead identifies the sample.
    EXPECT_TRUE(decoded == bytes) << bytes.size();
    ++i;
  }
}

TEST(CodecTools, UuencodeFileDecodesWithUudecode) {
  REQUIRE_TOOL("uudecode", "sharutils");
  qvtest::TempDir dir;
  int i = 0;
  for (const std::string& bytes : Samples()) {
    const std::string in = dir.file("in" + std::to_string(i)), enc = dir.file("enc" + std::to_string(i)),
                      out = dir.file("out" + std::to_string(i));
    WriteFileBytes(in, bytes);
    std::string block = UuencodeFile(in);
    // UuencodeFile separates lines with a bare CR, while uudecode reads lines ending in LF. The
    // data characters include no CR, so a plain replacement is enough.
    for (char& c : block)
      if (c == '\r') c = '\n';
    WriteFileBytes(enc, block);
    // The -o option overrides the name in the "begin" line, so the result lands in the test's own
    // folder.
    Shell("uudecode -o '" + out + "' '" + enc + "'");
    // cmp exits with a nonzero status at the first difference, which Shell reports as a failure.
    Shell("cmp '" + in + "' '" + out + "'");
    ++i;
  }
}

TEST(CodecTools, UuenviewXxencodeIsDetectedAndDecoded) {
  REQUIRE_TOOL("uuenview", "uudeview");
  qvtest::TempDir dir;
  int i = 0;
  for (const std::string& bytes : Samples()) {
    if (bytes.empty()) continue;  // uuenview refuses an empty file
    const std::string in = dir.file("in" + std::to_string(i)), enc = dir.file("enc" + std::to_string(i));
    WriteFileBytes(in, bytes);
    Shell("uuenview -x '" + in + "' > '" + enc + "' 2>/dev/null");
    const std::string text = LfToCrLf(AfterBeginLine(ReadFileBytes(enc)));
    // A separate decoder looks at the first line alone, because DecodeAttachment returns the bytes
    // but not the alphabet it settled on.
    UuLineDecoder decoder;
    std::string first;
    // The line is passed without its CR LF. A result above 0 means data was decoded; a refused
    // line gives -1.
    ASSERT_GT(decoder.DecodeLine(text.substr(0, text.find('\r')), &first), 0) << bytes.size();
    EXPECT_EQ(decoder.alphabet(), UuLineDecoder::Alphabet::xx) << bytes.size();
    std::string decoded;
    EXPECT_TRUE(DecodeAttachment(text, ENCLOSURE_UUENCODE, &decoded)) << bytes.size();
    EXPECT_TRUE(decoded == bytes) << bytes.size();
    ++i;
  }
}

TEST(CodecTools, Base64OutputDecodesAndAForeignByteFailsIt) {
  REQUIRE_TOOL("base64", "coreutils");
  qvtest::TempDir dir;
  int i = 0;
  // One and two bytes end in "==" and "=", 57 bytes fill exactly one line of 76 characters, and
  // 100000 bytes leave one byte over after 33333 groups.
  for (const std::string& bytes : {Random(1, 1), Random(2, 2), Random(57, 3), Random(100000, 4)}) {
    // Width 76 breaks the text into lines, so line ends must be skipped; width 0 writes a single
    // line with no line end.
    for (const char* width : {"76", "0"}) {
      const std::string in = dir.file("in" + std::to_string(i)), enc = dir.file("enc" + std::to_string(i));
      ++i;
      WriteFileBytes(in, bytes);
      Shell(std::string("base64 -w ") + width + " '" + in + "' > '" + enc + "'");
      std::string text = ReadFileBytes(enc), decoded;
      EXPECT_EQ(DecodeBase64(text, &decoded), bytes.size()) << bytes.size() << " " << width;
      EXPECT_TRUE(decoded == bytes) << bytes.size() << " " << width;
      // The middle lies before any '=', even in a text of four characters such as "TQ==", where it
      // is offset 2. That matters because data after the padded group is ignored.
      text.insert(text.size() / 2, "*");
      EXPECT_EQ(DecodeBase64(text, &decoded), 0u);
      EXPECT_TRUE(decoded.empty());
    }
  }
}

TEST(CodecTools, IconvIso2022JpDecodesToTheCp932Text) {
  REQUIRE_TOOL("iconv", "libc-bin");
  qvtest::TempDir dir;
  // The text has a line end between Japanese lines, an ASCII line, an empty line and a last line
  // without a line end, so the switches between one and two bytes fall in different places.
  const std::string text = Sjis("日本語のテキスト、ＡＢＣ！\r\nASCII line 123\r\n漢字かな交じり〒※→\r\n\r\n最後の行");
  WriteFileBytes(dir.file("sjis"), text);
  Shell("iconv -f CP932 -t ISO-2022-JP '" + dir.file("sjis") + "' > '" + dir.file("jis") + "'");
  std::string out;
  JisToSjis(&out, ReadFileBytes(dir.file("jis")));
  EXPECT_EQ(out, text);

  // Half-width katakana in ISO-2022-JP-3 come as ESC ( I.
  WriteFileBytes(dir.file("kana"), "ｱｲｳ abc");
  Shell("iconv -f UTF-8 -t ISO-2022-JP-3 '" + dir.file("kana") + "' > '" + dir.file("kana3") + "'");
  const std::string kana3 = ReadFileBytes(dir.file("kana3"));
  // This proves that the sample really contains the half-width escape; otherwise the comparison
  // below could pass without using that path.
  EXPECT_NE(kana3.find("\x1b(I"), std::string::npos);
  // The same string is used again, so the comparison also shows that the old text is replaced and
  // not added to.
  JisToSjis(&out, kana3);
  EXPECT_EQ(out, Sjis("ｱｲｳ abc"));
}

TEST(CodecTools, EveryJisX0208CodePointAgreesWithIconv) {
  REQUIRE_TOOL("iconv", "libc-bin");
  qvtest::TempDir dir;
  std::string in;
  // All 94 * 94 = 8836 cells are written, each on its own line with its own escapes, so a cell
  // iconv drops cannot shift or spoil the next one.
  for (int j1 = 0x21; j1 <= 0x7E; ++j1)
    for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
      in += "\x1b$B";
      in += static_cast<char>(j1);
      in += static_cast<char>(j2);
      in += "\x1b(B\n";
    }
  WriteFileBytes(dir.file("all"), in);
  // -c drops the cells iconv does not know, leaving their lines empty.
  std::system(
      ("iconv -c -f ISO-2022-JP -t CP932 '" + dir.file("all") + "' > '" + dir.file("cp932") + "' 2>/dev/null").c_str());
  const std::string cp932 = ReadFileBytes(dir.file("cp932"));
  // cell counts on through both loops, in the order in which the input was built, so it also
  // locates a cell's record in that input.
  size_t pos = 0, assigned = 0, cell = 0;
  for (int j1 = 0x21; j1 <= 0x7E; ++j1)
    for (int j2 = 0x21; j2 <= 0x7E; ++j2, ++cell) {
      const size_t eol = cp932.find('\n', pos);
      ASSERT_NE(eol, std::string::npos) << cell;
      const std::string theirs = cp932.substr(pos, eol - pos);
      pos = eol + 1;
      if (theirs.empty()) continue;
      ++assigned;
      std::string ours;
      // A record is 3 bytes of escape, 2 of code, 3 of escape and a line feed, 9 in all; taking 8
      // leaves out the line feed.
      JisToSjis(&ours, in.substr(cell * 9, 8));
      ASSERT_EQ(ours, theirs) << std::hex << j1 << " " << j2;
    }
  // The count guards the loop itself: if iconv had dropped too many cells, they would have been
  // skipped above and the test would pass with little compared.
  EXPECT_EQ(assigned, 6879u);

  // NEC row 13, which glibc's ISO-2022-JP refuses: the CP932 bytes, and
  // the characters they stand for.
  struct Nec {
    const char* jis;
    const char* cp932;
    const char* utf8;
  } row13[] = {{"\x2d\x21", "\x87\x40", "①"},  {"\x2d\x34", "\x87\x53", "⑳"}, {"\x2d\x35", "\x87\x54", "Ⅰ"},
               {"\x2d\x40", "\x87\x5f", "㍉"}, {"\x2d\x62", "\x87\x82", "№"}, {"\x2d\x6a", "\x87\x8a", "㈱"},
               {"\x2d\x7c", "\x87\x9c", "∪"}};
  for (const auto& c : row13) {
    std::string ours;
    JisToSjis(&ours, std::string("\x1b$B") + c.jis + "\x1b(B");
    // The bytes are checked besides the character because CP932 has more than one code for some
    // characters, such as ∪, and the conversion to UTF-8 hides which one was produced.
    EXPECT_EQ(ours, c.cp932) << c.utf8;
    EXPECT_EQ(qv::Cp932ToUtf8(ours), c.utf8);
  }
}

TEST(CodecTools, EncodedWordsMadeWithIconvAndBase64) {
  REQUIRE_TOOL("iconv", "libc-bin");
  REQUIRE_TOOL("base64", "coreutils");
  qvtest::TempDir dir;
  // The names cover kanji alone, full-width signs, changes between ASCII and Japanese, and plain
  // ASCII, which needs no escapes.
  for (const char* name : {"報告書.txt", "名前（２）.doc", "mixed 日本語 name.zip", "a.b"}) {
    WriteFileBytes(dir.file("name"), name);
    // Width 0 leaves the Base 64 text without line ends, so it can be placed inside the encoded
    // word as it is.
    Shell("iconv -f UTF-8 -t ISO-2022-JP '" + dir.file("name") + "' | base64 -w 0 > '" + dir.file("b64") + "'");
    const std::string b64 = ReadFileBytes(dir.file("b64"));
    for (const std::string& wrap : {"=?ISO-2022-JP?B?" + b64 + "?=", "=?iso-2022-jp?b?" + b64 + "?="}) {
      std::string out;
      DecodeMimeFileName(&out, wrap);
      EXPECT_EQ(out, Sjis(name)) << name;
    }
  }
}
