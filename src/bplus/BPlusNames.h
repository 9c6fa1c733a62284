// File names of B Plus transfers: the local name a host's download name
// becomes (never anything that leaves the download folder), the numbered
// names that keep an existing file, and the test that an upload names the one
// file registered for it.
#pragma once

#include <string>
#include <string_view>

// The file-name part of the host's name, made safe as a file name; "" when
// the host's name is refused (nothing left, ".", "..").
std::string BPlusDownloadName(std::string_view hostName);
// folder + '/' + name, name being a result of BPlusDownloadName.
std::string BPlusJoinName(std::string_view folder, std::string_view name);
// name without its extension, '.', and number as four digits.
std::string BPlusNumberedName(std::string_view name, unsigned number);
// The host's upload name is the name of the registered file (ASCII letters
// compared without case).
bool BPlusIsRegisteredUpload(std::string_view hostName, std::string_view registeredPath);
