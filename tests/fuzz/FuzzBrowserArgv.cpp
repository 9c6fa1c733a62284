// The browser's command line split with an arbitrary command line and URL:
// an openable URL appears exactly once, inside one argument that is not the
// program; any other URL is refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "TextFuzzSupport.h"
#include "textview/core/BrowserCommand.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t split = std::min<size_t>(data[0], size - 1);
  const bool raw = data[1] & 1;
  std::string commandLine(reinterpret_cast<const char*>(data) + 2, split > 1 ? split - 1 : 0);
  const std::string rest(reinterpret_cast<const char*>(data) + 1 + split, size - 1 - split);

  std::string url;
  if (raw) {
    url = rest;
  } else {
    // An openable URL holding the one "~" of the case: it marks where the URL went.
    url = "http://~";
    for (unsigned char c : rest) url += static_cast<char>('-' + c % ('~' - '-'));
    std::erase(commandLine, '~');
  }

  const BrowserArgv out = BuildBrowserArgv(commandLine, url);
  if (!IsOpenableUrl(url)) {
    Check(out.result == BrowserArgv::Result::error && out.argv.empty());
    return 0;
  }
  const std::string substituted = SubstitutePlaceholder(commandLine, url);
  Check(substituted.find(url) != std::string::npos);
  if (out.result != BrowserArgv::Result::program) {
    Check(out.argv.empty());
    return 0;
  }
  Check(!out.argv.empty() && !out.argv[0].empty());
  if (raw) return 0;
  size_t marks = 0;
  for (size_t k = 0; k < out.argv.size(); ++k) {
    const size_t at = out.argv[k].find('~');
    if (at == std::string::npos) continue;
    marks += static_cast<size_t>(std::count(out.argv[k].begin(), out.argv[k].end(), '~'));
    Check(k > 0 && at >= 7 && out.argv[k].compare(at - 7, url.size(), url) == 0);
  }
  Check(marks == 1);
  return 0;
}
