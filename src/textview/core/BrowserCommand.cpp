/*
 * Checks a link and turns it, with a configured command line, into an argument list for starting a
 * program. BuildBrowserArgv tests the URL first, then splits the command line, and puts the URL in
 * only after the split, so no byte of the URL can act as a separator or quote. Its result starts
 * as error and changes only on the two paths that succeed. SubstitutePlaceholder stands apart: it
 * works on one flat string and does not check the URL.
 */
#include "textview/core/BrowserCommand.h"

namespace {

constexpr std::string_view kPlaceholder = "%1";

// Folds A to Z only, whatever the locale; lowerPrefix must already be lower case, or its capitals
// match nothing.
bool StartsNoCase(std::string_view text, std::string_view lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != lowerPrefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsOpenableUrl(std::string_view text) {
  size_t scheme = 0;
  for (std::string_view prefix : {"http://", "ftp://", "gopher://"}) {
    if (StartsNoCase(text, prefix)) {
      scheme = prefix.size();
      break;
    }
  }
  if (scheme == 0 || text.size() == scheme) return false;
  for (char c : text)
    if (c < '-' || c > '~') return false;
  return true;
}

std::string SubstitutePlaceholder(std::string_view pattern, std::string_view url) {
  const size_t at = pattern.find(kPlaceholder);
  std::string out;
  if (at == std::string_view::npos) {
    out.reserve(pattern.size() + 1 + url.size());
    out.append(pattern).append(" ").append(url);
  } else {
    out.reserve(pattern.size() - kPlaceholder.size() + url.size());
    out.append(pattern.substr(0, at)).append(url).append(pattern.substr(at + kPlaceholder.size()));
  }
  return out;
}

BrowserArgv BuildBrowserArgv(std::string_view commandLine, std::string_view url) {
  BrowserArgv out;
  if (!IsOpenableUrl(url)) return out;

  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool inQuotes = false;
  for (char c : commandLine) {
    if (inQuotes) {
      if (c == '"') inQuotes = false;
      else current += c;
    } else if (c == '"') {
      inQuotes = true;
      inArgument = true;  // "" is an argument, empty
    } else if (c == ' ' || c == '\t') {
      if (inArgument) args.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inQuotes) return out;
  if (inArgument) args.push_back(std::move(current));

  if (args.empty()) {
    out.result = BrowserArgv::Result::systemOpener;
    return out;
  }
  // A line such as "" %1 in which the quotes hold nothing gives an empty first argument, so there
  // is no program to start.
  if (args[0].empty()) return out;

  bool placed = false;
  for (size_t k = 0; k < args.size() && !placed; ++k) {
    const size_t at = args[k].find(kPlaceholder);
    if (at == std::string::npos) continue;
    if (k == 0) return out;  // the URL would choose the program
    args[k].replace(at, kPlaceholder.size(), url);
    placed = true;
  }
  if (!placed) args.emplace_back(url);
  out.result = BrowserArgv::Result::program;
  out.argv = std::move(args);
  return out;
}
