/*
 * Works out the folders the setup reads from and writes to, from the environment, the user's
 * settings and the text typed on the folder page. Typed text passes through ExpandFolderText, then
 * the checks in FolderFromText, and only then does MakeFolderPath touch the disk. The other
 * functions compute paths without creating anything themselves. Environment variables are read
 * anew on each call, so a change to them shows up at once.
 */
#include "setup/core/FolderPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/Settings.h"

namespace qv::setup {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string Home() { return Env("HOME"); }

// A digit is refused in first place, so "$1" is not taken for a variable.
bool IsNameChar(char c, bool first) {
  return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (!first && c >= '0' && c <= '9');
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  // "/opt/q/setup" gives "/opt/q/", and a bare "setup" gives "./", so a file name can always be
  // appended.
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string OwnFolder() {
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  // readlink adds no terminating zero, so the length has to come from n.
  return FolderOf(std::string(buf.data(), static_cast<size_t>(n)));
}

std::optional<std::string> ExpandFolderText(const std::string& text) {
  std::string out;
  size_t i = 0;
  // Only "~" alone or "~/..." is expanded. "~name" stays as written and later fails the absolute
  // path check.
  if (!text.empty() && text[0] == '~' && (text.size() == 1 || text[1] == '/')) {
    std::string home = Home();
    if (home.empty()) return std::nullopt;
    out = home;
    i = 1;
  }
  while (i < text.size()) {
    char c = text[i];
    // A "$" as the last character is kept literally.
    if (c != '$' || i + 1 >= text.size()) {
      out += c;
      ++i;
      continue;
    }
    std::string name;
    size_t next;
    if (text[i + 1] == '{') {
      size_t close = text.find('}', i + 2);
      if (close == std::string::npos) return std::nullopt;
      name = text.substr(i + 2, close - i - 2);
      next = close + 1;
      if (name.empty()) return std::nullopt;
      for (size_t k = 0; k < name.size(); ++k)
        if (!IsNameChar(name[k], k == 0)) return std::nullopt;
    } else {
      size_t end = i + 1;
      while (end < text.size() && IsNameChar(text[end], end == i + 1)) ++end;
      if (end == i + 1) {  // "$" not followed by a name stays as written
        out += c;
        ++i;
        continue;
      }
      name = text.substr(i + 1, end - i - 1);
      next = end;
    }
    const char* value = std::getenv(name.c_str());
    // An unset variable fails the whole text, while one set to an empty value just adds nothing.
    // The value is appended as it is, and a "$" inside it is not expanded again.
    if (!value) return std::nullopt;
    out += value;
    i = next;
  }
  return out;
}

std::optional<std::string> FolderFromText(const std::string& text) {
  if (text.empty()) return std::nullopt;
  auto expanded = ExpandFolderText(text);
  if (!expanded) return std::nullopt;
  std::string folder = *expanded;
  // Measured after expansion and before the "/" is added: "/a" is too short, "/ab" passes, and 255
  // bytes can become 256 in the result.
  if (folder.size() <= 2 || folder.size() >= 256) return std::nullopt;
  if (folder[0] != '/') return std::nullopt;
  for (unsigned char c : folder)
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool MakeFolderPath(std::string& path, std::vector<std::string>* madeOut) {
  auto checked = FolderFromText(path);
  if (!checked) return false;
  const std::string& folder = *checked;
  std::vector<std::string> made;
  auto undo = [&] {
    // Deepest first, as a parent can be removed only once it is empty. Folders that existed before
    // are not in the list and stay.
    for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
  };
  // Starts after the root slash and relies on the trailing one: "/opt/Quorvel/" yields "/opt" and
  // then "/opt/Quorvel".
  for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    std::string level = folder.substr(0, slash);
    // In "/a//b/" the second slash would give "/a/", which the previous round has already handled.
    if (level.empty() || level.back() == '/') continue;  // "//"
    if (::mkdir(level.c_str(), 0755) == 0) {
      made.push_back(level);
      continue;
    }
    // mkdir reports EEXIST for plain files too, so the kind is checked. A symbolic link to a
    // folder is accepted.
    if (errno == EEXIST && IsDirectory(level)) continue;
    undo();
    return false;
  }
  // An existing folder may lack permissions: creating files in it takes both write and search
  // rights.
  if (!IsDirectory(folder) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
    undo();
    return false;
  }
  // The caller's text changes only on success, so after a failure it still holds what was typed.
  path = folder;
  if (madeOut) *madeOut = made;
  return true;
}

bool SameFolder(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // A folder that cannot be examined counts as different.
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string SettingsFilePath() {
  std::string dir = Env("QUORVEL_CONFIG_DIR");
  if (dir.empty()) {
    std::string base = Env("XDG_CONFIG_HOME");
    if (base.empty()) base = Home().empty() ? std::string("/tmp") : Home() + "/.config";
    dir = base + "/Quorvel";
  }
  return dir + "/settings.ini";
}

std::string ProposedFolder() {
  Settings settings(SettingsFilePath());
  std::string module = settings.GetString("Settings", "ModulePath");
  if (!module.empty()) {
    // Removes one trailing slash but leaves a lone "/" alone, which would otherwise become empty.
    if (module.size() > 1 && module.back() == '/') module.pop_back();
    return module;
  }
  if (::geteuid() == 0) return "/opt/Quorvel";
  return Home() + "/.local/opt/Quorvel";
}

std::string DataHome() {
  std::string d = Env("XDG_DATA_HOME");
  if (!d.empty()) return d;
  return Home() + "/.local/share";
}

std::string ApplicationsFolder() { return DataHome() + "/applications"; }
std::string IconThemeFolder() { return DataHome() + "/icons/hicolor"; }
std::string InstallRecordPath() { return DataHome() + "/quorvel/install-record"; }

// The first line with the key decides: if its value is unquoted or not absolute, the result is
// empty and later lines are not read.
std::string DesktopFolder() {
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty()) config = Home() + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DESKTOP_DIR=";
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
    value = value.substr(1, value.size() - 2);
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) {
        // A backslash is dropped and the next character taken literally, so \$HOME at the start is
        // not expanded.
        out += value[++i];
      } else if (value.compare(i, 5, "$HOME") == 0 && i == 0) {
        out += Home();
        // Together with the loop's ++i this passes the five characters of "$HOME". With home
        // "/home/u", "$HOME/Desktop/" ends up as "/home/u/Desktop".
        i += 4;
      } else {
        out += value[i];
      }
    }
    if (out.empty() || out[0] != '/') return {};
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
  }
  return {};
}

}  // namespace qv::setup
