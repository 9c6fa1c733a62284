/*
 * Makes a user by opening the archive in a document of its own and closing it again.
 * PrepareProgramUser writes the folder and settings first, because that document is handed the
 * same application settings.
 */
#include "store/ProgramUser.h"

#include "platform/File.h"
#include "platform/Settings.h"
#include "store/NifDoc.h"

namespace qvtest {

bool MakeUserStore(const std::string& dataFolder, const std::string& id, const std::string& password, int idleTime) {
  CNifDoc doc;
  doc.SetSettings(&qv::Settings::App());
  CNifDoc::OpenRequest request;
  request.dataFolder = dataFolder;
  request.password = password;
  request.hasPassword = true;
  const std::string archive = dataFolder + "/" + id + "/" + id + ".NIF";
  if (!doc.OnOpenDocument(archive, request)) return false;
  // With the default of -1 nothing more is saved and the idle time from the open stays.
  if (idleTime >= 0) {
    doc.m_nIdleTime = idleTime;
    if (!doc.OnSaveDocument(archive)) return false;
  }
  doc.OnCloseDocument();
  return true;
}

bool PrepareProgramUser(const std::string& dataFolder, const std::string& id, const std::string& password) {
  qv::File::CreateFolder(dataFolder);
  qv::Settings::App().WriteString("Settings", "BasePath", dataFolder);
  qv::Settings::App().WriteInt("Load", "TAPI", 0);
  return MakeUserStore(dataFolder, id, password);
}

}  // namespace qvtest
