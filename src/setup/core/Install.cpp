/*
 * Writes the shortcut files, the ModulePath setting and the install record, lists a dry run, and
 * removes a recorded install. MakeShortcuts logs into g_installLog, and WriteModulePathAndRecord
 * later merges that log with the previous record and saves it as text, so the shortcuts must be
 * made first to be listed there. Uninstall parses that text back and holds each listed path
 * against the recorded root folders before it removes anything. ShortcutFiles feeds both the real
 * run and the dry run, so the two agree on paths, bytes and modes.
 */
#include "setup/core/Install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Settings.h"
#include "setup/core/DesktopEntry.h"
#include "setup/core/FolderPath.h"
#include "setup/core/RunningLock.h"
#include "setup/core/SetupStrings.h"
#include "setup/core/Sha256.h"

namespace qv::setup {
namespace {

constexpr const char* kRecordHeader = "# Quorvel install record 1";

// The path must contain a slash. "/opt/q" gives "/opt"; "/opt" gives "/", which needs its own case
// because the text before that slash is empty.
std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A lone "/" stays as it is, so the root never turns into an empty string.
std::string NoTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Uses lstat, so a symbolic link to a regular file does not count: MissingRequiredFiles reports it
// as missing and Uninstall keeps it.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A dangling symbolic link counts as existing too, because lstat looks at the link itself.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The first existing ancestor of folder, so that MakeFolders starts there.
std::string ExistingBase(const std::string& folder) {
  std::string base = folder;
  while (base.size() > 1 && !Exists(base)) base = ParentOf(base);
  return base;
}

// The folder levels that writing into folder would make.
std::vector<std::string> FoldersToMake(const std::string& folder) {
  std::vector<std::string> out;
  // Walks upward until a level exists, then the reversal puts parents first, the order in which
  // MakeFolders makes them. With only /home/u present, "/home/u/a/b/" gives /home/u/a, then
  // /home/u/a/b.
  for (std::string f = NoTrailingSlash(folder); f.size() > 1 && !Exists(f); f = ParentOf(f)) out.push_back(f);
  std::reverse(out.begin(), out.end());
  return out;
}

struct Entry {
  std::string path;
  std::string bytes;
  unsigned mode;
};

// dest must end in "/", since the program name is appended directly.
std::vector<Entry> ShortcutFiles(const std::string& dest, const IconFiles& icons) {
  std::vector<Entry> out;
  out.push_back({IconPngPath(), icons.png48, 0644});
  out.push_back({IconSvgPath(), icons.svg, 0644});
  std::string entry = DesktopEntryText(dest + "quorvel", IconPngPath());
  out.push_back({MenuEntryPath(), entry, 0644});
  if (!DesktopCopyPath().empty()) out.push_back({DesktopCopyPath(), entry, 0755});
  return out;
}

bool HasControl(const std::string& s) {
  // Without the cast, bytes from 0x80 up, as in UTF-8 names, would be negative where char is
  // signed and would count as control characters.
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// A clean absolute path: no "." or ".." parts, no doubled "/".
bool IsCleanAbsolute(const std::string& p) {
  if (p.size() < 2 || p[0] != '/' || HasControl(p)) return false;
  // IsSafeRelativeName refuses a slash at either end, so both are taken off first: "/opt/q/" is
  // checked as "opt/q".
  return IsSafeRelativeName(NoTrailingSlash(p).substr(1));
}

// Empty when the path cannot be resolved, for example because it does not exist; InsideRoots takes
// that as not inside.
std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  return ::realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

// root must come without a trailing slash. The character after the prefix has to be "/", so
// "/opt/quorvel2" is not under "/opt/quorvel".
bool Under(const std::string& path, const std::string& root) {
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          (root == "/" || path[root.size()] == '/'));
}

// TRUE when path lies in one of the roots, by its text and by the real
// folder that holds it (no symbolic link leads out).
bool InsideRoots(const std::string& path, const std::vector<std::string>& roots, bool allowRoot) {
  if (!IsCleanAbsolute(path)) return false;
  for (auto& root : roots) {
    if (!Under(path, root) || (path == root && !allowRoot)) continue;
    std::string realRoot = RealPath(root);
    // Resolves the parent and not the path itself, since unlink and rmdir act on the last name
    // without following it. A path equal to its root is resolved directly, because its parent lies
    // outside the root.
    std::string realParent = RealPath(path == root ? root : ParentOf(path));
    // Both sides are resolved, so a root that is itself reached through a link still matches its
    // own contents.
    if (!realRoot.empty() && !realParent.empty() && Under(realParent, realRoot)) return true;
  }
  return false;
}

}  // namespace

std::string MenuEntryPath() { return ApplicationsFolder() + "/quorvel.desktop"; }
std::string DesktopCopyPath() {
  std::string d = DesktopFolder();
  // Uses stat here, unlike the checks above, so a desktop folder that is a link to a directory is
  // accepted.
  struct stat st;
  if (d.empty() || ::stat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return d + "/quorvel.desktop";
}
std::string IconPngPath() { return IconThemeFolder() + "/48x48/apps/quorvel.png"; }
std::string IconSvgPath() { return IconThemeFolder() + "/scalable/apps/quorvel.svg"; }

// Each file is tried even after another has failed, and the user sees at most one message, after
// the loop.
bool MakeShortcuts(const std::string& dest, const IconFiles& icons) {
  bool ok = true;
  for (auto& e : ShortcutFiles(dest, icons)) {
    std::string folder = ParentOf(e.path);
    // A path with a control character is refused because the install record is split at line ends
    // and tabs. Folders made here go into g_installLog so that they can be removed again.
    int err = HasControl(e.path) ? EINVAL : MakeFolders(ExistingBase(folder), folder, &g_installLog);
    if (err == 0) err = WriteFileAtomically(e.path, e.bytes, e.mode);
    if (err == 0) {
      // The checksum is that of the bytes just written; Uninstall later compares it with the file
      // to notice changes.
      g_installLog.AddFile(e.path, Sha256Hex(e.bytes), "-");
    } else {
      ok = false;
    }
  }
  if (!ok) Ask(IDS_MENU_ENTRY_FAILED, SetupString(IDS_MENU_ENTRY_FAILED), Buttons::ok, BoxIcon::warning, Answer::ok);
  return ok;
}

std::vector<std::string> MissingRequiredFiles(const std::vector<PayloadFile>& manifest, const std::string& dest) {
  std::vector<std::string> missing;
  for (auto& f : manifest)
    if (f.required && !IsRegularFile(dest + f.name)) missing.push_back(f.name);
  return missing;
}

std::string FormatInstallRecord(const std::string& dest, const InstallLog& log) {
  std::string out = std::string(kRecordHeader) + "\n";
  out += "DisplayName=Quorvel\n";
  out += "UninstallString=" + dest + "quorvel-setup --uninstall\n";
  out += "Destination=" + dest + "\n";
  out += "Applications=" + ApplicationsFolder() + "\n";
  out += "Desktop=" + DesktopFolder() + "\n";
  out += "Icons=" + IconThemeFolder() + "\n";
  // Only folders inside the ones setup writes are its to remove again.
  std::vector<std::string> roots;
  // A folder that is not set is left out, as an empty root has no meaning for Under.
  for (auto& r : {dest, ApplicationsFolder(), DesktopFolder(), IconThemeFolder()})
    if (!r.empty()) roots.push_back(NoTrailingSlash(r));
  // If setup made both /home/u/apps and /home/u/apps/quorvel for the destination
  // /home/u/apps/quorvel/, only the second is recorded, and apps stays after an uninstall.
  for (auto& f : log.folders)
    if (std::any_of(roots.begin(), roots.end(), [&](auto& r) { return Under(f, r); })) out += "folder\t" + f + "\n";
  // The path comes last because the parser takes everything after the second tab as the path.
  for (auto& f : log.files) out += "file\t" + f.sha256 + "\t" + f.version + "\t" + f.path + "\n";
  return out;
}

// Only a wrong first line rejects the whole text. Any later line that does not fit goes to
// badLines, so one damaged line does not cost the rest of the record.
std::optional<InstallRecord> ParseInstallRecord(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kRecordHeader) return std::nullopt;
  InstallRecord r;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // Gives the rest of the line after key, or nothing when the line does not start with key. An
    // empty value still counts as a match.
    auto value = [&](const char* key) -> std::optional<std::string> {
      size_t n = std::char_traits<char>::length(key);
      if (line.compare(0, n, key) != 0) return std::nullopt;
      return line.substr(n);
    };
    // These two keys are recognised only to keep them out of badLines; their values are not
    // stored.
    if (auto v = value("DisplayName=")) continue;
    if (auto v = value("UninstallString=")) continue;
    if (auto v = value("Destination=")) {
      r.destination = *v;
      continue;
    }
    if (auto v = value("Applications=")) {
      r.applications = *v;
      continue;
    }
    if (auto v = value("Desktop=")) {
      r.desktop = *v;
      continue;
    }
    if (auto v = value("Icons=")) {
      r.icons = *v;
      continue;
    }
    if (auto v = value("folder\t"); v && !v->empty()) {
      r.log.folders.push_back(*v);
      continue;
    }
    if (auto v = value("file\t")) {
      // The first tab must stand at index 64, right after a SHA-256 in hex, and at least one
      // character of path must follow the second tab. A line that fails this falls through to
      // badLines.
      size_t a = v->find('\t'), b = a == std::string::npos ? a : v->find('\t', a + 1);
      if (a == 64 && b != std::string::npos && b + 1 < v->size()) {
        r.log.files.push_back({v->substr(b + 1), v->substr(0, a), v->substr(a + 1, b - a - 1)});
        continue;
      }
    }
    r.badLines.push_back(line);
  }
  return r;
}

