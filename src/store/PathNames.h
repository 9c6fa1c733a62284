// Path splitting and joining, file-name cleaning and the place-file number of
// an extension. '/' and a '\' that is not a trail byte both separate; ':' ends
// a drive. Names that come from outside (received texts, the host) are joined
// only as a single component.
#pragma once

#include <string>
#include <string_view>

#include "platform/Win32Types.h"

// Where a name came from: typed by the user, or from outside the program.
enum class NameOrigin { user, outside };

// The text after the last separator. User paths are environment-expanded first;
// outside names never are.
std::string GetFileNamePart(std::string_view path, NameOrigin origin = NameOrigin::user);
// path cut after its last separator (kept); "X:" gains a separator; "" without one.
std::string GetFolderPart(std::string_view path);
// folder + '/' + name (leading blanks of name dropped). A user name that holds a
// separator is returned as it is. An outside name that is empty, "." or "..",
// or holds a separator is refused: the result is "".
std::string JoinPath(std::string_view folder, std::string_view name, NameOrigin origin = NameOrigin::user);

std::string FormatName83(std::string_view fileName);
// An empty or dots-only result becomes "_".
std::string MakeFileNameSafe(std::string_view name, bool shortForm);
// The place number encoded in a place file's extension; -1 when there is none.
int GetExtensionNumber(std::string_view fileName);
BOOL IsPlainFile(const std::string& path);
