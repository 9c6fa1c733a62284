// The prompt matcher's scanning rules, fed chunk by chunk as the queue gives
// them: where a plain prompt matches, which one wins, what stays unread, what
// the capture holds, and when a must-end prompt stands at the end.
#include "patrol/PromptScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReferenceMatcher.h"
#include "patrol/HostPrompts.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

namespace {

// When no prompt matches, index stays -1, consumed is the length of all the chunks, and capture
// holds whatever the scanner had gathered by then.
struct Outcome {
  int index = -1;
  size_t consumed = 0;  // bytes of the whole text taken up to the prompt's end
  std::string capture;
};

// Feeds text in the given chunks, as consecutive matcher rounds would.
Outcome ScanChunks(const std::vector<std::string>& prompts, const std::vector<std::string>& chunks, bool capture = true,
                   const std::vector<BOOL>& mustEnd = {}) {
  std::vector<std::string_view> views(prompts.begin(), prompts.end());
  std::vector<BOOL> flags = mustEnd;
  // The scanner gets one flag per prompt, so a shorter or empty mustEnd is padded with FALSE:
  // those prompts may match anywhere in the text.
  flags.resize(prompts.size(), FALSE);
  CPromptScanner scanner;
  Outcome out;
  scanner.Begin(static_cast<int>(views.size()), views.data(), flags.data(), capture ? &out.capture : nullptr);
  // Scan reports consumed relative to the chunk it was given, so the lengths of the earlier chunks
  // are added here. With "list\r\nMAIL> next" split at 8, the second chunk "IL> next" gives 3, and
  // 8 + 3 = 11 leaves " next" as the rest.
  size_t before = 0;
  for (const std::string& chunk : chunks) {
    int consumed = 0;
    const int j = scanner.Scan(chunk.data(), static_cast<int>(chunk.size()), &consumed);
    if (j >= 0) {
      out.index = j;
      out.consumed = before + static_cast<size_t>(consumed);
      return out;
    }
    before += chunk.size();
  }
  out.consumed = before;
  return out;
}

// Splitting at 0 or at the full length yields one empty chunk, so a round without bytes is covered
// too. A position past the end would make substr throw.
std::vector<std::string> SplitAt(const std::string& text, size_t at) { return {text.substr(0, at), text.substr(at)}; }

struct SplitCase {
  const char* fault;
  std::vector<std::string> prompts;
  std::string text;
  int index;
  std::string capture;
  std::string rest;  // what stays queued after the prompt
};

class PromptSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PromptSplit, MatchesTheSameAtEveryChunkBoundary) {
  const SplitCase& c = GetParam();
  for (size_t at = 0; at <= c.text.size(); ++at) {
    SCOPED_TRACE("split at " + std::to_string(at));
    const Outcome o = ScanChunks(c.prompts, SplitAt(c.text, at));
    EXPECT_EQ(o.index, c.index);
    EXPECT_EQ(o.capture, c.capture);
    EXPECT_EQ(c.text.substr(o.consumed), c.rest) << "bytes after the prompt stay queued";
    // Byte by byte too.
    std::vector<std::string> bytes;
    // With one byte per round, every partial match has to survive from one Scan call to the next.
    // Only the index and the capture are compared for this run.
    for (char ch : c.text) bytes.emplace_back(1, ch);
    const Outcome b = ScanChunks(c.prompts, bytes);
    EXPECT_EQ(b.index, c.index);
    EXPECT_EQ(b.capture, c.capture);
  }
}

