// The leftovers of saves that a crash cut short in a user folder: the
// temporary files of the archive, of index files (the ".new" ones of a
// compaction too), of body files and of composition files. Temporary files of
// other names, and files whose writer is still alive, are left alone.
#pragma once

#include <string>
#include <string_view>

// TRUE for a name the store gives its own files in a user folder: the
// archive archiveName, a place's index or body file (with or without the
// ".new" of a compaction), or a numbered composition or template file.
bool IsStoreFileName(std::string_view name, std::string_view archiveName);

// Removes the leftovers of every store file in userFolder; the number removed.
int RemoveAbandonedSaves(const std::string& userFolder, std::string_view archiveName);

// Removes the leftovers of one place's index and body files.
int RemoveAbandonedListSaves(const std::string& indexPath);
