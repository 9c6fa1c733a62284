// The command line from random bytes: NUL bytes split the arguments. The
// parse never crashes and its state stays one of its two.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/core/CommandLineInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  CMyCommandLineInfo info;
  info.Parse(args);
  if (info.m_nParseState != CMyCommandLineInfo::kExpectFileName &&
      info.m_nParseState != CMyCommandLineInfo::kExpectPatternName) {
    std::abort();
  }
  if (info.m_nPatrolMode < 0 || info.m_nPatrolMode > 2 || info.m_nPatrolLevel < -1 || info.m_nPatrolLevel > 4) {
    std::abort();
  }
  if (info.m_strFileName.size() > CMyCommandLineInfo::kMaxParameter) std::abort();
  const UserParameter user = SplitUserParameter(info.m_strFileName);
  if (user.id.size() + user.password.size() + (user.hasPassword ? 1 : 0) != info.m_strFileName.size()) std::abort();
  return 0;
}
