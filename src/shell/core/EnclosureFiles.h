// What the enclosure list needs without widgets: which mode the shown entry
// puts it in, the size estimate of an attachment, the path list of a file
// mode, the names a rename accepts and a rename that never replaces.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Win32Types.h"
#include "store/Attachments.h"

enum class EnclosureMode : int { decoded, composing, downloaded, sentBinary };

EnclosureMode EnclosureModeOf(int kind, DWORD flags);
inline bool IsFileMode(EnclosureMode mode) { return mode != EnclosureMode::decoded; }

// The decoded size in KB: (data length - CR count x k) x 3 / 4096, k 3 for
// uuencode and 2 for Base 64.
int EstimateEnclosureKB(std::string_view data, int encoding);

// An attachment of the shown text saved where the user chooses (starting in
// *saveFolder); a broken one is reported with 1148. (OpenAttachment opens one.)
void SaveEnclosureAs(const CEnclosure& record, std::string* saveFolder);

// The entry's file path split at "\n"; a last line without "\n" counts.
std::vector<std::string> SplitFilePaths(std::string_view filePath);
// The paths, each followed by "\n".
std::string JoinFilePaths(const std::vector<std::string>& paths);

// A new name for a file in its folder: not empty, no separator, not "." or
// "..", no control byte.
bool IsPlainFileName(std::string_view name);

// Moves a file to a new name in one step, never over an existing file:
// 0 done, EEXIST when the target exists, another errno on failure.
int RenameNoReplace(const std::string& from, const std::string& to);
