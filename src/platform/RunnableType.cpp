/*
 * Decides first by content and then by name whether a path would run as a program.
 * RunnableByContent checks the leading bytes and, failing those, the first meaningful line.
 * Otherwise the file name is matched against the patterns of RunnableGlobs, which joins the type
 * hierarchy and the name patterns of the MIME folders. That list is built by the first call that
 * needs it and then stays as it is for the life of the process.
 */
#include "platform/RunnableType.h"

#include <fnmatch.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

namespace qv {
namespace {

// MIME types that run, with every type the database derives from them.
constexpr const char* kRunnableTypes[] = {
    "application/x-executable",
    "application/x-pie-executable",
    "application/x-sharedlib",
    "application/x-shellscript",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/vnd.microsoft.portable-executable",
    "application/x-msi",
    "application/x-ms-shortcut",
    "application/x-bat",
    "application/x-java-archive",
    "text/x-python",
    "application/x-perl",
};

// Names that run even where no MIME database is installed.
constexpr const char* kRunnableGlobs[] = {
    "*.exe", "*.com",     "*.bat",  "*.cmd", "*.pif",      "*.scr", "*.msi", "*.lnk", "*.vbs",
    "*.wsf", "*.sh",      "*.bash", "*.csh", "*.ksh",      "*.zsh", "*.py",  "*.pyw", "*.pl",
    "*.rb",  "*.desktop", "*.so",   "*.run", "*.appimage", "*.jar", "*.elf",
};

struct Glob {
  std::string pattern;
  // When false, fnmatch folds case, so "*.exe" also matches "SETUP.EXE".
  bool caseSensitive;
};

// The user's folder comes first, then the system ones. Relative paths are ignored, and a folder
// need not exist: its files then simply yield no lines.
std::vector<std::string> MimeFolders() {
  std::vector<std::string> folders;
  const char* home = std::getenv("XDG_DATA_HOME");
  if (home && *home == '/') folders.push_back(std::string(home) + "/mime");
  else if (const char* h = std::getenv("HOME"); h && *h == '/')
    folders.push_back(std::string(h) + "/.local/share/mime");
  std::string dirs = std::getenv("XDG_DATA_DIRS") && *std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS")
                                                                                   : "/usr/local/share:/usr/share";
  std::stringstream in(dirs);
  for (std::string d; std::getline(in, d, ':');)
    if (!d.empty() && d[0] == '/') folders.push_back(d + "/mime");
  return folders;
}

// The name patterns of runnable types, read once from the database.
const std::vector<Glob>& RunnableGlobs() {
  static std::once_flag once;
  static std::vector<Glob> globs;
  // Threads that arrive during the first build wait for it. Afterwards the list never changes, so
  // the returned reference can be read without a lock.
  std::call_once(once, [] {
    std::multimap<std::string, std::string> parents;  // type -> parent type
    std::vector<std::pair<std::string, Glob>> all;
    for (const std::string& folder : MimeFolders()) {
      std::ifstream sub(folder + "/subclasses");
      for (std::string line; std::getline(sub, line);) {
        // A line reads "type parent". A type may have several parents, hence the multimap.
        const size_t sp = line.find(' ');
        if (sp != std::string::npos) parents.emplace(line.substr(0, sp), line.substr(sp + 1));
      }
      std::ifstream g2(folder + "/globs2");
      for (std::string line; std::getline(g2, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ls(line);
        for (std::string piece; std::getline(ls, piece, ':');) f.push_back(piece);
        // A line holds weight, type, pattern and optional flags: "50:text/x-c++src:*.C:cs" gives
        // four pieces and a case-sensitive "*.C". Fewer than three pieces hold no pattern.
        if (f.size() < 3) continue;
        const bool cs = f.size() > 3 && f[3].find("cs") != std::string::npos;
        all.push_back({f[1], {f[2], cs}});
      }
    }
    const std::set<std::string> roots(std::begin(kRunnableTypes), std::end(kRunnableTypes));
    std::map<std::string, bool> memo;
    auto runs = [&](auto&& self, const std::string& type, int depth) -> bool {
      if (roots.count(type)) return true;
      // A type enters memo only after its parents were tried, so memo cannot stop a cycle in the
      // data; the depth limit does.
      if (depth > 16) return false;
      if (auto it = memo.find(type); it != memo.end()) return it->second;
      bool r = false;
      auto [from, to] = parents.equal_range(type);
      for (auto it = from; it != to && !r; ++it) r = self(self, it->second, depth + 1);
      memo[type] = r;
      return r;
    };
    // This must wait until all folders are read, since one folder may give a type's pattern and
    // another its parent.
    for (auto& [type, glob] : all)
      if (runs(runs, type, 0)) globs.push_back(glob);
    for (const char* g : kRunnableGlobs) globs.push_back({g, false});
  });
  return globs;
}

// A file that cannot be opened gives no bytes and no lines, and so counts as not runnable here.
bool RunnableByContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[64] = {};
  in.read(head, sizeof head);
  const std::string_view h(head, static_cast<size_t>(in.gcount()));
  auto starts = [&](std::string_view m) { return h.substr(0, m.size()) == m; };
  // The literal is split after \x7f because E is a hex digit and would be taken into the escape. A
  // file shorter than a marker does not match it.
  if (starts("\x7f"
             "ELF") ||
      starts("#!") || starts("MZ"))
    return true;
  // A desktop launcher, perhaps after a BOM, blank lines or comments.
  std::ifstream text(path, std::ios::binary);
  std::string line;
  // The first line that is neither blank nor a comment decides, and the search gives up after 64
  // lines.
  for (int n = 0; n < 64 && std::getline(text, line); ++n) {
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    return line == "[Desktop Entry]";
  }
  return false;
}

}  // namespace

bool IsRunnableType(const std::string& path) {
  if (RunnableByContent(path)) return true;
  // Patterns describe bare file names, so the folders are cut off first: "/a.sh/readme" is tested
  // as "readme".
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (const Glob& g : RunnableGlobs())
    if (fnmatch(g.pattern.c_str(), name.c_str(), g.caseSensitive ? 0 : FNM_CASEFOLD) == 0) return true;
  return false;
}

}  // namespace qv
