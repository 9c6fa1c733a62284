// What one run of the setup wrote: the files with their checksums and
// versions, and the folders it made. The install record is made from it.
#pragma once

#include <string>
#include <vector>

namespace qv::setup {

struct WrittenFile {
  std::string path;
  std::string sha256;
  std::string version;  // "-" for menu entries and icons
};

struct InstallLog {
  std::vector<WrittenFile> files;
  std::vector<std::string> folders;  // in the order they were made

  void AddFile(const std::string& path, const std::string& sha256, const std::string& version);
  void AddFolder(const std::string& path);
  void Clear();
};

extern InstallLog g_installLog;

// Makes each missing folder level from base (which must exist) down to
// folder (mode 0755) and logs what it made; an errno value, 0 on success.
int MakeFolders(const std::string& base, const std::string& folder, InstallLog* log);

// Writes bytes to target through a temporary file beside it (O_EXCL, the
// mode given, fsync, rename, fsync of the folder); an errno value, 0 on
// success. The temporary file never stays behind.
int WriteFileAtomically(const std::string& target, const std::string& bytes, unsigned mode);

// A temporary name beside the target, unique in this process.
std::string TemporaryNameFor(const std::string& target);
void SyncFolderOf(const std::string& path);

}  // namespace qv::setup
