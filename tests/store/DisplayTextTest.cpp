/*
 * Checks how a stored body becomes the text shown to the reader, and which lines count as the
 * start of a uuencoded block. The item's flags choose the treatment: MIME parts, uuencoded blocks,
 * a Base 64 body, or plain lines. Small builders supply the raw mails, and the table compares the
 * complete result, so line ends and dropped header lines matter as much as the decoded words.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/DisplayText.h"
#include "store/Item.h"
#include "support/TempDir.h"

using qvtest::Sjis;

namespace {

// "日本語のテキスト" CR LF "2行目" CR LF in ISO-2022-JP, Base 64.
const char kJisBase64[] = "GyRCRnxLXDhsJE4lRiUtJTklSBsoQg0KMhskQjlUTFwbKEINCg==";
std::string JisText() { return Sjis("日本語のテキスト\r\n2行目\r\n"); }

// This is the whole delimiter line, with the two dashes that MIME puts before the boundary value
// given in the header.
const char kBoundary[] = "--BOUNDARY";

// A mail with a Base 64 ISO-2022-JP text part and a Base 64 attachment.
std::string MimeMail() {
  return std::string(
             "From: a@example.com\r\n"
             "Subject: test\r\n"
             "MIME-Version: 1.0\r\n"
             "Content-Type: multipart/mixed; boundary=\"BOUNDARY\"\r\n"
             "\r\n"
             "This is a multi-part message in MIME format.\r\n"
             "--BOUNDARY\r\n"
             "Content-Type: text/plain; charset=ISO-2022-JP\r\n"
             "Content-Transfer-Encoding: base64\r\n"
             "\r\n") +
         kJisBase64 +
         "\r\n"
         "--BOUNDARY\r\n"
         "Content-Type: application/octet-stream; name=\"a.bin\"\r\n"
         "Content-Transfer-Encoding: base64\r\n"
         "Content-Disposition: attachment; filename=\"a.bin\"\r\n"
         "\r\n"
         "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7\r\n"
         "--BOUNDARY--\r\n";
}

// The Content-Type line with the boundary, the empty line and the preamble are all missing here,
// because the decoded part follows directly on the remaining headers.
const char kMimeHeaderShown[] = "From: a@example.com\r\nSubject: test\r\nMIME-Version: 1.0\r\n";

std::string UuText(bool withEnd) {
  // Without the "end" line the block never closes, so "Thanks." is expected to stay hidden as
  // well.
  return std::string(
             "Here is the file.\r\n"
             "begin 644 a.txt\r\n"
             "M86)C9&5F9VAI:FML;6YO<'%R<W1U=G=X>7I!0D-$149'2$E*2TQ-3D]045)3\r\n"
             "`\r\n") +
         (withEnd ? "end\r\n" : "") + "Thanks.\r\n";
}

}  // namespace

TEST(DisplayText, FixturesAndBadInput) {
  // The conversion flag takes effect only together with one of the other two. Alone it returns the
  // body untouched, down to the lone CR in "A\rB".
  const DWORD mime = ITEM_HAS_MIME, uu = ITEM_HAS_UUENCODE, conv = ITEM_CONVERSION_BASE64;
  // Decoding of a Base 64 body starts after the empty line that ends this header. A "Date:" line
  // in the body stops it: the collected "QUJD" is dropped, and the Base 64 after that line is
  // shown as it stands.
  const std::string header = "From: x\r\nSubject: y\r\n\r\n";
  struct Case {
    const char* name;
    std::string raw;
    DWORD flags;
    // For MIME items this argument carries the boundary line, not a path; when it is empty the
    // body is walked as plain text.
    std::string filePath;
    // When a body is walked line by line, a lone CR and a missing last line end both come back as
    // CR LF, so "A\rB\r\n" gives "A\r\nB\r\n".
    std::string shown;
  } cases[] = {
      {"a MIME mail shows its headers and the decoded text part, not the attachment", MimeMail(), mime, kBoundary,
       kMimeHeaderShown + JisText()},
      {"a uuencoded block is left out", UuText(true), uu, "", "Here is the file.\r\nThanks.\r\n"},
      {"a begin line without an end hides the rest", UuText(false), uu, "", "Here is the file.\r\n"},
      {"the conversion field without MIME or uuencode returns the body unchanged", "A\rB", conv, "", "A\rB"},
      {"the conversion field decodes what follows the empty line", header + kJisBase64 + "\r\n", conv | uu, "",
       header + JisText()},
      {"a Date: line drops what was collected and shows itself",
       header + "QUJD\r\nDate: today\r\n" + kJisBase64 + "\r\n", conv | uu, "",
       header + "Date: today\r\n" + kJisBase64 + "\r\n"},
      {"conversion field 2 counts as Base 64", header + kJisBase64, (ITEM_CONVERSION & 0x200000) | uu, "",
       header + JisText()},
      {"conversion field 1 is no conversion", header + kJisBase64, ITEM_CONVERSION_NONE | uu, "",
       header + kJisBase64 + "\r\n"},
      {"the MIME flag without a boundary walks the body as text", "A\r\nB", mime, "", "A\r\nB\r\n"},
      {"no flags: lines come back with CR LF", "A\rB\r\n", 0, "", "A\r\nB\r\n"},
      {"a NUL byte does not end the text", std::string("A\0B\r\nC", 6), 0, "", std::string("A\0B\r\nC\r\n", 8)},
      {"the boundary inside a line is not a boundary", "x --BOUNDARY y\r\n", mime, kBoundary, "x --BOUNDARY y\r\n"},
      {"broken Base 64 in a text part gives no text",
       "--BOUNDARY\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: "
       "base64\r\n\r\n**broken**\r\n--BOUNDARY--\r\n",
       mime, kBoundary, ""},
      {"a text part that is not Base 64 is shown after its header",
       "--BOUNDARY\r\nContent-Type: text/plain\r\n\r\nplain text\r\n--BOUNDARY--\r\n", mime, kBoundary,
       "\r\nplain text\r\n"},
      {"a text part without a closing boundary is not decoded",
       std::string("--BOUNDARY\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n") + kJisBase64,
       mime, kBoundary, ""},
      {"header names are compared without regard to case",
       std::string("--BOUNDARY\r\ncontent-type: TEXT/PLAIN\r\nCONTENT-TRANSFER-ENCODING: BASE64\r\n\r\n") + kJisBase64 +
           "\r\n--BOUNDARY--\r\n",
       mime, kBoundary, JisText()},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeDisplayText(c.raw, c.flags, c.filePath), c.shown) << c.name;
}

TEST(DisplayText, UuBeginLines) {
  struct Case {
    // A begin line needs "begin" in lower case, an octal mode and a name. One digit is enough for
    // the mode, as in "begin 7 x", but 689 is refused because 8 and 9 are not octal digits, and a
    // CR after the blank does not count as a name.
    const char* line;
    bool begin;
  } cases[] = {{"begin 644 a.txt", true},  {"begin   600  name", true}, {"begin 644", false},
               {"begin 644 ", false},      {"begin 689 a", false},      {"begin a.txt", false},
               {"Begin 644 a.txt", false}, {"begin 644 \r", false},     {"begin 7 x", true}};
  for (const auto& c : cases) EXPECT_EQ(IsUuBeginText(c.line), c.begin) << c.line;
}
