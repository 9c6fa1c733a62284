// quorvel-patrol: opens (or makes) a user's store, sets one access point on a
// serial device or a Telnet host, runs one auto patrol or a log-in only
// without a window, prints the event log and exits with the patrol's result.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ConsoleUi.h"
#include "line/NifLine.h"
#include "patrol/AccessPoint.h"
#include "platform/Cp932.h"
#include "platform/File.h"
#include "platform/Settings.h"
#include "platform/UiServices.h"
#include "shell/core/HeadlessMainFrame.h"
#include "store/EventEntry.h"
#include "store/NifDoc.h"
#include "store/UserIdPath.h"
#include "textview/core/ComDoc.h"

namespace {

// A value of -1 in level, timeoutMs or idleMs means the option was not given.
struct Options {
  std::string data;
  std::string id;
  std::string password;
  std::string device;
  std::string telnetHost;
  std::string telnetPort;
  bool routeGiven = false;
  int route = ROUTE_TELNET;
  int level = -1;
  int timeoutMs = -1;
  int idleMs = -1;
  int boundSeconds = 600;
  bool loginOnly = false;
};

// Returns the exit status so that main can print the text and leave in one statement.
int Usage() {
  std::fprintf(stderr,
               "usage: quorvel-patrol --data DIR --id USERID [--password PW]\n"
               "                      (--device TTY | --telnet HOST:PORT)\n"
               "                      [--route 0-7] [--level 0-4] [--timeout MS] [--idle MS]\n"
               "                      [--bound SECONDS] [--login-only]\n"
               "Opens DIR/USERID/USERID.NIF (a new user's store when the folder is missing;\n"
               "the password from --password or QUORVEL_PASSWORD),\n"
               "runs one session on the serial device TTY (carrier not watched) or over Telnet\n"
               "to HOST:PORT (exactly one of the two; route 5 unless --route is given) and\n"
               "prints the event log. Exit status: 0 when the patrol ended normally, else the result code\n"
               "without its sign (2 time-out, 4 line lost, 13 password error, ...); 64 for a\n"
               "usage or store error; 70 when the session did not end within the bound.\n");
  return 64;
}

// "HOST:PORT": a host name (or an IPv6 address in brackets) and a port of 1 to 65535.
bool SplitHostPort(const std::string& text, std::string* host, std::string* port) {
  // Splits at the last colon, so "[::1]:23" gives "[::1]" and "23"; the brackets are removed
  // below.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  std::string h = text.substr(0, colon);
  const std::string p = text.substr(colon + 1);
  if (h.front() == '[') {
    if (h.size() < 3 || h.back() != ']') return false;
    h = h.substr(1, h.size() - 2);
  } else if (h.find(':') != std::string::npos) {
    // Without brackets, a second colon leaves it unclear where the address ends and the port
    // starts.
    return false;
  }
  for (char c : h) {
    // Refuses blanks, control characters, slashes and non-ASCII bytes. The cast catches bytes from
    // 0x7f up whether or not plain char is signed.
    if (c <= ' ' || c == '/' || c == '\\' || static_cast<unsigned char>(c) >= 0x7f) return false;
  }
  if (p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
  // At most five digits are left, so strtol cannot overflow. Writing the number back drops leading
  // zeros: "00023" becomes "23". The outputs are set only once every check has passed.
  const long n = std::strtol(p.c_str(), nullptr, 10);
  if (n < 1 || n > 65535) return false;
  *host = h;
  *port = std::to_string(n);
  return true;
}

bool Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves the loop's own i past the value. The next argument is taken whatever it looks like,
    // even when it begins with two dashes.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    auto number = [&](int* out) {
      std::string text;
      if (!value(&text)) return false;
      char* end = nullptr;
      const long n = std::strtol(text.c_str(), &end, 10);
      // Refuses empty text, trailing characters and values that do not fit an int; -1 is let
      // through and equals the unset mark of the optional settings.
      if (end == text.c_str() || *end != '\0' || n < -1 || n > 100000000) return false;
      *out = static_cast<int>(n);
      return true;
    };
    bool ok = true;
    if (arg == "--data") ok = value(&o->data);
    else if (arg == "--id") ok = value(&o->id);
    else if (arg == "--password") ok = value(&o->password);
    else if (arg == "--device") ok = value(&o->device);
    else if (arg == "--telnet") {
      std::string text;
      ok = value(&text) && SplitHostPort(text, &o->telnetHost, &o->telnetPort);
    } else if (arg == "--route") {
      ok = number(&o->route) && o->route >= 0 && o->route <= 7;
      o->routeGiven = true;
    } else if (arg == "--level") ok = number(&o->level) && o->level >= 0 && o->level <= 4;
    else if (arg == "--timeout") ok = number(&o->timeoutMs);
    else if (arg == "--idle") ok = number(&o->idleMs);
    else if (arg == "--bound") ok = number(&o->boundSeconds) && o->boundSeconds > 0;
    else if (arg == "--login-only") o->loginOnly = true;
    else ok = false;
    if (!ok) return false;
  }
  // The password may come from the environment, out of the process list.
  if (o->password.empty()) {
    if (const char* env = std::getenv("QUORVEL_PASSWORD")) o->password = env;
  }
  // Comparing the two flags with != is an exclusive or: giving both a device and a Telnet host
  // fails, as does giving neither.
  const bool oneLine = o->device.empty() != o->telnetHost.empty();
  return !o->data.empty() && !o->id.empty() && !o->password.empty() && oneLine;
}

}  // namespace

