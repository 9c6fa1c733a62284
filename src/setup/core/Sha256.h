// SHA-256 of bytes and of files, as lower-case hex: the checksum the payload
// manifest and the install record carry for every file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::setup {

std::string Sha256Hex(std::string_view bytes);
// Empty when the file cannot be read.
std::optional<std::string> FileSha256(const std::string& path);

}  // namespace qv::setup
