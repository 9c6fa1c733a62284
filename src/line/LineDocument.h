// What the line block needs of the user document it belongs to: the event
// log by string id, the view hints, message boxes, the line settings, the
// terminal ring, the place tree and data folder for the patrol, and the main
// frame's connect clock and timers. The user document implements it; tests
// use a recording stand-in. Nothing of the line's own state lives here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Win32Types.h"
#include "store/ViewHints.h"

class CItemArray;
class CTerminalRing;

// The per-user settings the line reads.
struct LineSettings {
  int64_t timeoutMs = 120000;  // Timeout
  int64_t idleTimeMs = 800;    // IdleTime
  int logMode = 1;             // 0 none, 1 one file appended, 2 one file per day
  std::string logFolder;
  std::string logFileName = "NIFTY.LOG";
  std::string logPrefix = "NI";
  // B Plus: where downloads go, where the file chooser of an upload starts,
  // and whether an existing download is continued instead of kept beside.
  std::string downloadFolder;
  std::string uploadFolder;
  bool resumeDownloads = false;
};

class LineDocument {
 public:
  virtual ~LineDocument() = default;

  // The serial stamped on the messages the line sends to the main frame.
  virtual uint32_t GetDocumentSerial() const = 0;

  // The event log (UI thread); "%1" takes the argument.
  virtual void AddEvent(UINT id) = 0;
  virtual void AddEventFormatted(UINT id, std::string_view argument) = 0;
  virtual void UpdateAllViews(uint32_t hint, const HintObject& object) = 0;
  // A message box with the string's text ("%1" replaced); type holds MB_*
  // bits; the answer (IDOK, IDYES, IDNO, ...).
  virtual int MessageBox(UINT id, std::string_view argument, UINT type) = 0;

  virtual LineSettings GetLineSettings() const = 0;
  // The terminal's screen memory, which the user archive keeps.
  virtual CTerminalRing& GetTerminalRing() = 0;
  // The folder the upload file dialog starts in next time.
  virtual void SetUploadFolder(const std::string& folder) { (void)folder; }
  virtual CItemArray* GetPlaceTree() = 0;
  virtual std::string GetDataFolder() const = 0;
  // Writes the user's store (after a session).
  virtual void SaveDocument() {}
  // The user ID and password a session logs in with (never logged).
  virtual void GetLoginData(std::string* userId, std::string* password) const {
    userId->clear();
    password->clear();
  }

  // Before an auto patrol: the mail and the posts to send are checked (the
  // document reports what fails); false stops the start.
  virtual bool CheckReservationsForPatrol() { return true; }
  // Set by the checks when a mail to send is long.
  virtual int GetLongMail() const { return 0; }
  // The session's window options: terminals minimised during a session, and
  // whether the patrol-status bar was visible at the end of the last one.
  virtual bool GetMinimizeTerminals() const { return false; }
  virtual bool GetShowPatrolStatusBar() const { return false; }
  virtual void SetShowPatrolStatusBar(bool) {}

  // The main frame: the connect clock and its timers (ID_TIMER_BREAK).
  virtual void StartConnectTime() = 0;
  virtual void StopConnectTime() = 0;
  virtual void SetTimer(UINT id, UINT milliseconds) = 0;
  virtual void KillTimer(UINT id) = 0;
};
