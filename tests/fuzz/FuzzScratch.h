// The scratch folder of a fuzz target: made once under $TMPDIR (or /tmp) on
// first use, removed with everything in it when the process exits. The path
// is held in a plain array, so that it outlives the exit handler.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace fuzzsupport {

// The folder's path, without a trailing '/'. tag names the target in the
// folder's name.
inline std::string ScratchFolder(const char* tag) {
  static char folder[4096];
  if (!folder[0]) {
    const char* base = std::getenv("TMPDIR");
    const std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvel-" + tag + "-XXXXXX";
    if (pattern.size() >= sizeof folder) std::abort();
    std::memcpy(folder, pattern.c_str(), pattern.size() + 1);
    if (!mkdtemp(folder)) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
  }
  return folder;
}

}  // namespace fuzzsupport
