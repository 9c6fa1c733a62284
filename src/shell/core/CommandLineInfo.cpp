/*
 * Reads the arguments one by one with a small state: a plain parameter goes to the file name or
 * the pattern name depending on the flag before it. Parse strips the flag sign and ParseParam does
 * the rest.
 */
#include "shell/core/CommandLineInfo.h"

#include <cctype>

namespace {

// The name must be given in lower case, as only the flag is folded.
bool SameFlag(std::string_view flag, std::string_view name) {
  if (flag.size() != name.size()) return false;
  for (size_t i = 0; i < flag.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(flag[i])) != name[i]) return false;
  }
  return true;
}

}  // namespace

void CMyCommandLineInfo::ParseParam(std::string_view param, bool flag, bool /*last*/) {
  if (flag) {
    if (SameFlag(param, "rp")) {
      m_nParseState = kExpectPatternName;
      return;
    }
    if (SameFlag(param, "r")) {
      m_nPatrolMode = 1;
    } else if (SameFlag(param, "x")) {
      m_nPatrolMode = 2;
    } else if (SameFlag(param, "z")) {
      m_bAdvanced = 1;
    } else if (param.size() == 1) {
      // "c" gives level 2; other single letters change no level.
      const int c = std::tolower(static_cast<unsigned char>(param[0]));
      if (c >= 'a' && c <= 'e') m_nPatrolLevel = c - 'a';
    }
    // Any flag other than "rp" also cancels a pattern name still awaited.
    m_nParseState = kExpectFileName;
    return;
  }
  if (param.size() > kMaxParameter) return;
  if (m_strFileName.empty() && m_nParseState == kExpectFileName) {
    m_strFileName = param;
  } else if (m_strPatternName.empty() && m_nParseState == kExpectPatternName) {
    m_strPatternName = param;
    m_nParseState = kExpectFileName;
  }
}

void CMyCommandLineInfo::Parse(const std::vector<std::string>& arguments) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view a = arguments[i];
    const bool flag = !a.empty() && (a[0] == '-' || a[0] == '/');
    if (flag) a.remove_prefix(1);
    ParseParam(a, flag, i + 1 == arguments.size());
  }
}

UserParameter SplitUserParameter(std::string_view parameter) {
  UserParameter p;
  const size_t semicolon = parameter.find(';');
  if (semicolon == std::string_view::npos) {
    p.id = parameter;
    return p;
  }
  p.id = parameter.substr(0, semicolon);
  // Later semicolons belong to the password: "A;b;c" gives "A" and "b;c". "A;" counts as having a
  // password, though an empty one.
  p.password = parameter.substr(semicolon + 1);
  p.hasPassword = true;
  return p;
}
