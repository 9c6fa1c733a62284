// A data folder with one user's folder for the archive and open tests, the
// main window played by the core's UI-thread stand-in, recorded message
// boxes, settings of their own and a fixed clock. Documents are made fresh
// for every load, as the application makes one per open.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "DocFixture.h"
#include "platform/HeadlessUiChannel.h"
#include "platform/Settings.h"
#include "platform/Win32Types.h"
#include "store/NifDoc.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace qvtest {

class UserStoreHarness {
 public:
  // The clock: 2024-05-06 07:08:09.
  UserStoreHarness();
  ~UserStoreHarness();

  // A document with these settings, told to the router, with the user folder set.
  std::unique_ptr<CNifDoc> NewDoc();
  void SetClock(int year, int month, int day);
  FILETIME Now() const;
  // The last message box's text and the count of boxes so far.
  std::string LastBox() const;
  size_t BoxCount() const { return ui.boxes().size(); }
  // Loads the bytes as the archive at path into a fresh document.
  std::unique_ptr<CNifDoc> LoadBytes(const std::string& bytes, bool* ok, const std::string* password = nullptr);
  // The document's archive bytes (the store written to a scratch file).
  std::string SaveBytes(CNifDoc& doc);
  // Every file of a folder, name -> bytes.
  std::map<std::string, std::string> Snapshot(const std::string& folder) const;

  TempDir dir;
  std::string dataFolder;
  std::string folder;  // dataFolder + "/ABC12345"
  std::string path;    // folder + "/ABC12345.NIF"
  RecordingUi ui;
  StoreRouter router;
  qv::HeadlessUiChannel channel;
  qv::Settings settings{""};
};

}  // namespace qvtest
