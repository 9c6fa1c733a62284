// Transfer packets and file names: requests, file information, the resume
// request, failure texts, and the rule that keeps downloads in their folder.
#include <gtest/gtest.h>

#include "bplus/BPlusNames.h"
#include "bplus/BPlusPackets.h"
#include "support/TempDir.h"

namespace {

using Fault = BPlusTransferRequest::Fault;

// The letter after T is the direction, the next the type, and the rest the name. Fields are filled
// in even when the request is refused: TXBFOO reports a direction fault but still yields 'X' and
// FOO, and a name of 64 bytes comes back whole beside its fault.
TEST(BPlusPackets, TransferRequests) {
  struct Row {
    const char* fault;
    std::string packet;
    Fault expected;
    char direction;
    std::string name;
  } rows[] = {
      {"binary download", "TDBFOO.ZIP", Fault::none, 'D', "FOO.ZIP"},
      {"text upload", "TUAREADME.TXT", Fault::none, 'U', "README.TXT"},
      {"a third direction is refused", "TXBFOO", Fault::direction, 'X', "FOO"},
      {"a packet of only T has no direction", "T", Fault::direction, 0, ""},
      {"a type other than A or B is refused", "TDCFOO", Fault::type, 'D', "FOO"},
      {"a request without a type", "TD", Fault::type, 'D', ""},
      {"an empty name is refused", "TDB", Fault::name, 'D', ""},
      {"a name of 63 bytes is taken", "TDB" + std::string(63, 'a'), Fault::none, 'D', std::string(63, 'a')},
      {"a name of 64 bytes is refused", "TDB" + std::string(64, 'a'), Fault::name, 'D', std::string(64, 'a')},
  };
  for (const Row& r : rows) {
    BPlusTransferRequest req = ParseTransferRequest(r.packet);
    EXPECT_EQ(req.fault, r.expected) << r.fault;
    EXPECT_EQ(req.direction, r.direction) << r.fault;
    EXPECT_EQ(req.name, r.name) << r.fault;
  }
}

TEST(BPlusPackets, FileInformationSize) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL inside each packet; a plain literal would end there when made into
  // a string. The pieces are split after \0 because a following octal digit would join the escape:
  // "\012" is one newline, not a NUL and 12.
  struct Row {
    const char* fault;
    std::string packet;
    // 0 stands for both an empty file and an unknown size, so a caller cannot tell them apart by
    // this value. Digits are read from just past the first NUL up to a blank, a NUL or the end of
    // the packet; another character among them, as in 12x4, makes the whole size unknown.
    uint32_t size;
  } rows[] = {
      {"the published layout: type, no compression, size, more fields",
       "TIB\0"
       "12345 19950101"s,
       12345},
      {"the field before the size is skipped up to its NUL",
       "TIBxyz\0"
       "77"s,
       77},
      {"the size may end at a NUL",
       "TIB\0"
       "9\0"s,
       9},
      {"zero",
       "TIB\0"
       "0"s,
       0},
      {"the largest 32-bit size",
       "TIB\0"
       "4294967295"s,
       4294967295u},
      {"a size over 4 GiB is unknown",
       "TIB\0"
       "4294967296"s,
       0},
      {"a very long digit string is unknown", "TIB\0"s + std::string(40, '9'), 0},
      {"a negative size is unknown",
       "TIB\0"
       "-5"s,
       0},
      {"a non-decimal size is unknown",
       "TIB\0"
       "12x4"s,
       0},
      {"no digits at all is unknown",
       "TIB\0"
       " 12"s,
       0},
      {"without its NUL the size is unknown", "TIB12345"s, 0},
      {"a packet of only TI", "TI"s, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(ParseFileInformation(r.packet), r.size) << r.fault;
}

TEST(BPlusPackets, ResumeRequestHoldsDecimalSizeAndCrc) {
  EXPECT_EQ(BuildResumeRequest(123456, 0xBEEF), "Tr123456 48879 ");
  // 5000000000 is above 4294967295, so this shows the size is not cut to 32 bits here, although
  // ParseFileInformation returns only 32.
  EXPECT_EQ(BuildResumeRequest(5000000000ull, 0), "Tr5000000000 0 ");
}

TEST(BPlusPackets, FailureTextIsCutWithoutSplittingAPair) {
  EXPECT_EQ(BuildFailure('C', "Cannot create file X"), "FCCannot create file X");
  // The first two bytes are the packet letter and the failure code. A packet with nothing after
  // them, or too short to hold both, gives an empty text.
  EXPECT_EQ(FailureText("FE"), "");
  EXPECT_EQ(FailureText("F"), "");
  EXPECT_EQ(FailureText("FEdisk full"), "disk full");
  std::string longText = "FE" + std::string(77, 'a') + "\x82\xA0" + "tail";
  EXPECT_EQ(FailureText(longText), std::string(77, 'a'));  // the pair would end at byte 79
  // With single bytes only, the cut falls exactly on the limit; stopping short of it is reserved
  // for a pair that would not fit whole.
  EXPECT_EQ(FailureText("FE" + std::string(100, 'b')).size(), kBPlusMaxFailureText);
}

// The name is what follows the last '/', '\' or ':', and the search has to step over double-byte
// pairs as units: in 95 5C the second byte equals a backslash, and a plain byte search would keep
// just ".txt". Unwanted characters turn into blanks before leading blanks are dropped, so 01 02
// becomes two blanks, then nothing, and is refused.
TEST(BPlusNames, HostNamesStayInsideTheDownloadFolder) {
  struct Row {
    const char* fault;
    std::string host;
    std::string local;  // "" refused
  } rows[] = {
      {"a plain name is kept", "FOO.ZIP", "FOO.ZIP"},
      {"a parent step is dropped", "../x", "x"},
      {"an absolute path keeps only its last part", "/tmp/x", "x"},
      {"a drive and backslash keep only the name", "C:\\x", "x"},
      {"a backslash parent step is dropped", "..\\x", "x"},
      {"deep mixed separators", "a/b\\c:d", "d"},
      {"trail byte 0x5C is not a path separator", "\x95\x5C.txt", "\x95\x5C.txt"},
      {"a lead byte before '/' is no pair and the '/' still separates", "a\x81/x", "x"},
      {"a lead byte at the end stays a byte", "x\x81", "x\x81"},
      {"control bytes become blanks",
       "a\x01"
       "b",
       "a b"},
      {"NUL inside the name becomes a blank", std::string("a\0b", 3), "a b"},
      {"characters unsafe in names become blanks", "a*b?c<d>e|f\"g", "a b c d e f g"},
      {"leading blanks are dropped", "  x", "x"},
      {"an empty name is refused", "", ""},
      {"a name ending in a separator is refused", "dir/", ""},
      {"dot is refused", ".", ""},
      {"dot-dot is refused", "..", ""},
      {"dot-dot after a folder is refused", "a/..", ""},
      {"three dots are no parent step but no name either", "...", "_"},
      {"only control bytes leave nothing", "\x01\x02", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(BPlusDownloadName(r.host), r.local) << r.fault;
}

// Only the last extension gives way to the number, padded to four digits: archive.tar.gz keeps its
// .tar. The dot that starts .profile does not begin an extension, so the number is added after the
// whole name.
TEST(BPlusNames, NumberedNamesReplaceTheExtension) {
  EXPECT_EQ(BPlusNumberedName("FOO.ZIP", 7), "FOO.0007");
  EXPECT_EQ(BPlusNumberedName("archive.tar.gz", 1234), "archive.tar.1234");
  EXPECT_EQ(BPlusNumberedName("README", 9999), "README.9999");
  EXPECT_EQ(BPlusNumberedName(".profile", 0), ".profile.0000");
  // The separator is added only when the folder does not already end in one.
  EXPECT_EQ(BPlusJoinName("/d", "x"), "/d/x");
  EXPECT_EQ(BPlusJoinName("/d/", "x"), "/d/x");
}

// The host's name is compared as it came with the last part of the registered path. It must not be
// reduced the way BPlusDownloadName does it, or ../up/PHOTO.JPG would shrink to PHOTO.JPG and be
// allowed.
TEST(BPlusNames, OnlyTheRegisteredFileMayBeUploaded) {
  struct Row {
    const char* fault;
    std::string host;
    bool allowed;
  } rows[] = {
      {"the registered file's name", "PHOTO.JPG", true},
      {"letters compared without case", "photo.jpg", true},
      {"another name", "OTHER.JPG", false},
      {"a path to the same name", "../up/PHOTO.JPG", false},
      {"a path elsewhere", "/etc/passwd", false},
      {"the folder part is never the file", "up", false},
      {"empty", "", false},
  };
  for (const Row& r : rows) EXPECT_EQ(BPlusIsRegisteredUpload(r.host, "/home/u/up/PHOTO.JPG"), r.allowed) << r.fault;
  EXPECT_FALSE(BPlusIsRegisteredUpload("X", "")) << "nothing registered";
  EXPECT_FALSE(BPlusIsRegisteredUpload("\x82\xA0", "/u/\x82\xC0")) << "a pair differs in its trail byte";
  // After the lead byte 0x82, 'A' (0x41) and 'a' (0x61) belong to two different characters.
  // Folding case byte by byte would make them equal and allow the wrong file.
  EXPECT_FALSE(
      BPlusIsRegisteredUpload("\x82"
                              "A",
                              "/u/\x82"
                              "a"))
      << "trail bytes are not letters";
}

}  // namespace
