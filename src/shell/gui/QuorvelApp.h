// The application object: owns the QApplication, starts the program in its
// fixed order (settings, metrics, the modem database, the access points, the
// main frame, telephony, the data folder, the command line, the user), runs
// the staged idle work and ends it (the document closed, telephony down, the
// settings written). One user is open at a time, and one ID in one process:
// the instance lock is taken before the store is opened.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "line/ConnectionSettings.h"
#include "line/TapiLine.h"
#include "platform/DesktopOpener.h"
#include "platform/LaunchedFiles.h"
#include "platform/Win32Types.h"
#include "shell/core/AppIdle.h"
#include "shell/core/InstanceLock.h"
#include "shell/gui/base/CommandRouter.h"
#include "shell/gui/base/ImageStrip.h"

class CItemArray;
class CMainFrame;
class CNifDoc;
class IdleDriver;
class InstanceServer;
class QApplication;
class HelpWindow;

namespace gui {
class QtUiServices;
}

// The document templates of the three kinds of child window. The user's
// archive is opened by CQuorvelApp::OpenUserDocument, without a window; a
// template makes the frames of its kind on the open document.
struct CMyMultiDocTemplate {
  int resourceId = 0;  // 5 browser, 6 terminal, 9 event log
  bool CanCreateFrame() const;
  // The open document, with a new frame of the kind when createFrame is set
  // (hidden unless makeVisible); null after message 61700 when the frame
  // cannot be made. A path is refused (null): archives open only as above.
  CNifDoc* OpenDocumentFile(const char* path, bool makeVisible, bool createFrame);
};

inline constexpr UINT HELP_CONTEXT = 0x0001;
inline constexpr UINT HELP_INDEX = 0x0003;
inline constexpr UINT HELP_FINDER = 0x000B;

class CQuorvelApp final : public IdleActions, public gui::CommandTarget {
 public:
  struct Options {
    std::string programFolder;  // empty: the executable's folder
  };
  // argv is read at once; a password in it is overwritten there.
  CQuorvelApp(int& argc, char** argv, Options options = {});
  ~CQuorvelApp() override;
  static CQuorvelApp* Instance();

  BOOL InitInstance();
  // The event loop, then ExitInstance; the process's exit status.
  int Run();
  int ExitInstance();
  // The status the program ends with when InitInstance gave FALSE.
  int FailureStatus() const { return m_nFailureStatus; }

  BOOL CheckModemDatabase();
  void ReadOleSetting();
  BOOL RunLogin(const std::string* initialId);
  void RestoreWindows();
  void OnOpenOtherID();
  void OnAppAbout();
  // The new-user wizard: its answer (12325 Finish, 324 an existing data
  // file, else cancelled) and on Finish the handle name. Null: no wizard yet
  // (the new-user button is disabled and a first run shows the login dialog).
  std::function<int(CQuorvelApp& app, std::string& handleName)> m_newUserWizard;
  // Where the child frames take a saved browser's layout values before the
  // browser command makes the window (null until the browser frame exists).
  std::function<void(const std::vector<DWORD>& layout)> m_applyBrowserLayout;
  BOOL OpenUserDocument(const std::string& path);
  void CloseUserDocument();
  BOOL OnIdle(long count);
  void PumpMessages();
  BOOL SaveAllModified();
  void WinHelp(DWORD data, UINT command);
  CItemArray* GetTemplateList();
  std::string GetProgramFolder() const { return m_strProgramFolder; }
  void RestoreThreadPriority();
  static std::string TrimSpaces(std::string_view text);

  CNifDoc* Document() const { return m_pOpenDocument; }
  CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
  CConnectionSettings& Connections() { return m_connections; }
  CTapiLine& Tapi() { return m_tapi; }
  IdleState& Idle() { return m_idle; }
  gui::QtUiServices& Ui() { return *m_ui; }
  IdleDriver& IdleDriverOf() { return *m_idleDriver; }
  // Shows the help window on a page ("index" for the contents).
  void ShowHelp(const QString& page);
  QString HelpShown() const;

  // IdleActions.
  bool HasDocument() const override { return m_pOpenDocument != nullptr; }
  void SendCommand(UINT id) override;
  void InitDropTargets() override;
  void DocumentIdle() override;
  void StartCommandLinePatrol(bool exitAfterPatrol, int level, const std::string& pattern) override;
  bool IsPatrolRunning() const override;
  bool IsTelephonyBusy() const override;
  bool IsConnectedOrConnecting() const override;
  void CloseMainWindow() override;

  // CommandTarget: the window commands.
  bool HasCommand(UINT id) const override;
  void OnCommand(UINT id) override;
  bool OnUpdateCommand(gui::CmdUI& ui) override;

  // Fields.
  std::string m_strProgramFolder;
  BOOL m_bQuitWithoutSaving = FALSE;
  std::string m_strBasePath;
  std::array<CMyMultiDocTemplate, 3> m_templates{{{5}, {6}, {9}}};
  std::string m_strUserID;
  std::string m_strPassword;
  CNifDoc* m_pOpenDocument = nullptr;
  int m_cxVScroll = 0;
  int m_cyHScroll = 0;
  std::string m_strModemDatabase;
  int m_bAdvancedOptions = 0;
  int m_bFirstRun = 0;
  int m_nWheelScrollLines = 3;
  std::unique_ptr<ImageLists> m_images;  // the five image lists and the program icon (made at start)
  std::vector<std::string> m_arguments;  // after the program's name, the password taken out

 private:
  void SetUpFonts();
  std::string TakePassword(std::string_view userParameter);

  Options options_;
  std::unique_ptr<QApplication> m_qapp;
  std::unique_ptr<gui::QtUiServices> m_ui;
  std::unique_ptr<qv::DesktopOpener> m_opener;    // files handed to the desktop
  std::unique_ptr<qv::LaunchedFiles> m_launched;  // their private folder (cleaned at start)
  std::unique_ptr<CMainFrame> m_pMainFrame;
  std::unique_ptr<CNifDoc> m_doc;
  std::unique_ptr<IdleDriver> m_idleDriver;
  std::unique_ptr<InstanceServer> m_instanceServer;
  std::unique_ptr<HelpWindow> m_help;
  CConnectionSettings m_connections;
  CTapiLine m_tapi;
  IdleState m_idle;
  InstanceLock m_userLock;
  RunningLock m_running;
  int m_nFailureStatus = 1;
  unsigned m_nPumpCalls = 0;
  bool m_bFontMissing = false;
  bool m_bOpenFromCommandLine = false;
  std::vector<std::string> m_commandLinePasswords;
};
