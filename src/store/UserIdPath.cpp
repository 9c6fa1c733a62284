/*
 * Raises an ID to capitals, checks its form and builds the archive path only from the ID that
 * passed.
 */
#include "store/UserIdPath.h"

#include "store/Syntax.h"

std::optional<std::string> CanonicalUserID(std::string_view text) {
  std::string id(text);
  for (char& c : id)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (!IsValidUserID(id)) return std::nullopt;
  return id;
}

std::optional<std::string> UserArchivePath(std::string_view dataFolder, std::string_view id) {
  const std::optional<std::string> canonical = CanonicalUserID(id);
  if (!canonical) return std::nullopt;
  std::string folder(dataFolder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The root folder becomes empty, since the line below adds a slash of its own.
  if (folder == "/") folder.clear();
  return folder + "/" + *canonical + "/" + *canonical + ".NIF";
}
