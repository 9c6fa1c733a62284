// The link and highlight recognizer: what each line's runs mark, shown as
// the line with every marked span in [attribute:...], and the run cap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CaseName.h"
#include "textview/core/LinkScan.h"

namespace {

// The line with each span of a run other than the base attribute written as [attribute:bytes].
std::string Marked(const std::string& line, const LineRuns& runs) {
  std::string out;
  int from = 0;
  int attribute = ATTR_NORMAL;
  // Writes the bytes from the current run's start up to the given offset. Offsets must not go
  // backwards: a negative length turns into a huge count in substr, which then takes the rest of
  // the line and spoils the comparison.
  auto flush = [&](int to) {
    const std::string part = line.substr(from, to - from);
    out += attribute == ATTR_NORMAL ? part : "[" + std::to_string(attribute) + ":" + part + "]";
  };
  // A run stores a start and an attribute but no length, so its text can be written once the next
  // run's offset is known. For "#12 and" the run at 0 writes nothing, and the return to the base
  // attribute at 3 writes [8:#12].
  for (const AttributeRun& run : runs) {
    flush(run.offset);
    from = run.offset;
    attribute = run.attribute;
  }
  // The last run has no successor, so the end of the line closes it.
  flush(static_cast<int>(line.size()));
  return out;
}

// The expected text is in the form Marked gives, with the attribute as a decimal number. The
// defaults let a row that needs no highlight words, query or switched-off library links stop after
// three values.
struct Row {
  const char* fault;
  std::string line;
  std::string expected;
  std::vector<std::string> words = {};
  std::string query = {};
  bool libraryFiles = true;
};

class LinkScanTable : public testing::TestWithParam<Row> {};

TEST_P(LinkScanTable, MarksTheLine) {
  const Row& row = GetParam();
  LinkScanOptions options;
  options.highlightList = WordList(row.words);
  // Query hits are on even for rows without a query. Those pass one empty word, which must match
  // nothing.
  options.queryHits = true;
  options.queryWord = WordList({row.query});
  options.libraryFiles = row.libraryFiles;
  const LineRuns runs = GetLineAttributes(row.line, options);
  // Comparing the marked text checks the start, end and attribute of the runs in one string.
  EXPECT_EQ(Marked(row.line, runs), row.expected);
  // The entry after the last run is a terminator with offset 0 and ATTR_END. It sits at index
  // count, so the array needs one slot more than the greatest number of runs.
  EXPECT_EQ(runs.runs[runs.count].offset, 0);
  EXPECT_EQ(runs.runs[runs.count].attribute, ATTR_END);
}

// Several rows use double-byte characters whose trail byte looks like ASCII: 83 41 ends in the
// letter A and 83 40 in the at sign. The scan has to step over the pair as a whole, or "BC12345"
// after 83 41 would pass for an ID. Where a literal is split after a hex escape, the split is
// needed: \x41 followed directly by BC would be read as one longer escape. The rows also fix
// precedence, such as query hits before highlight words and the first listed word before a longer
// one.
const Row kRows[] = {
    // User IDs.
    {"an ID of three capitals and five digits is a link", "to ABC12345 now", "to [7:ABC12345] now"},
    {"an ID in lower case is a link too", "to abc12345 now", "to [7:abc12345] now"},
    {"an ID at the end of the line is a link", "mail ABC12345", "mail [7:ABC12345]"},
    {"a word of nine bytes is no ID", "to ABC123456 now", "to ABC123456 now"},
    {"INE WID and INT never start an ID", "INE12345 WID12345 INT12345", "INE12345 WID12345 INT12345"},
    {"a period after an ID continues the word", "see ABC12345. ok", "see ABC12345. ok"},
    {"an ID starting after a letter-like trail byte is too short",
     "\x83\x41"
     "BC12345 x",
     "\x83\x41"
     "BC12345 x"},
    {"a trail byte 0x40 between an ID and a word makes no address",
     "ABC12345\x83\x40"
     "DEF",
     "[7:ABC12345]\x83\x40"
     "DEF"},
    // Addresses.
    {"a word, an at sign and a word are one address", "to foo.bar@example.com, ok", "to [7:foo.bar@example.com], ok"},
    {"an address at the end of the line", "mail a_b@c-d.jp", "mail [7:a_b@c-d.jp]"},
    {"an at sign ending a word gives no link", "name@ and name@", "name@ and name@"},
    // Message numbers.
    {"a number after a blank is a link", "see #123 now", "see [8:#123] now"},
    {"a number at the start and at the end of the line", "#12 and #45", "[8:#12] and [8:#45]"},
    {"a number after a period is no link", "x.#12 y", "x.#12 y"},
    {"a number after a letter is no link", "A#12 y", "A#12 y"},
    {"a hash alone is no link", "# x #", "# x #"},
    {"a hash after a double-byte character with a letter trail byte links", "\x83\x41#12", "\x83\x41[8:#12]"},
    {"a number far into a tab-expanded line", std::string(600, ' ') + "#9", std::string(600, ' ') + "[8:#9]"},
    // Library files.
    {"a library reference with its file number is a link", "get LIB#12-34 here", "get [9:LIB#12-34] here"},
    {"a library reference at the end of the line", "get DL#3-7", "get [9:DL#3-7]"},
    {"a library reference in lower case", "lib#1-2.", "[9:lib#1-2]."},
    {"a reference without the file part is no link", "LIB#12 x LIB#12- x LIB#12-", "LIB#12 x LIB#12- x LIB#12-"},
    {"a bare DL# at the end is nothing, not a number either", "see DL#", "see DL#"},
    {"the hash of DL# never starts a message number", "DL#12 x", "DL#12 x"},
    {"a reference right after a reference is found too", "DL#1-2DL#3-4", "[9:DL#1-2][9:DL#3-4]"},
    {"with library links off a reference is no number either", "DL#12-3", "DL#12-3", {}, {}, false},
    // URLs.
    {"a URL in lower case ends at a blank", "go http://example.com/a?b=1 now", "go [3:http://example.com/a?b=1] now"},
    {"a URL ends at a control byte", "ftp://x.jp/pub\x07rest", "[3:ftp://x.jp/pub]\x07rest"},
    {"a URL ends at a double-byte character", "gopher://a.jp/\x82\xa0", "[3:gopher://a.jp/]\x82\xa0"},
    {"the scheme alone is a URL run", "HTTP://", "[3:HTTP://]"},
    {"a number ending where a URL starts keeps both", "#12http://x", "[8:#12][3:http://x]"},
    {"an ID and an address after a URL are links", "http://x.jp/ ABC12345 a@b.jp",
     "[3:http://x.jp/] [7:ABC12345] [7:a@b.jp]"},
    {"an address before a URL is not run over the URL", "a@http://x.jp", "a@[3:http://x.jp]"},
    // Highlighted words and query hits.
    {"a highlighted word repeated without a gap is one run", "xABCABCy", "x[4:ABCABC]y", {"ABC"}},
    {"a highlight word typed in lower case matches", "the KEY and key", "the [4:KEY] and [4:key]", {"key"}},
    {"a number right after a lower-case highlight word is no link", "key#12", "[4:key]#12", {"key"}},
    {"the first matching word in list order wins", "ABC", "[4:AB]C", {"AB", "ABC"}},
    {"empty words are skipped", "a X b", "a [4:X] b", {"", "X"}},
    {"a double-byte word",
     "\x82\xb1\x8a\xbf\x8e\x9a\x82\xc5",
     "\x82\xb1[4:\x8a\xbf\x8e\x9a]\x82\xc5",
     {"\x8a\xbf\x8e\x9a"}},
    {"a word never matches across a pair",
     "\x82\x41"
     "B",
     "\x82\x41"
     "B",
     {"AB"}},
    {"a word longer than the line", "AB", "AB", {"ABCDEFGHIJ"}},
    {"a highlight inside an ID leaves the ID out instead of overlapping it", "ABC12345 x", "ABC[4:123]45 x", {"123"}},
    {"a query hit ignores case and comes before highlight words", "a key b", "a [10:key] b", {"KEY"}, "Key"},
    {"an empty query word is ignored", "a key b", "a [4:key] b", {"KEY"}, ""},
    // Template field tags.
    {"a tag is a run", "\x01NAME\x02 text", "[6:\x01NAME\x02] text"},
    {"a tag right after a tag continues the run",
     "\x01"
     "A\x02\x01"
     "B\x02 x",
     "[6:\x01"
     "A\x02\x01"
     "B\x02] x"},
    {"a tag at the end of the line",
     "x \x01"
     "A\x02",
     "x [6:\x01"
     "A\x02]"},
};

// Each row runs as a test of its own, so one failing row does not hide the others.
INSTANTIATE_TEST_SUITE_P(Recognizer, LinkScanTable, testing::ValuesIn(kRows), qvtest::ByFault());

TEST(LinkScan, OptionsOffLeaveTheirLinksOut) {
  // The line holds one candidate of each kind: ID, address, message number, library file, URL, tag
  // and highlight word. KEY stays in the list, so its missing mark comes from the switch and not
  // from an empty list.
  const std::string line = "ABC12345 a@b.jp #1 LIB#1-2 http://x \x01T\x02 KEY";
  LinkScanOptions options;
  options.urls = options.mailAddresses = options.messageNumbers = options.libraryFiles = false;
  options.highlightWords = false;
  options.highlightList = WordList({"KEY"});
  // The tag is no option: it stays.
  EXPECT_EQ(Marked(line, GetLineAttributes(line, options)), "ABC12345 a@b.jp #1 LIB#1-2 http://x [6:\x01T\x02] KEY");
}

TEST(LinkScan, ManyLinksStopAtTheCapWithoutSpill) {
  // 45 numbers: 40 fit with their returns, then the runs end at the base attribute.
  std::string line;
  // A number costs two runs, its start and the return to the base attribute, so 40 numbers use 80
  // slots. The last five numbers and the URL get none.
  for (int k = 0; k < 45; ++k) line += "#1 ";
  line += "http://x.jp/ end";
  const LineRuns runs = GetLineAttributes(line, LinkScanOptions{});
  // The check is fatal because the indexes below are fixed for a full array of 80.
  ASSERT_EQ(runs.count, LineRuns::kMaxRuns);
  // Slot 79 is the return of the 40th number. Without it the rest of the line would be shown as a
  // link.
  EXPECT_EQ(runs.runs[79].attribute, ATTR_NORMAL);
  EXPECT_EQ(runs.runs[80].attribute, ATTR_END);
  // A URL that would take over the last number's return has no room for its own.
  std::string tight;
  // These 39 numbers take slots 0 to 77, and the 40th takes 78 and 79. The URL begins where that
  // number ends, so it would turn slot 79 into its own start and need slot 80 for its return. It
  // is left out, and 79 remains a return.
  for (int k = 0; k < 39; ++k) tight += "#1 ";
  tight += "#1http://x.jp/ y";
  const LineRuns r = GetLineAttributes(tight, LinkScanOptions{});
  EXPECT_EQ(r.count, 80);
  EXPECT_EQ(r.runs[78].attribute, ATTR_MESSAGE_NUMBER);
  EXPECT_EQ(r.runs[79].attribute, ATTR_NORMAL);
  std::string tighter = "x ";
  // Again 39 numbers fill slots 0 to 77, so the tag gets 78 and 79 and the URL finds the array
  // full.
  for (int k = 0; k < 39; ++k) tighter += "#1 ";
  tighter += "\x01T\x02 http://x.jp/ y";  // the tag takes the last two slots
  const LineRuns t = GetLineAttributes(tighter, LinkScanOptions{});
  EXPECT_EQ(t.count, 80);
  EXPECT_EQ(t.runs[78].attribute, ATTR_FIELD_TAG);
  EXPECT_EQ(t.runs[79].attribute, ATTR_NORMAL);
}

TEST(LinkScan, AThousandWordsAndANulCutLine) {
  std::vector<std::string> words;
  // W1999 comes last in the list, so a match on it shows that a long list is searched to its end,
  // and the lower-case text that case is ignored.
  for (int k = 1000; k < 2000; ++k) words.push_back("W" + std::to_string(k));
  LinkScanOptions options;
  options.highlightList = WordList(words);
  // The length is given because the constructor would otherwise stop at the NUL: nine bytes, the
  // NUL and five more make 15. W1000 is in the word list too, but it stands behind the NUL and
  // must get no run.
  const std::string line = std::string("a w1999 b\0W1000", 15);
  EXPECT_EQ(Marked("a w1999 b", GetLineAttributes(line, options)), "a [4:w1999] b");
}

}  // namespace
