// Opening, saving and closing a user's store on disk: the folder checks, the
// new user's folder with its first save, the archive with its password, the
// steps that follow an open, and the save of the whole store.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/File.h"
#include "platform/FileTime.h"
#include "platform/UiServices.h"
#include "store/AbandonedSaves.h"
#include "store/FolderCheck.h"
#include "store/NifDoc.h"
#include "store/PlaceIdChecks.h"
#include "store/StoreTexts.h"
#include "store/Syntax.h"

namespace {

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

BOOL CNifDoc::OpenUserStore(const std::string& path, OpenRequest& request) {
  // 1. The data folder: a folder test, never a change of the current one.
  const std::string dataFolder = WithoutTrailingSlashes(request.dataFolder);
  if (dataFolder.empty() || dataFolder.front() != '/' || !qv::File::IsDirectory(dataFolder)) {
    qv::Ui().MessageBox(FormatString(IDS_NO_DATA_FOLDER, dataFolder), MB_OK | MB_ICONSTOP);
    return FALSE;
  }

  // 2. The user folder and the ID from the path; the ID is checked before
  // any path is made from it.
  const size_t slash = path.rfind('/');
  const std::string userFolder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string id = fileName.substr(0, fileName.find('.'));
  // The user folder is the ID's own folder right in the data folder, so no
  // path given ("D/../X/X.NIF") reaches a store outside it.
  const size_t folderSlash = userFolder.rfind('/');
  const bool inDataFolder = folderSlash != std::string::npos &&
                            WithoutTrailingSlashes(userFolder.substr(0, folderSlash + 1)) == dataFolder &&
                            userFolder.substr(folderSlash + 1) == id;
  if (userFolder.empty() || userFolder.front() != '/' || !IsValidUserID(Upper(id)) || !inDataFolder) {
    qv::Ui().MessageBox(FormatString(IDS_NO_USER_FILES, id), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  m_strUserID = id;
  SetUserFolder(userFolder);
  SetTitle(fileName);
  m_strPathName = path;

  if (qv::File::IsDirectory(userFolder)) {
    // 3. An existing user: the archive, its password checked as soon as it is read.
    if (!LoadArchive(path, &request.password)) return FALSE;
    // Temporary files of saves that a crash cut short, never a live writer's.
    RemoveAbandonedSaves(userFolder, fileName);
    RefileCollidingPlaces(*this);
    RunAfterLoadActions();
  } else {
    // 4. A new user, only with a password typed at the login.
    if (request.fromCommandLine || request.password.empty()) {
      qv::Ui().MessageBox(FormatString(IDS_NO_USER_FILES, id), MB_OK | MB_ICONEXCLAMATION);
      return FALSE;
    }
    if (!qv::File::CreateFolder(userFolder) || !qv::File::IsDirectory(userFolder)) {
      qv::Ui().MessageBox(FormatString(IDS_FOLDER_NOT_CREATED, userFolder), MB_OK | MB_ICONSTOP);
      return FALSE;
    }
    DeleteContents();
    ClearWindowRecords();
    SetFirstRunDefaults(request.password);
    if (!OnSaveDocument(path)) {
      // A folder without its archive would refuse every later open.
      RemoveNewUserFolder(userFolder);
      DeleteContents();
      m_strPassword.clear();
      m_dwPasswordDerived.fill(0);
      return FALSE;
    }
    m_bNewUser = TRUE;
  }

  // 5.
  SetModifiedFlag(true);
  AddEventFormatted(IDS_USER_OPENED, m_strUserID);
  return TRUE;
}

void CNifDoc::RemoveNewUserFolder(const std::string& folder) {
  {
    qv::CriticalSectionLock lock(m_csPlaceLists);
    m_mapPlaceLists.clear();
    m_orphanLists.clear();
    m_mapComposedDocs.clear();
    m_mapTemplateDocs.clear();
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

BOOL CNifDoc::OnOpenDocument(const std::string& path, OpenRequest& request) {
  if (!OpenUserStore(path, request)) return FALSE;
  SetOpenDocument(this);

  if (!request.patternName.empty()) {
    SelectPatternByName(request.patternName);
    request.patternName.clear();
  }
  if (request.patrolLevel >= 0) {
    m_nPatrolLevel = std::clamp(request.patrolLevel, 0, 4);
    request.patrolLevel = -1;
  }

  // The New Year mail: saved last in December, opened in the January after.
  SYSTEMTIME saved{}, now{};
  qv::GetLocalTime(&now);
  if (qv::FileTimeToSystemTime(m_timeSaved, &saved) && saved.wMonth == 12 && now.wMonth == 1 &&
      now.wYear == saved.wYear + 1)
    InsertNewYearMessage(now.wYear);

  CheckAndCreatePath(m_strDownPath, CHECK_PATH_CREATE);
  CheckAndCreatePath(m_strLogPath, CHECK_PATH_CREATE);
  return TRUE;
}

BOOL CNifDoc::OnSaveDocument(const std::string& path) {
  PendingEvents events;
  std::vector<ComposedDocument*> compositions;
  {
    qv::CriticalSectionLock lock(m_csPlaceLists);
    for (auto& entry : m_mapPlaceLists) SaveLocked(entry.second.get(), &events);
    for (auto& entry : m_mapComposedDocs) compositions.push_back(entry.second.get());
    for (auto& entry : m_mapTemplateDocs) compositions.push_back(entry.second.get());
  }
  Relay(events);
  // Compositions belong to the UI thread and may tell a failed save: never
  // under the cache lock.
  for (ComposedDocument* doc : compositions) doc->SaveIfModified();
  return SaveArchive(path);
}

BOOL CNifDoc::SaveModified() {
  static const SessionState idle;
  const SessionState& session = m_pSession ? *m_pSession : idle;
  if (IsAutoPatrol() || session.IsConnected() || session.IsTelephonyBusy()) return FALSE;
  if (!session.PrepareToClose()) return FALSE;
  if (m_strPathName.empty()) return TRUE;
  return OnSaveDocument(m_strPathName);
}
