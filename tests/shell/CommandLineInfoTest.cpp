/*
 * Checks how the command line is turned into a user parameter, a pattern name, a patrol mode, a
 * level and the advanced flag. Each row of a table is parsed by a fresh object and compared field
 * by field, so that flags are tried before, after and between the plain parameters. A second test
 * splits the user parameter into id and password.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/core/CommandLineInfo.h"

namespace {

// The expected result of one command line. A level of -1 means that no level flag was given; the
// letters a to e give 0 to 4.
struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string file;
  std::string pattern;
  int mode;
  int level;
  int advanced;
};

TEST(CommandLineInfo, FlagsAndParametersInEveryPosition) {
  // Far too long to be taken, so the parameter after it must still become the user.
  const std::string longArg(5000, 'A');
  const Case cases[] = {
      {"nothing", {}, "", "", 0, -1, 0},
      {"r before the user", {"-r", "ABC12345;pw"}, "ABC12345;pw", "", 1, -1, 0},
      {"x after the user", {"ABC12345;pw", "-x"}, "ABC12345;pw", "", 2, -1, 0},
      {"slash and capital flag", {"/X", "/C", "ABC12345"}, "ABC12345", "", 2, 2, 0},
      {"levels a to e, the last wins", {"-a", "-e", "ABC12345"}, "ABC12345", "", 0, 4, 0},
      {"each level letter", {"-b", "-d", "-c"}, "", "", 0, 2, 0},
      {"z sets the advanced options", {"-z"}, "", "", 0, -1, 1},
      {"rp before the user takes the next plain parameter",
       {"-rp", "Weekly", "ABC12345;pw"},
       "ABC12345;pw",
       "Weekly",
       0,
       -1,
       0},
      {"rp after the user", {"ABC12345;pw", "-RP", "Weekly"}, "ABC12345;pw", "Weekly", 0, -1, 0},
      {"a flag between rp and its name cancels it", {"-rp", "-x", "ABC12345"}, "ABC12345", "", 2, -1, 0},
      {"a third plain parameter is ignored", {"ABC12345", "-rp", "P", "extra"}, "ABC12345", "P", 0, -1, 0},
      {"a second plain parameter without rp is ignored", {"ABC12345", "other"}, "ABC12345", "", 0, -1, 0},
      {"unknown flags are ignored", {"-q", "-abc", "--x", "-", "ABC12345"}, "ABC12345", "", 0, -1, 0},
      {"rp at the end without a name", {"ABC12345", "-rp"}, "ABC12345", "", 0, -1, 0},
      {"a very long parameter is ignored", {longArg, "ABC12345"}, "ABC12345", "", 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMyCommandLineInfo info;
    info.Parse(c.args);
    EXPECT_EQ(info.m_strFileName, c.file);
    EXPECT_EQ(info.m_strPatternName, c.pattern);
    EXPECT_EQ(info.m_nPatrolMode, c.mode);
    EXPECT_EQ(info.m_nPatrolLevel, c.level);
    EXPECT_EQ(info.m_bAdvanced, c.advanced);
    // Whatever was ignored on the way, parsing must end in one of the two states that wait for a
    // plain parameter.
    EXPECT_TRUE(info.m_nParseState == CMyCommandLineInfo::kExpectFileName ||
                info.m_nParseState == CMyCommandLineInfo::kExpectPatternName);
  }
}

// Only the first semicolon separates, so the password may contain more of them. A closing
// semicolon means an empty password was given, which hasPassword tells apart from none at all.
TEST(CommandLineInfo, TheUserParameterSplitsAtTheFirstSemicolon) {
  UserParameter p = SplitUserParameter("ABC12345;pw;x");
  EXPECT_EQ(p.id, "ABC12345");
  EXPECT_EQ(p.password, "pw;x");
  EXPECT_TRUE(p.hasPassword);
  p = SplitUserParameter("ABC12345;");
  EXPECT_TRUE(p.hasPassword);
  EXPECT_EQ(p.password, "");
  p = SplitUserParameter("ABC12345");
  EXPECT_FALSE(p.hasPassword);
  EXPECT_EQ(p.id, "ABC12345");
}

}  // namespace
