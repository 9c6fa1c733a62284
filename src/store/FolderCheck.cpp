#include "store/FolderCheck.h"

#include "platform/Environment.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "store/NifDoc.h"
#include "store/StoreTexts.h"

namespace {

// The longest folder name the settings keep (terminator not counted).
constexpr size_t kMaxPath = 260;

void Tell(bool quiet, UINT id, const std::string& argument) {
  if (!quiet) qv::Ui().MessageBox(CNifDoc::FormatString(id, argument), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

BOOL CheckAndCreatePath(std::string& path, int mode) {
  const bool quiet = mode == CHECK_PATH_QUIET;
  if (path.empty()) {
    if (!quiet) qv::Ui().MessageBox(qv::LoadString(IDS_PATH_EMPTY), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // Expanded in full first, so that an expansion that is too long is refused
  // instead of being taken as typed.
  const std::string expanded = qv::ExpandEnvironmentStrings(path, std::string::npos);
  if (expanded.empty() || expanded.size() > kMaxPath || expanded.front() != '/' ||
      expanded.find('\0') != std::string::npos) {
    Tell(quiet, IDS_PATH_INVALID, path);
    return FALSE;
  }
  if (expanded == "/") return TRUE;

  std::string working = expanded;
  const bool hadSeparator = working.back() == '/';
  if (hadSeparator) working.pop_back();
  auto succeed = [&] {
    if (!hadSeparator) path += '/';
    return TRUE;
  };

  if (qv::File::IsDirectory(working)) return succeed();
  if (qv::File::Exists(working)) {
    Tell(quiet, IDS_PATH_INVALID, expanded);
    return FALSE;
  }
  if (quiet) return FALSE;
  if (mode == CHECK_PATH_ASK &&
      qv::Ui().MessageBox(CNifDoc::FormatString(IDS_PATH_CREATE, expanded), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return FALSE;
  // Every folder on the way, then the folder itself; folders that exist stay.
  for (size_t at = working.find('/', 1); at != std::string::npos; at = working.find('/', at + 1))
    qv::File::CreateFolder(working.substr(0, at));
  qv::File::CreateFolder(working);
  if (qv::File::IsDirectory(working)) return succeed();
  Tell(false, IDS_PATH_INVALID, working);
  return FALSE;
}