int main(int argc, char** argv) {
  // With the signal ignored, a write beyond the file size limit fails with an error that can be
  // handled instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);
  Options o;
  if (!Parse(argc, argv, &o)) return Usage();
  // The ID becomes a folder name: only the service's form, in capitals.
  if (!UserArchivePath(o.data, o.id)) {
    std::fprintf(stderr, "quorvel-patrol: --id takes a user ID of three letters and five digits\n");
    return 64;
  }
  // Makes a relative folder absolute, so that the paths built from it do not depend on the working
  // directory. front() is valid because Parse refuses an empty folder.
  if (o.data.front() != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return Usage();
    o.data = std::string(cwd) + "/" + o.data;
  }
  if (!qv::File::IsDirectory(o.data) && !qv::File::CreateFolder(o.data)) {
    std::fprintf(stderr, "quorvel-patrol: cannot make %s\n", o.data.c_str());
    return 64;
  }
  // The program's settings live beside the data unless the caller chose a place.
  if (!std::getenv("QUORVEL_CONFIG_DIR")) setenv("QUORVEL_CONFIG_DIR", (o.data + "/.config").c_str(), 1);
  // Serial port 1 is the device given.
  if (!o.device.empty()) qv::Settings::App().WriteString("Settings", "ComDevice1", o.device);

  ConsoleUi ui;
  // The services point at a local object, so every way out from here on first resets them to null.
  qv::InstallUiServices(&ui);
  // Stays 64 unless a session starts, so a failed start shares the status of a usage or store
  // error.
  int status = 64;
  {
    // The frame is built on this document and lives in an inner block, so it is gone before the
    // events are printed and the document is closed.
    CNifDoc doc;
    UseCompositionDocuments(doc);
    doc.SetSettings(&qv::Settings::App());
    CNifDoc::OpenRequest request;
    request.dataFolder = o.data;
    request.password = o.password;
    request.hasPassword = true;
    request.patrolLevel = o.level;
    // Worked out again because o.data may have become absolute since the ID was checked.
    const std::string path = *UserArchivePath(o.data, o.id);
    if (!doc.OnOpenDocument(path, request)) {
      std::fprintf(stderr, "quorvel-patrol: cannot open the store %s\n", path.c_str());
      qv::InstallUiServices(nullptr);
      return 64;
    }
    // Applied after opening, so that values given on the command line win over what opening left
    // in the document.
    if (o.timeoutMs >= 0) doc.m_nTimeout = o.timeoutMs;
    if (o.idleMs >= 0) doc.m_nIdleTime = o.idleMs;
    {
      HeadlessMainFrame frame(doc);
      CAccessPoint ap;
      if (!o.telnetHost.empty()) {
        ap.m_nLine = ACCESS_LINE_TELNET;
        ap.m_strTelnetName = o.telnetHost;
        ap.m_strTelnetPort = o.telnetPort;
        ap.m_nRoute = o.routeGiven ? o.route : ROUTE_TELNET;
        ap.m_strAPName = o.telnetHost;
      } else {
        ap.m_nLine = ACCESS_LINE_SERIAL;
        // Matches the ComDevice1 setting written above with the path of the device.
        ap.m_nPort = 1;
        ap.m_nCdAlwaysOn = 1;  // a pseudo-terminal has no carrier line
        // Without --route this is ROUTE_TELNET too, the default in Options, even on a serial line.
        ap.m_nRoute = o.route;
        ap.m_strAPName = o.device;
      }
      frame.Connections().Add(ap);
      if (!frame.StartSession(!o.loginOnly)) {
        std::fprintf(stderr, "quorvel-patrol: no session started\n");
      } else if (!frame.WaitForSessionEnd(o.boundSeconds * 1000)) {
        std::fprintf(stderr, "quorvel-patrol: the session did not end within %d s\n", o.boundSeconds);
        status = 70;
        // The result is recorded before abort is set, so whoever reacts to abort finds it in
        // place. The exit status stays 70 and does not follow this result.
        frame.Line().Context().SetResult(PATROL_CANCELLED);
        frame.Line().Context().abort.Set();
      } else {
        const int result = frame.Line().GetLastExitCode();
        // Result codes are negative on failure, and an exit status cannot be: -4 becomes 4.
        status = result < 0 ? -result : result;
        std::printf("result: %d\n", result);
      }
      // A line still up (log-in only, stay online) goes with the frame.
      frame.Line().HangUp(TRUE);
    }
    // Runs after every outcome of the session, time-out and failed start included, and after the
    // hang-up, so the log printed here is as complete as the document's.
    for (int i = 0; i < doc.GetEventCount(); ++i) {
      std::printf("%s\n", qv::Cp932ToUtf8(doc.GetEvent(i)->m_strText).c_str());
    }
    // Saving comes before closing, while the document is still open.
    doc.SaveModified();
    doc.OnCloseDocument();
  }
  qv::InstallUiServices(nullptr);
  return status;
}
