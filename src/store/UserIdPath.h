// A user ID on its way to a path: only an ID of the service's form (three
// letters and five digits) names a user's folder and archive, and always in
// capitals, so that one user never gets two folders.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The ID in capitals when, with its letters raised, it has the service's
// form; nothing otherwise (a separator, a dot, a NUL, a two-byte character, a
// wrong length).
std::optional<std::string> CanonicalUserID(std::string_view text);

// dataFolder + "/" + ID + "/" + ID + ".NIF" for such an ID; nothing otherwise.
std::optional<std::string> UserArchivePath(std::string_view dataFolder, std::string_view id);