// The expected values follow from the earliest end. In "xababab" the prompt "abab" is complete
// after 5 bytes, which leaves "ab". In "aaab!" the third 'a' breaks "aab" after two letters, but
// the last two still form "aa", so the 'b' completes it with "a" captured. In "abcd." both prompts
// end at byte 4, and swapping their order changes the capture from "ab" to "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, PromptSplit,
    ::testing::Values(
        SplitCase{"a prompt split across two chunks matches when the second arrives",
                  {kPromptMail},
                  "list\r\nMAIL> next",
                  0,
                  "list\r",
                  " next"},
        SplitCase{"a Shift-JIS prompt is matched on its bytes across a split pair",
                  {kPromptColon, kPromptAbsenceNotice},
                  std::string("abc") + kPromptAbsenceNotice + "x",
                  1,
                  "abc",
                  "x"},
        SplitCase{"a self-overlapping prompt is found at its earliest end", {"abab"}, "xababab", 0, "x", "ab"},
        SplitCase{"a failed partial match falls back to the border that continues", {"aab"}, "aaab!", 0, "a", "!"},
        SplitCase{
            "the prompt that ends first wins over a lower index ending later", {"xyz", "ab"}, "-abxyz", 1, "-", "xyz"},
        SplitCase{"two prompts ending on the same byte give the lower index", {"cd", "bcd"}, "abcd.", 0, "ab", "."},
        SplitCase{
            "the longer of two same-end prompts still wins by its lower index", {"bcd", "cd"}, "abcd.", 0, "a", "."},
        SplitCase{"an empty prompt never matches", {"", "\r\n"}, "line\r\nnext", 1, "line", "next"},
        SplitCase{"a prompt text inside data matches there",
                  {kPromptLibrary},
                  "see \nLIB> in text\nLIB>",
                  0,
                  "see ",
                  " in text\nLIB>"}),
    qvtest::ByFault());

TEST(PromptScanner, ACaptureOfALongListingKeepsItsFirst49999Bytes) {
  std::string listing(60000, 'x');
  // Every 97th byte gets a letter that varies with its position ('a' at 0, 't' at 97, 'm' at 194),
  // so a capture that lost or repeated bytes would differ from the listing. In a plain run of 'x'
  // such a shift would go unseen.
  for (size_t i = 0; i < listing.size(); i += 97) listing[i] = static_cast<char>('a' + i % 26);
  const std::string text = listing + kPromptMail + "tail";
  for (size_t chunk : {text.size(), size_t{1460}, size_t{7}}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    std::vector<std::string> chunks;
    for (size_t i = 0; i < text.size(); i += chunk) chunks.push_back(text.substr(i, chunk));
    const Outcome o = ScanChunks({kPromptMail}, chunks);
    EXPECT_EQ(o.index, 0);
    EXPECT_EQ(o.capture, listing.substr(0, 49999));
    EXPECT_EQ(text.substr(o.consumed), "tail");
  }
}

TEST(PromptScanner, AFullCaptureIsNotCutIntoByAPromptThatStraddlesTwoRounds) {
  // 50,010 bytes, then a prompt split over two rounds: the text before the
  // prompt is longer than the capture, so the capture stays whole.
  const std::string listing(50010, 'y');
  const std::string text = listing + "<PROMPT>";
  // The first round ends with "<PR" and the second starts with "OMPT>". Those three bytes never
  // reached the full capture; cutting them from it anyway would leave 49,996 bytes instead of
  // 49,999.
  const Outcome o = ScanChunks({"<PROMPT>"}, SplitAt(text, listing.size() + 3));
  EXPECT_EQ(o.index, 0);
  EXPECT_EQ(o.capture.size(), 49999u);
}

// ScanChunks passes a null capture pointer here. The match must come out the same, and the string
// in the outcome stays untouched.
TEST(PromptScanner, WithoutACaptureNothingIsKept) {
  const Outcome o = ScanChunks({"\r\n"}, {"abc\r\n"}, false);
  EXPECT_EQ(o.index, 0);
  EXPECT_TRUE(o.capture.empty());
}

