// The URL check, the "%1" substitution, and the browser's command line
// split into program and arguments with the URL placed once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CaseName.h"
#include "textview/core/BrowserCommand.h"

namespace {

TEST(BrowserCommand, OpenableUrls) {
  // The scheme matches in either case and one character after the slashes is enough. Semicolon,
  // bar, backquote and backslash are accepted, because the URL ends up as one element of an
  // argument list.
  for (const char* good : {"http://a", "HTTP://A.JP/x?y=1", "ftp://x", "Gopher://x/1", "http://a;b|c`d\\e"})
    EXPECT_TRUE(IsOpenableUrl(good)) << good;
  // Each entry breaks one rule: nothing after the slashes, a single slash, a scheme outside the
  // accepted ones, a blank, a quote, a byte above ASCII, a leading dash or a control character.
  for (const char* bad : {"", "http://", "ftp:/x", "mailto:a@b", "file:///etc/passwd", "http://a b", "http://a\"b",
                          "http://a\x80", "-http://a", "http://a\n"})
    EXPECT_FALSE(IsOpenableUrl(bad)) << bad;
}

TEST(BrowserCommand, PlaceholderSubstitution) {
  const std::string url = "http://x.jp/";
  // Only the three characters of the placeholder are replaced; the quotes around it stay in the
  // result.
  EXPECT_EQ(SubstitutePlaceholder("\"%1\"", url), "\"http://x.jp/\"");
  EXPECT_EQ(SubstitutePlaceholder("[open(%1)]", url), "[open(http://x.jp/)]");
  // A DDE message whose "%1" ends it ends with the URL.
  EXPECT_EQ(SubstitutePlaceholder("OpenURL %1", url), "OpenURL http://x.jp/");
  // Without "%1": a blank and the URL.
  EXPECT_EQ(SubstitutePlaceholder("browser -new", url), "browser -new http://x.jp/");
  // A second placeholder stays as literal text, the same rule the argument table checks with "b %1
  // %1".
  EXPECT_EQ(SubstitutePlaceholder("%1 and %1", url), "http://x.jp/ and %1");
}

// argv defaults to empty, so the rows for the system opener and for errors also demand that no
// arguments come back.
struct ArgvRow {
  const char* fault;
  std::string commandLine;
  std::string url;
  BrowserArgv::Result result;
  std::vector<std::string> argv = {};
};

class BrowserArgvTable : public testing::TestWithParam<ArgvRow> {};

// Result and arguments are both soft checks, so a wrong row shows the two together.
TEST_P(BrowserArgvTable, Splits) {
  const ArgvRow& row = GetParam();
  const BrowserArgv out = BuildBrowserArgv(row.commandLine, row.url);
  EXPECT_EQ(out.result, row.result);
  EXPECT_EQ(out.argv, row.argv);
}

using R = BrowserArgv::Result;
// Must stay above kArgvRows: both are built at run time, in the order they are defined in this
// file, and the rows copy this string.
const std::string kUrl = "http://x.jp/a";

// Quotes group but do not end an argument: b --x="a b"c loses its quotes and gives "b" and "--x=a
// bc", then the URL is appended because no placeholder was found. The error rows cover both halves
// of the input: a program that is empty, unbalanced or supplied by the URL, and a URL that is
// refused even when the command line itself is fine.
const ArgvRow kArgvRows[] = {
    {"the placeholder is replaced in its argument", "xdg-open %1", kUrl, R::program, {"xdg-open", kUrl}},
    {"without a placeholder the URL is appended as its own argument",
     "browser -new-window",
     kUrl,
     R::program,
     {"browser", "-new-window", kUrl}},
    {"a quoted program path with blanks is one argument",
     "\"/opt/My Browser/run\" --url=%1",
     kUrl,
     R::program,
     {"/opt/My Browser/run", "--url=" + kUrl}},
    {"only the first placeholder is replaced", "b %1 %1", kUrl, R::program, {"b", kUrl, "%1"}},
    {"tabs separate and runs of blanks make no empty arguments", "  b\t \t%1  ", kUrl, R::program, {"b", kUrl}},
    {"a quoted part groups inside an argument", "b --x=\"a b\"c", kUrl, R::program, {"b", "--x=a bc", kUrl}},
    {"empty quotes are an empty argument", "b \"\" %1", kUrl, R::program, {"b", "", kUrl}},
    {"a URL with shell characters stays one argument",
     "b %1",
     "http://x/a;b|c`d>e<f\\g",
     R::program,
     {"b", "http://x/a;b|c`d>e<f\\g"}},
    {"a program path that is not ASCII is kept byte for byte",
     "/opt/\xe3\x83\x96/run %1",
     kUrl,
     R::program,
     {"/opt/\xe3\x83\x96/run", kUrl}},
    {"a CP932 program path is kept byte for byte",
     "\"C:\\\x83\x75\x83\x89\\b.exe\" %1",
     kUrl,
     R::program,
     {"C:\\\x83\x75\x83\x89\\b.exe", kUrl}},
    {"an empty command line means the system opener", "", kUrl, R::systemOpener},
    {"a command line of blanks means the system opener", " \t ", kUrl, R::systemOpener},
    {"an unbalanced quote is an error", "\"/opt/b %1", kUrl, R::error},
    {"a placeholder in the program would let the URL choose it", "\"/opt/%1/run\" x", kUrl, R::error},
    {"the placeholder as the program is an error", "%1", kUrl, R::error},
    {"an empty quoted program is an error", "\"\" %1", kUrl, R::error},
    {"a URL that is no web link is refused", "b %1", "file:///etc/passwd", R::error},
    {"a URL that could pass as an option is refused", "b", "--help", R::error},
    {"a URL with a blank is refused", "b %1", "http://x/ -e", R::error},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, BrowserArgvTable, testing::ValuesIn(kArgvRows), qvtest::ByFault());

}  // namespace
