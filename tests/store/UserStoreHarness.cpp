/*
 * Gives a test one user's store on disk and takes over process-wide hooks, such as the main-frame
 * channel and the local clock, until it is destroyed. NewDoc prepares a document and points the
 * router at it. LoadBytes puts bytes on disk and reads them back through such a document, and
 * SaveBytes goes the other way.
 */
#include "UserStoreHarness.h"

#include <filesystem>

#include "platform/File.h"
#include "platform/FileTime.h"
#include "platform/UiChannel.h"

namespace qvtest {

namespace {

// At file scope because the clock hook is a lambda without captures; harnesses alive together
// therefore share one time.
SYSTEMTIME g_clock;

}  // namespace

UserStoreHarness::UserStoreHarness()
    : dataFolder(dir.path() + "/data"),
      folder(dataFolder + "/ABC12345"),
      path(folder + "/ABC12345.NIF"),
      channel(&router) {
  // The user's own folder is not made here; LoadBytes makes it when it needs one.
  qv::File::CreateFolder(dataFolder);
  qv::InstallMainFrameChannel(&channel);
  SetClock(2024, 5, 6);
}

UserStoreHarness::~UserStoreHarness() {
  // Members are destroyed only after this body, so the globals let go of the channel and document
  // first.
  router.SetDocument(nullptr);
  channel.Close();
  qv::InstallMainFrameChannel(nullptr);
  qv::FileFaults::Reset();
  qv::SetLocalClockForTesting({});
  SetOpenDocument(nullptr);
}

void UserStoreHarness::SetClock(int year, int month, int day) {
  g_clock = SYSTEMTIME{};
  g_clock.wYear = static_cast<WORD>(year);
  g_clock.wMonth = static_cast<WORD>(month);
  g_clock.wDay = static_cast<WORD>(day);
  g_clock.wHour = 7;
  g_clock.wMinute = 8;
  g_clock.wSecond = 9;
  qv::SetLocalClockForTesting([] { return g_clock; });
}

FILETIME UserStoreHarness::Now() const {
  FILETIME ft{};
  qv::SystemTimeToFileTime(g_clock, &ft);
  return ft;
}

std::unique_ptr<CNifDoc> UserStoreHarness::NewDoc() {
  auto doc = std::make_unique<CNifDoc>();
  doc->SetSettings(const_cast<qv::Settings*>(&settings));
  doc->SetUserFolder(folder);
  doc->m_strUserID = "ABC12345";
  // The router gets a plain pointer while the caller owns the document; a later NewDoc redirects
  // it.
  router.SetDocument(doc.get());
  return doc;
}

std::string UserStoreHarness::LastBox() const {
  const auto boxes = ui.boxes();
  return boxes.empty() ? std::string() : boxes.back().text;
}

std::unique_ptr<CNifDoc> UserStoreHarness::LoadBytes(const std::string& bytes, bool* ok, const std::string* password) {
  qv::File::CreateFolder(folder);
  WriteFileBytes(path, bytes);
  auto doc = NewDoc();
  *ok = doc->LoadArchive(path, password) != FALSE;
  return doc;
}

std::string UserStoreHarness::SaveBytes(CNifDoc& doc) {
  const std::string scratch = dir.file("saved.NIF");
  if (!doc.SaveArchive(scratch)) return {};
  return ReadFileBytes(scratch);
}

std::map<std::string, std::string> UserStoreHarness::Snapshot(const std::string& where) const {
  std::map<std::string, std::string> files;
  // Subfolders are neither listed nor entered, and a missing folder throws.
  for (const auto& e : std::filesystem::directory_iterator(where))
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadFileBytes(e.path().string());
  return files;
}

}  // namespace qvtest
