// What opening a link in the web browser is built from: the URL check, the
// "%1" substitution of the DDE message, and the browser's command line split
// into the program and its arguments. Starting the program is the caller's
// work: it passes the arguments on as they are, never through a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// "http://", "ftp://" or "gopher://" in any case, something after it, and
// only bytes from "-" to "~": the URLs the link recognizer gives.
bool IsOpenableUrl(std::string_view text);

// The first "%1" of the pattern replaced by the URL; a pattern without one
// gets a blank and the URL appended.
std::string SubstitutePlaceholder(std::string_view pattern, std::string_view url);

struct BrowserArgv {
  enum class Result {
    program,       // start argv[0] with argv
    systemOpener,  // no command line set: the system's opener takes the URL
    error,         // the command line cannot be run, or the URL is not one to open
  };
  Result result = Result::error;
  std::vector<std::string> argv;
};

// Splits the command line once (blanks and tabs separate outside double
// quotes; a quoted part groups and loses its quotes), then puts the URL into
// the argument that holds the first "%1", in place of it, or appends it as
// an argument of its own. A "%1" in the program itself, an unbalanced quote,
// an empty program and a URL that IsOpenableUrl refuses are errors.
BrowserArgv BuildBrowserArgv(std::string_view commandLine, std::string_view url);
