// The log-in script turned into its steps.
#include "patrol/LoginScript.h"

#include <gtest/gtest.h>

namespace {

using Step = CLoginScript::Step;
using Kind = CLoginScript::Step::Kind;

// Checks how CLoginScript::Parse divides a log-in script into steps that send, wait or pause. S, W
// and P build the expected steps, and each case compares them with the whole parsed list, so a
// missing, extra or misplaced step fails. Many cases concern Shift-JIS pairs, whose second byte
// may look like a control character of the script.
Step S(std::string text) { return {Kind::send, std::move(text)}; }
Step W(std::string text) { return {Kind::wait, std::move(text)}; }
Step P() { return {Kind::pause, {}, 500}; }

// `fault` puts the rule of the case into words and is printed when the case fails.
struct ScriptCase {
  const char* fault;
  std::string script;
  std::vector<Step> steps;
};

class LoginScriptSteps : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(LoginScriptSteps, AreTheScriptsMeaning) {
  const ScriptCase& c = GetParam();
  EXPECT_EQ(CLoginScript::Parse(c.script), c.steps) << c.fault;
}

// In "[\x83]]X" the first ] belongs to the pair 0x83 0x5D and only the second closes the wait,
// which leaves X to be sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginScriptSteps,
    ::testing::Values(ScriptCase{"a wait, then one byte at a time, then a CR",
                                 "[ID:]NIFTY'",
                                 {W("ID:"), S("N"), S("I"), S("F"), S("T"), S("Y"), S("\r")}},
                      ScriptCase{"* pauses 500 ms and LF is ignored", "A*\nB", {S("A"), P(), S("B")}},
                      ScriptCase{"CR is sent as it stands", "\r", {S("\r")}},
                      ScriptCase{"without its ] the rest of the script is skipped", "A[ID:NIFTY'", {S("A")}},
                      ScriptCase{"a ] that is a trail byte does not end the wait", "[\x83]]X", {W("\x83]"), S("X")}},
                      ScriptCase{"a trail ] with no real ] after it is no end", "[\x83]X", {}},
                      ScriptCase{"a Shift-JIS pair goes out whole", "\x82\xa0'", {S("\x82\xa0"), S("\r")}},
                      ScriptCase{"a pair whose trail byte is ' or * stays one character",
                                 "\x83\x27\x83\x2a",
                                 {S("\x83\x27"), S("\x83\x2a")}},
                      ScriptCase{"a lead byte as the last byte is sent alone", "A\x82", {S("A"), S("\x82")}},
                      ScriptCase{"an empty script has no steps", "", {}},
                      ScriptCase{"an empty wait is a step of nothing", "[]'", {W(""), S("\r")}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
