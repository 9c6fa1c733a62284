// The file a library entry or a binary mail was downloaded to: renaming it
// (or taking an existing file as the download) and deleting it. Both tell
// the user what went wrong through the UI services.
#pragma once

#include <string>

#include "platform/Win32Types.h"

inline constexpr UINT IDS_FILE_EXISTS = 1107;            // %1: the new path
inline constexpr UINT IDS_ADOPT_DOWNLOADED_FILE = 1108;  // %1: the new path
inline constexpr UINT IDS_RENAME_FAILED = 1109;
inline constexpr UINT IDS_DELETE_FILE_TOO = 18305;
inline constexpr UINT IDS_DELETE_FAILED = 65740;  // %1: the path, %2: the system's reason

// Moves oldPath to newPath, never over an existing file. When oldPath is
// gone and newPath exists the user may take newPath as the download. TRUE
// when newPath is the downloaded file afterwards; FALSE after a message.
BOOL RenameDownloadedFile(const std::string& oldPath, const std::string& newPath);

// Removes a regular file, or a symbolic link itself (never what it points
// at), never a folder. FALSE after a message with the system's reason.
BOOL DeleteDownloadedFile(const std::string& path);

// Whether anything (a dangling link too) stands at path.
bool DownloadedFileExists(const std::string& path);