TEST(PromptScanner, AMustEndPromptOnlyStandsWhileTheTextEndsWithIt) {
  const std::vector<std::string> prompts = {"\r\n", kPromptColon};
  std::vector<std::string_view> views(prompts.begin(), prompts.end());
  // The flags run parallel to the prompts: the line end may match anywhere, the colon prompt only
  // counts at the end. Scan therefore returns -1 for the colon, and the caller has to ask
  // EndPromptStanding after a round.
  const BOOL mustEnd[2] = {FALSE, TRUE};
  CPromptScanner scanner;
  std::string capture;
  scanner.Begin(2, views.data(), mustEnd, &capture);
  int consumed = 0;
  const std::string first = std::string("name") + kPromptColon;
  EXPECT_EQ(scanner.Scan(first.data(), static_cast<int>(first.size()), &consumed), -1)
      << "a must-end prompt never matches while scanning";
  EXPECT_EQ(scanner.EndPromptStanding(), 1);
  EXPECT_EQ(scanner.Scan("more", 4, &consumed), -1);
  EXPECT_EQ(scanner.EndPromptStanding(), -1) << "text after it: it no longer stands at the end";
  EXPECT_EQ(scanner.Scan(kPromptColon, 3, &consumed), -1);
  EXPECT_EQ(scanner.EndPromptStanding(), 1);
  // The argument is the prompt's index, and the cut takes that prompt's three bytes off the end of
  // the capture. The first colon prompt stays in it, because the text "more" after it turned it
  // into ordinary data.
  scanner.CutCaptureBeforeEnd(1);
  EXPECT_EQ(capture, std::string("name") + kPromptColon + "more");
}

TEST(PromptScanner, AgreesWithThePlainReferenceOnOverlappingPrompts) {
  // Prompts built from two letters overlap each other and themselves.
  const std::vector<std::string> prompts = {"abaab", "baa", "aaab", "bb"};
  std::string text;
  uint32_t seed = 12345;
  for (int i = 0; i < 4000; ++i) {
    // The seed is constant, so a failing position comes back on each run; the unsigned arithmetic
    // wraps at 32 bits by definition. Bit 16 is used because the lowest bits of such a generator
    // repeat after very short periods.
    seed = seed * 1103515245 + 12345;
    text += (seed >> 16) & 1 ? 'a' : 'b';
  }
  size_t at = 0;
  while (at < text.size()) {
    const std::string rest = text.substr(at);
    const reference::Match want = reference::FirstPlainMatch(rest, prompts);
    std::vector<std::string> chunks;
    // The prompts are two to five letters long, so chunks of three make many of them straddle a
    // boundary.
    for (size_t i = 0; i < rest.size(); i += 3) chunks.push_back(rest.substr(i, 3));
    const Outcome got = ScanChunks(prompts, chunks);
    ASSERT_EQ(got.index, want.index) << "at " << at;
    if (want.index < 0) break;
    ASSERT_EQ(got.consumed, want.end) << "at " << at;
    ASSERT_EQ(got.capture, want.capture) << "at " << at;
    // The next search starts behind the matched prompt with a fresh scanner, as if only the unread
    // bytes were left. No prompt is empty, so end is at least 2 and the loop moves forward until
    // no prompt is found or the text runs out.
    at += want.end;
  }
}

TEST(HostPrompts, EachConstantHoldsTheCp932BytesOfItsText) {
  qvtest::TempDir dir;
  struct Row {
    const char* constant;
    const char* utf8;
  };
  const Row rows[] = {
      {kPromptLineEnd, "\r\n"},
      {kPromptColon, "\n："},
      {kPromptLibrary, "\nLIB>"},
      {kPromptMail, "\nMAIL>"},
      {kPromptAbsenceNotice, "不在通知："},
  };
  for (const Row& r : rows) EXPECT_EQ(std::string(r.constant), qvtest::Sjis(r.utf8)) << r.utf8;
  // CP932 pairs U+FF0D with 81 7C, whereas SHIFT_JIS tables commonly give those bytes to U+2212.
  // This shows which table the helper uses, on which the comparisons above rest.
  EXPECT_EQ(qvtest::Sjis("－"), "\x81\x7C") << "the full-width minus is CP932's, not SHIFT_JIS's";
}

}  // namespace
