/*
 * Decides which names in a user folder belong to the store and removes the temporary files that
 * interrupted saves left for them. A whole folder is cleaned in one call, with IsStoreFileName as
 * the filter. The sweeper instead keeps a listing grouped by target name: Sweep looks up one
 * place's two files there, removes what it can and drops those groups, and calls List again when
 * the folder changes or the allowance of sweeps is used up.
 */
#include "store/AbandonedSaves.h"

#include <algorithm>

#include "platform/AbandonedFiles.h"
#include "store/ItemArray.h"

namespace {

constexpr std::string_view kCompactionSuffix = ".new";

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The three letters after the place id: the kind letter of the index or the
// body file, the number letter and the number digit.
bool IsPlaceFileExtension(std::string_view ext) {
  if (ext.size() != 3) return false;
  const char k = ext[0], n = ext[1], d = ext[2];
  const bool kind = (k >= '0' && k <= '7') || (k >= 'A' && k <= 'Z') || k == 'a' || k == 'b';
  // '[' follows 'Z' in ASCII, so the last character has 44 possible values from '0' to '['. "0A["
  // passes, while "0a0" fails on its lower-case middle letter.
  return kind && n >= 'A' && n <= 'Z' && d >= '0' && d <= '[';
}

bool IsNumberedText(std::string_view name) {
  // "~C%06d.MSG" and "~T%06d.MSG"
  if (name.size() != 12 || name[0] != '~' || (name[1] != 'C' && name[1] != 'T') || name.substr(8) != ".MSG")
    return false;
  for (size_t i = 2; i < 8; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// A path without a slash gives ".", and "/x" gives "/" rather than an empty string.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsStoreFileName(std::string_view name, std::string_view archiveName) {
  if (name.empty()) return false;
  if (name == archiveName || IsNumberedText(name)) return true;
  // The suffix is taken off once and only for the extension test: "x.0A0.new" is judged as
  // "x.0A0". The archive and the numbered texts were compared above with their full names.
  if (EndsWith(name, kCompactionSuffix)) name.remove_suffix(kCompactionSuffix.size());
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && IsPlaceFileExtension(name.substr(dot + 1));
}

int RemoveAbandonedSaves(const std::string& userFolder, std::string_view archiveName) {
  return qv::RemoveAbandonedTemps(
      userFolder, [archiveName](std::string_view target) { return IsStoreFileName(target, archiveName); });
}

void ListLeftoverSweeper::List(const std::string& folder) {
  size_t entries = 0;
  const std::vector<std::string> names = qv::ListAtomicTemps(folder, &entries);
  folder_ = folder;
  byTarget_.clear();
  for (const std::string& name : names) {
    // The result is dereferenced unchecked, which relies on ListAtomicTemps returning only names
    // that AtomicTempTarget can take apart.
    std::string_view target = *qv::AtomicTempTarget(name);
    if (EndsWith(target, kCompactionSuffix)) target.remove_suffix(kCompactionSuffix.size());
    byTarget_[std::string(target)].push_back(name);
  }
  // A folder of 10 entries serves 64 sweeps before it is listed again, one of 1000 entries serves
  // 1000.
  sweepsLeft_ = std::max(entries, kMinSweepsPerListing);
}

int ListLeftoverSweeper::Sweep(const std::string& indexPath) {
  const std::string folder = FolderOf(indexPath);
  // The allowance starts at 0, so the first sweep lists the folder. List leaves it at 64 or more,
  // so the decrement below cannot wrap around.
  if (sweepsLeft_ == 0 || folder != folder_) List(folder);
  --sweepsLeft_;
  const std::string body = CItemArray::BodyPathOf(indexPath);
  const std::string prefix = folder == "/" ? folder : folder + "/";
  int removed = 0;
  // The body file is looked up by name alone, in the index file's folder. An empty body path
  // leaves only the index to sweep.
  for (const std::string& target : {NameOf(indexPath), body.empty() ? std::string() : NameOf(body)}) {
    if (target.empty()) continue;
    const auto it = byTarget_.find(target);
    if (it == byTarget_.end()) continue;
    // Taken either way: a live writer's file is gone by the next listing.
    for (const std::string& name : it->second)
      if (qv::RemoveAbandonedTemp(prefix + name)) ++removed;
    byTarget_.erase(it);
  }
  return removed;
}
