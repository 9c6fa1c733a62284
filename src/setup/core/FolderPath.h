// Folders of the setup: its own folder, the destination it proposes, the
// check and creation of the folder the user typed, and where the user's
// settings, menu entries and icons live.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv::setup {

// The folder of a resolved executable path, with its trailing "/".
std::string FolderOf(const std::string& path);
// The setup's own folder: the resolved /proc/self/exe's folder.
std::string OwnFolder();

// Expands $NAME, ${NAME} and a leading "~" (the home folder). Empty when a
// named variable is unset or a "${" is not closed.
std::optional<std::string> ExpandFolderText(const std::string& text);

// The folder a typed text names, checked but not created: expanded, 3 to
// 255 bytes, absolute, no control characters, with a trailing "/". Empty
// when the text cannot name a folder.
std::optional<std::string> FolderFromText(const std::string& text);

// Checks and creates the destination the user typed: expanded, 3 to 255
// bytes, absolute, no control characters (a menu entry cannot hold a
// newline), each missing level made 0755, a writable folder at the end. On
// success the text becomes the expanded folder with a trailing "/". On
// failure the levels it made are removed again.
// The levels it made go to *made when given.
bool MakeFolderPath(std::string& path, std::vector<std::string>* made = nullptr);

// TRUE when both name the same folder (device and inode), symbolic links
// followed.
bool SameFolder(const std::string& a, const std::string& b);

// The settings file of the user (never created here).
std::string SettingsFilePath();
// The folder the folder page proposes: ModulePath without its trailing "/",
// else ~/.local/opt/Quorvel (/opt/Quorvel for root).
std::string ProposedFolder();

// $XDG_DATA_HOME, else ~/.local/share.
std::string DataHome();
// The applications folder for menu entries and the icon theme folder.
std::string ApplicationsFolder();
std::string IconThemeFolder();
// The desktop folder: XDG_DESKTOP_DIR of ~/.config/user-dirs.dirs ($XDG_CONFIG_HOME
// when set), "$HOME" expanded; empty when not set there.
std::string DesktopFolder();
// The install record's path.
std::string InstallRecordPath();

}  // namespace qv::setup
