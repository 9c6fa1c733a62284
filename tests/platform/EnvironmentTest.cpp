/*
 * Checks that %NAME% parts of a text are replaced from the process environment, that whatever is
 * not a known name stays as written, and that the result obeys a size limit.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Environment.h"

#include "support/TestValues.h"

namespace {

using qvtest::EnvVar;

}  // namespace

TEST(Environment, ExpandsKnownNamesAndKeepsTheRestAsWritten) {
  EnvVar dir("QVTEST_DIR", "/data/q");
  EnvVar empty("QVTEST_EMPTY", "");
  // Clears a value that the shell running the tests might have set.
  unsetenv("QVTEST_UNKNOWN");
  struct Case {
    const char* name;
    const char* in;
    const char* out;
  } cases[] = {
      {"known name", "%QVTEST_DIR%/log", "/data/q/log"},
      {"twice", "%QVTEST_DIR%%QVTEST_DIR%", "/data/q/data/q"},
      {"empty value", "a%QVTEST_EMPTY%b", "ab"},
      {"unknown name stays", "%QVTEST_UNKNOWN%/x", "%QVTEST_UNKNOWN%/x"},
      {"lone percent stays", "50% off", "50% off"},
      {"percent at the end stays", "%QVTEST_DIR%%", "/data/q%"},
      {"empty name stays", "a%%b", "a%%b"},
      {"no percent", "plain", "plain"},
      {"empty text", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::ExpandEnvironmentStrings(c.in), c.out) << c.name;
}

// The limit is all or nothing: a result that is too long returns the original text, never a cut
// one. With the default limit, 258 + 1 bytes and the terminator just fit in 260; one more byte
// does not, until the caller passes a larger limit.
TEST(Environment, ResultThatDoesNotFitLeavesTheTextUnexpanded) {
  EnvVar longValue("QVTEST_LONG", std::string(300, 'x'));
  EXPECT_EQ(qv::ExpandEnvironmentStrings("%QVTEST_LONG%"), "%QVTEST_LONG%");
  // The limit counts the terminator, as the Win32 buffer does: 259 bytes fit, 260 do not.
  EnvVar fits("QVTEST_FIT", std::string(258, 'y'));
  EXPECT_EQ(qv::ExpandEnvironmentStrings("%QVTEST_FIT%z"), std::string(258, 'y') + "z");
  EXPECT_EQ(qv::ExpandEnvironmentStrings("%QVTEST_FIT%zz"), "%QVTEST_FIT%zz");
  EXPECT_EQ(qv::ExpandEnvironmentStrings("%QVTEST_FIT%zz", 1000), std::string(258, 'y') + "zz");
}
