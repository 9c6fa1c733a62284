// The temporary files an AtomicFile leaves behind when its process dies
// before the commit: ".<target name>.XXXXXX" beside the target. A writer that
// is alive holds an exclusive flock on its temporary file from the moment it
// is created, so a sweep takes only files whose writer is gone. It removes
// nothing else.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The target's file name when name is the name of an AtomicFile's temporary
// file (a dot, the target's name, a dot and six letters or digits).
std::optional<std::string_view> AtomicTempTarget(std::string_view name);

// Removes the temporary file at path unless a live writer holds it or it is
// not a plain file; TRUE when it was removed.
bool RemoveAbandonedTemp(const std::string& path);

// Removes from folder every temporary file whose target name the predicate
// accepts and that no live writer holds; the number removed.
int RemoveAbandonedTemps(const std::string& folder, const std::function<bool(std::string_view target)>& belongs);

// The names of the temporary files in folder, live writers' ones included,
// in one listing; entries (when given) gets the number of entries read.
std::vector<std::string> ListAtomicTemps(const std::string& folder, size_t* entries = nullptr);

}  // namespace qv
