// Which web browser the system opens links with, as the user document takes
// it for a new user's link settings. It only answers; starting the browser
// is the link code's business.
#pragma once

#include <string>

namespace qv {

struct SystemBrowserInfo {
  std::string command;         // the program and its arguments; "%1" stands for the URL
  std::string ddeApplication;  // empty: no DDE
  std::string ddeTopic;
  std::string ddeMessage;  // "%1" stands for the URL
};

// The desktop's opener for links. There is no DDE here, so both DDE names
// are empty and a caller's use-DDE setting becomes 0. The command is one
// program and its arguments; whoever starts it passes them on as they are,
// never through a shell.
SystemBrowserInfo SystemBrowser();

}  // namespace qv
