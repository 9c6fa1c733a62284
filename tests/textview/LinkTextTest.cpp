// The link under a cell, the numbers a link names, and the link texts of
// the status bar and the menu.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Cp932.h"
#include "support/CaseName.h"
#include "textview/core/LinkText.h"

namespace {

// The kind is compared when a link is expected, so rows with an empty text carry 0 there as a
// filler.
struct CellRow {
  const char* fault;
  int column;
  std::string text;  // empty: no link
  int kind;
};

class LinkAtTable : public testing::TestWithParam<CellRow> {};

TEST_P(LinkAtTable, FindsTheLinkUnderTheCell) {
  //                       0         1         2
  //                       0123456789012345678901234
  const std::string line = "see #123 KEY abc12345";
  // KEY has a run of its own, at columns 9 to 11, so the table can show that a marked span is not
  // yet a link. The number lies at 4 to 7 and the ID at 13 to 20, which makes 21 the first column
  // past the end.
  LinkScanOptions options;
  options.highlightList = WordList({"KEY"});
  const LineRuns runs = GetLineAttributes(line, options);
  const CellRow& row = GetParam();
  const std::optional<LinkHit> hit = LinkAt(line, runs, row.column);
  if (row.text.empty()) {
    EXPECT_FALSE(hit.has_value());
  } else {
    // The check is fatal so that an empty optional is not dereferenced below.
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->text, row.text);
    EXPECT_EQ(hit->kind, row.kind);
  }
}

const CellRow kCells[] = {
    {"a click on the first character of a link finds it", 4, "#123", ATTR_MESSAGE_NUMBER},
    {"a click on the last character of a link finds it", 7, "#123", ATTR_MESSAGE_NUMBER},
    {"the cell after a link is plain text", 8, "", 0},
    {"text before the first run is plain", 0, "", 0},
    {"a highlighted word is no link", 10, "", 0},
    {"a link running to the line end keeps its shown case", 20, "abc12345", ATTR_MAIL_ADDRESS},
    {"a cell past the line end finds nothing", 21, "", 0},
    {"a negative column finds nothing", -1, "", 0},
};

INSTANTIATE_TEST_SUITE_P(Cells, LinkAtTable, testing::ValuesIn(kCells), qvtest::ByFault());

// Library 0 can stand for "no reference" because the parser refuses that number itself, as the row
// DL#0-1 shows.
struct ReferenceRow {
  const char* fault;
  const char* text;
  int library;  // 0: none
  int file;
};

class LibraryReferenceTable : public testing::TestWithParam<ReferenceRow> {};

TEST_P(LibraryReferenceTable, Parses) {
  const ReferenceRow& row = GetParam();
  const std::optional<LibraryReference> ref = ParseLibraryReference(row.text);
  if (row.library == 0) {
    EXPECT_FALSE(ref.has_value());
  } else {
    ASSERT_TRUE(ref.has_value());
    EXPECT_EQ(ref->library, row.library);
    EXPECT_EQ(ref->file, row.file);
  }
}

// The rows pair the largest int, 2147483647, with a file number one above it, which must be
// refused and not wrap. A reference has to match as a whole: DL#1-2-3 is not shortened to DL#1-2.
const ReferenceRow kReferences[] = {
    {"DL# gives library and file", "DL#12-3", 12, 3},
    {"LIB# in lower case", "lib#1-20", 1, 20},
    {"the largest int is taken", "DL#2147483647-2147483647", 2147483647, 2147483647},
    {"no library number", "LIB#-5", 0, 0},
    {"nothing after the dash", "DL#12-", 0, 0},
    {"no dash", "DL#12", 0, 0},
    {"a library number that overflows an int", "DL#99999999999-1", 0, 0},
    {"a file number one past the largest int", "DL#1-2147483648", 0, 0},
    {"library 0 names no library", "DL#0-1", 0, 0},
    {"a second dash is no file number", "DL#1-2-3", 0, 0},
    {"another prefix", "XL#1-2", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(References, LibraryReferenceTable, testing::ValuesIn(kReferences), qvtest::ByFault());

TEST(LinkText, MessageNumbers) {
  EXPECT_EQ(ParseMessageNumber("#12"), 12);
  EXPECT_EQ(ParseMessageNumber("#2147483647"), 2147483647);
  // Zero, a value past the largest int, a missing hash and a letter after the digits give no
  // number. The text is added to the message because the loop would not otherwise tell which one
  // failed.
  for (const char* bad : {"#", "#0", "#2147483648", "#99999999999", "12", "#1a", ""})
    EXPECT_FALSE(ParseMessageNumber(bad).has_value()) << bad;
}

TEST(LinkText, StatusAndCopyTexts) {
  // The link is kept as it is and the kind picks the words after it; a highlighted word gives an
  // empty text. The results are CP932, so the expected endings are converted from UTF-8 before
  // comparing. The copy label takes no kind.
  const std::string url = "http://x.jp/";
  EXPECT_EQ(LinkStatusText(url, ATTR_URL), url + qv::Utf8ToCp932(" を表示"));
  EXPECT_EQ(LinkStatusText("#12", ATTR_MESSAGE_NUMBER), "#12" + qv::Utf8ToCp932(" へｼﾞｬﾝﾌﾟ"));
  EXPECT_EQ(LinkStatusText("a@b.jp", ATTR_MAIL_ADDRESS), "a@b.jp" + qv::Utf8ToCp932(" へﾒｰﾙ予約"));
  EXPECT_EQ(LinkStatusText("DL#1-2", ATTR_LIBRARY_FILE), "DL#1-2" + qv::Utf8ToCp932(" をﾀﾞｳﾝﾛｰﾄﾞ予約"));
  EXPECT_EQ(LinkStatusText("KEY", ATTR_HIGHLIGHT), "");
  EXPECT_EQ(LinkCopyLabel("#12"), "#12" + qv::Utf8ToCp932(" をｺﾋﾟｰ"));
}

}  // namespace
