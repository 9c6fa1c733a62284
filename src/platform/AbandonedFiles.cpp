#include "platform/AbandonedFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qv {
namespace {

constexpr size_t kRandomPart = 6;  // the XXXXXX of mkostemp

bool IsRandomChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::optional<std::string_view> AtomicTempTarget(std::string_view name) {
  // "." + at least one byte + "." + six characters.
  if (name.size() < kRandomPart + 3 || name.front() != '.') return std::nullopt;
  const size_t dot = name.size() - kRandomPart - 1;
  if (name[dot] != '.') return std::nullopt;
  for (size_t i = dot + 1; i < name.size(); ++i)
    if (!IsRandomChar(name[i])) return std::nullopt;
  return name.substr(1, dot - 1);
}

bool RemoveAbandonedTemp(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat held {
  }, named{};
  // A writer keeps its lock until its file has its final name or is gone;
  // the name is checked again under the lock, so a file that was renamed
  // over its target meanwhile is never taken.
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
    removed = ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

int RemoveAbandonedTemps(const std::string& folder, const std::function<bool(std::string_view target)>& belongs) {
  int removed = 0;
  const std::string prefix = folder.empty() ? std::string() : folder.back() == '/' ? folder : folder + "/";
  for (const std::string& name : ListAtomicTemps(folder)) {
    if (!belongs(*AtomicTempTarget(name))) continue;
    if (RemoveAbandonedTemp(prefix + name)) ++removed;
  }
  return removed;
}

std::vector<std::string> ListAtomicTemps(const std::string& folder, size_t* entries) {
  std::vector<std::string> names;
  size_t read = 0;
  if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      ++read;
      if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
      const std::string_view name(entry->d_name);
      if (AtomicTempTarget(name)) names.emplace_back(name);
    }
    ::closedir(dir);
  }
  if (entries) *entries = read;
  return names;
}

}  // namespace qv