std::optional<InstallRecord> LoadInstallRecord() {
  std::ifstream in(InstallRecordPath(), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseInstallRecord(ss.str());
}

// The "-" of shortcut files is returned as an empty string, the same as for a path without a
// record.
std::string RecordedVersion(const std::optional<InstallRecord>& record, const std::string& path) {
  if (!record) return {};
  for (auto& f : record->log.files)
    if (f.path == path) return f.version == "-" ? std::string() : f.version;
  return {};
}

bool WriteModulePathAndRecord(const std::string& dest, const std::optional<InstallRecord>& previous) {
  // The lock held since the start keeps every Quorvel out, so nothing else
  // writes the settings file between this read and the write.
  Settings::ConfigFolder();
  Settings settings(SettingsFilePath());
  if (!settings.WriteString("Settings", "ModulePath", dest)) {
    AskFormatted(IDS_SETTINGS_UNWRITABLE, SettingsFilePath(), Buttons::ok, BoxIcon::stop, Answer::ok);
    return false;
  }
  // Works on a copy, so the entries carried over below do not enter g_installLog.
  InstallLog log = g_installLog;
  // An earlier install in another folder is not merged; a trailing slash makes no difference to
  // the comparison.
  if (previous && NoTrailingSlash(previous->destination) == NoTrailingSlash(dest)) {
    for (auto& f : previous->log.files) {
      bool rewritten = std::any_of(log.files.begin(), log.files.end(), [&](auto& w) { return w.path == f.path; });
      auto sum = FileSha256(f.path);
      // An old entry is carried over only if this run did not write the same path and the file
      // still has its recorded checksum. A file changed since then drops out of the record, and
      // Uninstall will not touch it.
      if (!rewritten && sum && *sum == f.sha256) log.files.push_back(f);
    }
    // MakeFolders logs only levels it makes itself, so folders left from the earlier run are known
    // from the old record alone. Without this step, installing again over the same folder would
    // forget them.
    for (auto& f : previous->log.folders)
      if (std::find(log.folders.begin(), log.folders.end(), f) == log.folders.end()) log.folders.push_back(f);
  }
  std::string path = InstallRecordPath();
  std::string folder = ParentOf(path);
  // Nothing is logged for the record's own folder; Uninstall tries to remove that one by itself.
  int err = MakeFolders(ExistingBase(folder), folder, nullptr);
  if (err == 0) err = WriteFileAtomically(path, FormatInstallRecord(dest, log), 0600);
  if (err != 0) {
    AskFormatted(IDS_RECORD_UNWRITABLE, path, Buttons::ok, BoxIcon::stop, Answer::ok);
    return false;
  }
  return true;
}

std::string DryRunListing(const std::vector<PayloadFile>& manifest, const std::string& source, const std::string& dest,
                          const IconFiles& icons) {
  std::string out;
  InstallLog log;
  // Nothing is made on disk, so FoldersToMake finds the same missing levels for each file below
  // them. The local log filters out those already listed.
  auto folders = [&](const std::string& folder) {
    for (auto& f : FoldersToMake(folder)) {
      if (std::find(log.folders.begin(), log.folders.end(), f) != log.folders.end()) continue;
      log.AddFolder(f);
      out += "folder " + f + "\n";
    }
  };
  folders(dest);
  for (auto& f : manifest) {
    std::string target = dest + f.name;
    folders(ParentOf(target));
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", f.mode);
    out += "file " + target + " (from " + source + f.name + ", mode " + mode + ", sha256 " + f.sha256 + ")\n";
    log.AddFile(target, f.sha256, f.version);
  }
  for (auto& e : ShortcutFiles(dest, icons)) {
    folders(ParentOf(e.path));
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", e.mode);
    out += "file " + e.path + " (mode " + mode + ", sha256 " + Sha256Hex(e.bytes) + ")\n";
    // Only the desktop entries are printed line by line; for the icons the checksum has to do.
    if (e.path == MenuEntryPath() || e.path == DesktopCopyPath()) {
      std::istringstream lines(e.bytes);
      for (std::string l; std::getline(lines, l);) out += "  " + l + "\n";
    }
    log.AddFile(e.path, Sha256Hex(e.bytes), "-");
  }
  folders(ParentOf(SettingsFilePath()));
  out += "setting " + SettingsFilePath() + " [Settings] ModulePath=" + dest + "\n";
  folders(ParentOf(InstallRecordPath()));
  out += "file " + InstallRecordPath() + " (mode 0600)\n";
  std::istringstream lines(FormatInstallRecord(dest, log));
  for (std::string l; std::getline(lines, l);) out += "  " + l + "\n";
  return out;
}

int Uninstall(std::ostream& out) {
  // Held until the function returns, so the lock covers the whole removal.
  RunningLock lock;
  if (!lock.TryExclusive()) {
    out << SetupString(IDS_QUORVEL_RUNNING) << "\n";
    return 1;
  }
  auto record = LoadInstallRecord();
  if (!record) {
    out << "no install record: " << InstallRecordPath() << "\n";
    return 1;
  }
  std::vector<std::string> roots;
  // The roots come from the record, not from the present environment. A root that is not clean, or
  // is "/", is dropped, and with no roots left every listed path is skipped.
  for (auto* r : {&record->destination, &record->applications, &record->desktop, &record->icons}) {
    std::string root = NoTrailingSlash(*r);
    if (IsCleanAbsolute(root) && root != "/") roots.push_back(root);
  }
  for (auto& bad : record->badLines) out << "skipped (not understood): " << bad << "\n";
  for (auto& f : record->log.files) {
    if (!InsideRoots(f.path, roots, false)) {
      out << "skipped (outside the folders setup writes): " << f.path << "\n";
      continue;
    }
    if (!IsRegularFile(f.path)) {
      if (Exists(f.path)) out << "kept (not a plain file): " << f.path << "\n";
      continue;
    }
    auto sum = FileSha256(f.path);
    // A file that cannot be read is treated like a changed one and kept.
    if (!sum || *sum != f.sha256) {
      out << "kept (changed since setup): " << f.path << "\n";
      continue;
    }
    if (::unlink(f.path.c_str()) == 0) out << "removed: " << f.path << "\n";
    else out << "kept (cannot remove): " << f.path << "\n";
  }
  auto folders = record->log.folders;
  // A subfolder's path is longer than its parent's, so sorting by length removes children first
  // and lets the parents become empty.
  std::sort(folders.begin(), folders.end(), [](auto& a, auto& b) { return a.size() > b.size(); });
  for (auto& f : folders) {
    // A root may itself be a recorded folder, such as the destination, so it is allowed here but
    // not for files.
    if (!InsideRoots(NoTrailingSlash(f), roots, true)) {
      out << "skipped (outside the folders setup writes): " << f << "\n";
      continue;
    }
    // rmdir fails on a folder that still holds something, so folders with kept or foreign files
    // stay, without a message.
    if (::rmdir(f.c_str()) == 0) out << "removed: " << f << "/\n";
  }
  if (std::string settingsPath = SettingsFilePath(); Exists(settingsPath)) {
    Settings settings(settingsPath);
    std::string module = settings.GetString("Settings", "ModulePath");
    // The value goes only if it still names this destination; a ModulePath that points elsewhere
    // is left alone.
    if (!module.empty() && NoTrailingSlash(module) == NoTrailingSlash(record->destination))
      settings.DeleteValue("Settings", "ModulePath");
  }
  ::unlink(InstallRecordPath().c_str());
  ::rmdir(ParentOf(InstallRecordPath()).c_str());
  out << "removed: " << InstallRecordPath() << "\n";
  return 0;
}

}  // namespace qv::setup
