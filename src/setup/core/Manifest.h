// The payload manifest: the files a program folder holds for the setup to
// copy, in copy order, each with its kind, mode, version and SHA-256. The
// install rules write it beside the files; the setup reads it from its own
// folder. One line per file:
//   <kind> TAB <mode, octal> TAB <version> TAB <sha256> TAB <required|optional> TAB <name>
// after the first line "# Quorvel payload manifest 1". A name is a relative
// path ("help/index.html"); it never climbs out of the folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv::setup {

inline constexpr const char* kManifestName = "payload.manifest";

enum class PayloadKind { program, library, data };

struct PayloadFile {
  std::string name;
  PayloadKind kind = PayloadKind::data;
  unsigned mode = 0644;
  std::string version;
  std::string sha256;
  bool required = false;  // Quorvel cannot start from a folder without it
};

// Empty with a reason in *error when the text does not parse.
std::optional<std::vector<PayloadFile>> ParseManifest(const std::string& text, std::string* error);
std::string FormatManifest(const std::vector<PayloadFile>& files);
std::optional<std::vector<PayloadFile>> ReadManifest(const std::string& path, std::string* error);

// A name the manifest may carry: relative, no empty, "." or ".." parts, no
// control characters.
bool IsSafeRelativeName(const std::string& name);

// -1, 0 or 1 as dotted numeric versions compare ("0.10" is newer than "0.9").
int CompareVersions(const std::string& a, const std::string& b);

}  // namespace qv::setup
