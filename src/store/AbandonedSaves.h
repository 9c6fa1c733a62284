// The leftovers of saves that a crash cut short in a user folder: the
// temporary files of the archive, of index files (the ".new" ones of a
// compaction too), of body files and of composition files. Temporary files of
// other names, and files whose writer is still alive, are left alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// TRUE for a name the store gives its own files in a user folder: the
// archive archiveName, a place's index or body file (with or without the
// ".new" of a compaction), or a numbered composition or template file.
bool IsStoreFileName(std::string_view name, std::string_view archiveName);

// Removes the leftovers of every store file in userFolder; the number removed.
int RemoveAbandonedSaves(const std::string& userFolder, std::string_view archiveName);

// Removes the leftovers of one place's index and body files, list after list
// of one folder, at a cost that does not grow with the folder: one listing of the folder serves many sweeps, each
// taking its own place's leftovers from it. The folder is listed again once
// as many sweeps ran as it held entries (at least kMinSweepsPerListing), so
// the listings cost about one entry read per sweep. A leftover made after a
// listing by a writer that died meanwhile waits for the next listing (or the
// next whole-folder sweep). Not thread-safe: the owner serialises the calls.
class ListLeftoverSweeper {
 public:
  static constexpr size_t kMinSweepsPerListing = 64;

  // Removes the leftovers of the index file at indexPath and of its body
  // file that no live writer holds; the number removed.
  int Sweep(const std::string& indexPath);

 private:
  void List(const std::string& folder);

  std::string folder_;
  // Leftover names by the file they were to become (".new" taken off).
  std::unordered_map<std::string, std::vector<std::string>> byTarget_;
  size_t sweepsLeft_ = 0;
};
