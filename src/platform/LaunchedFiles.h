// The files this program handed to the desktop opener, and the private
// folder they live in: one folder per user (mode 0700, never a symbolic
// link), and in it one folder per program run. A run holds a lock file in its
// folder while it lives; at start the folders of runs that ended are removed.
// At exit nothing is deleted, because a viewer may still be reading a file.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class LaunchedFiles {
 public:
  struct Record {
    std::string runFolder;
    std::string path;
  };

  // base: the private folder; empty for DefaultBase().
  explicit LaunchedFiles(std::string base = {});
  ~LaunchedFiles();  // releases the run's lock; deletes nothing
  LaunchedFiles(const LaunchedFiles&) = delete;
  LaunchedFiles& operator=(const LaunchedFiles&) = delete;

  // $XDG_RUNTIME_DIR/Quorvel/attachments, else $XDG_CACHE_HOME (or ~/.cache)
  // /Quorvel/attachments.
  static std::string DefaultBase();

  // The clean-up at program start: removes the folders of runs that ended
  // (their lock is free). False when the private folder is there but is not
  // a folder of this user.
  bool CleanUp();

  // Makes the private folder when needed and this run's folder, with its
  // lock held. False when the private folder is not a folder of this user
  // or cannot be made. Called by CreateFile when needed.
  bool Start();

  // Writes bytes to a new file (mode 0600) named name, a single native name
  // component, in this run's folder; when the name is taken (a file or a
  // link), in a new sub-folder, so the file keeps its name. Never follows a
  // link. Returns the path, or "" on failure.
  std::string CreateFile(std::string_view name, std::string_view bytes);

  void Add(const std::string& path);
  std::vector<Record> records() const;
  std::string runFolder() const;
  const std::string& base() const { return base_; }

 private:
  bool CheckFolders() const;
  void RemoveEndedRuns(int baseFd) const;
  bool MakeRunFolder(int baseFd);

  mutable std::mutex mutex_;
  std::string base_;
  std::string run_;
  int runFd_ = -1;
  int lockFd_ = -1;
  int nextSub_ = 2;
  std::vector<Record> records_;
};

// The installed list; without one, a list of the process made on first use.
LaunchedFiles& Launched();
void InstallLaunchedFiles(LaunchedFiles* files);

}  // namespace qv
