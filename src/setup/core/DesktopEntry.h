// Menu entries: the Desktop Entry text that starts exactly the installed
// program, whatever the folder's name holds.
#pragma once

#include <string>

namespace qv::setup {

// One Exec argument: double-quoted, with '"', '`', '$' and '\' escaped inside
// the quotes, '%' doubled, and then the value escapes ("\\") applied.
std::string ExecArgument(const std::string& path);
// A string value with the value escapes applied.
std::string EscapeEntryValue(const std::string& text);
// The whole entry for the program at execPath with the icon at iconPath.
std::string DesktopEntryText(const std::string& execPath, const std::string& iconPath);

}  // namespace qv::setup
