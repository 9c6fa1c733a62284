// Opening a local file with the program the user's desktop associates with
// its type. The GUI installs its implementation; the core's default opens
// nothing and answers failure.
#pragma once

#include <string>

namespace qv {

class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  // path: a native path of an existing local file. True when the desktop
  // took the file; nothing is waited for.
  virtual bool Open(const std::string& path) = 0;
};

// The installed opener (never null). Install(nullptr) restores the default.
DesktopOpener& Opener();
void InstallDesktopOpener(DesktopOpener* opener);

}  // namespace qv
