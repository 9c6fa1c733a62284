// The program's command line: flags begin with "-" or "/" and compare without
// case ("r", "x", "a" to "e", "z", "rp"); the first plain parameter is the
// user parameter ("ID" or "ID;password"), the one after "rp" the reservation
// pattern's name. Unknown flags and a third plain parameter are ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CMyCommandLineInfo {
 public:
  enum State : int { kExpectFileName = 1, kExpectPatternName = 5 };
  // A parameter longer than this is ignored (no ID, password or pattern name comes near it).
  static constexpr size_t kMaxParameter = 1024;

  // One parameter: a flag without its "-" or "/", or a plain parameter.
  void ParseParam(std::string_view param, bool flag, bool last);
  // Every argument after the program's name.
  void Parse(const std::vector<std::string>& arguments);

  int m_nParseState = kExpectFileName;
  std::string m_strFileName;  // the user parameter
  std::string m_strPatternName;
  int m_nPatrolMode = 0;    // 0 none, 1 "r", 2 "x"
  int m_nPatrolLevel = -1;  // 0..4 for "a".."e"
  int m_bAdvanced = 0;      // "z"
};

// The user parameter split at its first ";": the ID and, after it, the password.
struct UserParameter {
  std::string id;
  std::string password;
  bool hasPassword = false;
};
UserParameter SplitUserParameter(std::string_view parameter);
