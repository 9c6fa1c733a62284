// Opening a URL in the web browser the user set: the command line with the
// URL as one argument, started without a shell, or the desktop's own opener
// when no command line is set. The start itself goes through a launcher, so
// that tests can record it.
#pragma once

#include <string>
#include <vector>

class CNifDoc;

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // Starts the program with the arguments (argv[0] not among them), its
  // output going nowhere; false when it cannot be started.
  virtual bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) = 0;
  // The desktop's opener; false when it refused.
  virtual bool OpenWithSystem(const std::string& url) = 0;
};

// The installed launcher; null restores the one that really starts programs.
void SetUrlLauncher(UrlLauncher* launcher);
UrlLauncher& TheUrlLauncher();

// Hands the URL to a running browser by DDE. There is no DDE here: always false.
bool ExecuteBrowserDde(const CNifDoc& doc, const std::string& url);

// Opens the URL; false (after message 1110) when the browser could not be started.
bool OpenUrl(const CNifDoc& doc, const std::string& url);
