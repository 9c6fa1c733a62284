#include "shell/gui/QuorvelApp.h"

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "line/NifLine.h"
#include "patrol/PatrolContext.h"
#include "platform/File.h"
#include "platform/LaunchedFiles.h"
#include "platform/ScreenMetrics.h"
#include "platform/Settings.h"
#include "platform/StringTable.h"
#include "shell/core/CommandLineInfo.h"
#include "shell/core/NifDocPatrolDocument.h"
#include "shell/gui/AboutBox.h"
#include "shell/gui/ChildFrameShell.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/HelpWindow.h"
#include "shell/gui/IdleDriver.h"
#include "shell/gui/InstanceServer.h"
#include "shell/gui/LoginDialog.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/UiFont.h"
#include "shell/gui/WheelScrollLines.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/HelpDialog.h"
#include "shell/gui/base/QtDesktopOpener.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/DbcsText.h"
#include "store/NifDoc.h"
#include "store/PathNames.h"
#include "store/Syntax.h"
#include "store/UiHelpers.h"
#include "store/ViewHints.h"
#include "textview/core/ComDoc.h"
#include "textview/gui/MsgView.h"
#include "textview/gui/TextDragDrop.h"
#include "textview/gui/TextView.h"

namespace {

constexpr char kSettings[] = "Settings";
constexpr UINT kIdsNotFound = 1042;
constexpr UINT kIdsNoUserFiles = 1030;
constexpr UINT kIdsLockRefused = 61022;
constexpr UINT kIdsTitle = 61020;
constexpr UINT kIdsNoJapaneseFont = 61021;
constexpr char kModemDatabase[] = "MODEMDAT.INI";
constexpr unsigned kPumpWrap = 65536;

// The window commands of the application.
constexpr UINT kCmdNewBrowserWindow = 32923;
constexpr UINT kCmdNewTerminal = 32924;
constexpr UINT kCmdNewEventLog = 32925;
constexpr UINT kCmdActivateBrowser = 32846;
constexpr UINT kCmdTerminal = 32781;
constexpr UINT kCmdEventLog = 32842;
constexpr UINT kCmdOpenOtherId = 32783;
constexpr UINT kCmdAbout = 57664;
constexpr UINT kIdsAlreadyOpen = 1134;
constexpr int kAnswerNewUser = 204;
constexpr int kAnswerExistingData = 324;
constexpr int kAnswerFinish = 12325;
constexpr size_t kRootNameBytes = 40;

CQuorvelApp* g_app = nullptr;

std::string Replace1(std::string format, const std::string& argument) {
  if (const size_t at = format.find("%1"); at != std::string::npos) format.replace(at, 2, argument);
  return format;
}

// A process started with QUORVEL_TEST_LOGIN answers its login dialogs in
// turn from that list ("|" between answers; each answer is taken out of the
// variable): "ID;password" chooses the ID and confirms, "new" asks for a new
// user, "cancel" or no answer left cancels. Each dialog records the IDs it lists.
int ExecLoginDialog(CLoginDialog& dialog) {
  const char* script = std::getenv("QUORVEL_TEST_LOGIN");
  if (!script) return dialog.exec();
  const std::string all = script;
  const size_t bar = all.find('|');
  const std::string answer = all.substr(0, bar);
  setenv("QUORVEL_TEST_LOGIN", bar == std::string::npos ? "" : all.substr(bar + 1).c_str(), 1);
  QStringList listed;
  for (int i = 0; i < dialog.UserList()->count(); ++i) listed << dialog.UserList()->itemText(i);
  gui::QtUiServices::RecordForTests(QStringLiteral("login ") + listed.join(QLatin1Char(',')));
  QTimer::singleShot(0, &dialog, [&dialog, answer] {
    const size_t semicolon = answer.find(';');
    if (semicolon != std::string::npos) {
      dialog.UserList()->setCurrentIndex(
          dialog.UserList()->findText(QString::fromStdString(answer.substr(0, semicolon))));
      dialog.PasswordEdit()->setText(QString::fromStdString(answer.substr(semicolon + 1)));
      dialog.OnOK();
    } else if (answer == "new") {
      dialog.done(kAnswerNewUser);
    }
    if (dialog.isVisible()) dialog.reject();
  });
  return dialog.exec();
}

}  // namespace

CQuorvelApp* CQuorvelApp::Instance() { return g_app; }

CQuorvelApp::CQuorvelApp(int& argc, char** argv, Options options) : options_(std::move(options)) {
  g_app = this;
  // The arguments are kept before Qt takes its own out of argv; a password
  // after ";" is wiped from argv at once, so that the process list never shows it.
  for (int i = 1; i < argc; ++i) {
    m_arguments.emplace_back(argv[i]);
    const char first = argv[i][0];
    if (first == '-' || first == '/') continue;
    if (char* semicolon = std::strchr(argv[i], ';')) std::memset(semicolon + 1, 0, std::strlen(semicolon + 1));
  }
  m_qapp = std::make_unique<QApplication>(argc, argv);
  m_ui = std::make_unique<gui::QtUiServices>();
  qv::InstallUiServices(m_ui.get());
  m_opener = std::make_unique<gui::QtDesktopOpener>();
  qv::InstallDesktopOpener(m_opener.get());
  // The files opened from attachments in earlier runs that have ended go now;
  // this run's own folder is made when the first file is opened.
  m_launched = std::make_unique<qv::LaunchedFiles>();
  qv::InstallLaunchedFiles(m_launched.get());
  m_launched->CleanUp();
}

CQuorvelApp::~CQuorvelApp() {
  m_idleDriver.reset();
  m_instanceServer.reset();
  m_help.reset();
  CloseUserDocument();
  m_images.reset();
  m_pMainFrame.reset();
  qv::InstallLaunchedFiles(nullptr);
  m_launched.reset();
  qv::InstallDesktopOpener(nullptr);
  m_opener.reset();
  qv::InstallUiServices(nullptr);
  m_ui.reset();
  m_qapp.reset();
  g_app = nullptr;
}

void CQuorvelApp::SetUpFonts() {
  const QStringList gothicP{QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
  const QStringList gothic{QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                           QStringLiteral("Noto Sans CJK JP")};
  QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), gothicP);
  QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), gothic);
  if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty()) {
    m_bFontMissing = true;
    std::fprintf(stderr, "quorvel: no Japanese font found; install the package fonts-ipafont-gothic\n");
  }
}

BOOL CQuorvelApp::InitInstance() {
  // 1. The settings (the project's settings file; an unreadable one gives defaults).
  qv::Settings& settings = qv::Settings::App();
  (void)m_running.Take(RunningLock::DefaultFolder());
  SetUpFonts();
  // The text views' shared fonts, metrics and colours.
  CTextView::InitStatics();
  CMsgView::InitStatics();
  // 2. Scroll-bar metrics.
  const int extent = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  m_cxVScroll = extent + 1;
  m_cyHScroll = extent + 1;
  // 3. Wheel lines, again whenever the desktop's setting changes.
  RefreshWheelScrollLines();
  m_nWheelScrollLines = GetWheelScrollLines();
  QObject::connect(QGuiApplication::styleHints(), &QStyleHints::wheelScrollLinesChanged, m_qapp.get(), [this](int) {
    RefreshWheelScrollLines();
    m_nWheelScrollLines = GetWheelScrollLines();
  });
  // 4.
  if (!CheckModemDatabase()) return FALSE;
  // Not needed here: 3-D controls, the recent-file list and the error mode are
  // Windows' own; the window is found through the instance lock, not a window class.
  // 5.
  ReadOleSetting();
  // 6. What other parts of the program set up once: the access points now;
  // the text view's tables, the marker pen, the browser's shared state and
  // the UI font come with those windows.
  m_connections.LoadConnectionSettings(settings, m_strModemDatabase);
  // 7. The five image lists and the program's icon; the dialogs' help topics.
  gui::SetHelpFolder(QString::fromStdString(m_strProgramFolder + "help"));
  m_images = std::make_unique<ImageLists>();
  if (m_images->Load(QString::fromStdString(m_strProgramFolder + "images"))) {
    QApplication::setWindowIcon(QIcon(m_images->programIcon));
  }
  // 8. The templates stand in m_templates.
  // 9.
  m_pMainFrame = std::make_unique<CMainFrame>(*this);
  m_pMainFrame->onSessionEnded = [this] {
    CNifLine* line = m_pMainFrame->Line();
    NifDocPatrolDocument* patrol = m_pMainFrame->Patrol();
    if (line && patrol && patrol->IsExitAfterPatrol()) {
      if (line->GetLastExitCode() != PATROL_CANCELLED) m_idle.exitWhenIdle = true;
      patrol->SetExitAfterPatrol(false);
    }
  };
  m_pMainFrame->RestorePlacement(1);
  // The default fonts are sized for the main window's screen.
  if (QScreen* screen = m_pMainFrame->screen()) qv::SetLogPixelsY(qRound(screen->logicalDotsPerInchY()));
  gui::CreateUiFont(CNifDoc::DefaultTreeFont());
  m_ui->statusSink = [this](const QString& text) { m_pMainFrame->SetStatusText(text); };
  m_ui->patrolStatusSink = [this](const QString& text) { m_pMainFrame->SetPatrolStatusText(text); };
  m_idleDriver = std::make_unique<IdleDriver>([this](long count) { return OnIdle(count) != FALSE; });
  // Shell file types and the socket library have no part on Linux.
  // 10. Telephony, with the main window.
  if (m_tapi.LoadTapi()) m_tapi.LineInitialize(&m_pMainFrame->Channel());
  // 11. The data folder.
  m_bFirstRun = 0;
  m_strBasePath = settings.GetString(kSettings, "BasePath");
  if (m_strBasePath.empty()) {
    m_bFirstRun = 1;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data && *data == '/') {
      m_strBasePath = std::string(data) + "/Quorvel";
    } else {
      m_strBasePath = std::string(home ? home : "") + "/.local/share/Quorvel";
    }
  }
  // 12. The command line.
  CMyCommandLineInfo info;
  info.Parse(m_arguments);
  m_bAdvancedOptions = info.m_bAdvanced;
  if (m_bAdvancedOptions) m_bFirstRun = 0;
  // 13.
  if (info.m_strFileName.empty()) {
    if (RunLogin(nullptr)) return TRUE;
    m_nFailureStatus = 2;  // no user was chosen
    m_bQuitWithoutSaving = TRUE;
    return FALSE;
  }
  m_idle.patternName = info.m_strPatternName;
  m_idle.patrolLevel = info.m_nPatrolLevel;
  m_idle.patrolMode = info.m_nPatrolMode;
  UserParameter user = SplitUserParameter(info.m_strFileName);
  // The password may come from the environment, out of the process list; it
  // is not handed on to the programs this one starts.
  if (const char* env = std::getenv("QUORVEL_PASSWORD")) {
    if (user.password.empty()) {
      user.password = env;
      if (!user.password.empty()) user.hasPassword = true;
    }
    unsetenv("QUORVEL_PASSWORD");
  }
  if (!user.hasPassword) {
    if (RunLogin(&user.id)) return TRUE;
    m_bQuitWithoutSaving = TRUE;
    return FALSE;
  }
  m_strUserID = user.id;
  m_strPassword = user.password;
  if (!IsValidUserID(m_strUserID)) {
    // Refused before any path is made from it.
    qv::Ui().MessageBox(Replace1(qv::LoadString(kIdsNoUserFiles), m_strUserID), MB_OK | MB_ICONEXCLAMATION);
    m_bQuitWithoutSaving = TRUE;
    return FALSE;
  }
  const std::string path = JoinPath(m_strBasePath, m_strUserID) + "/" + m_strUserID + ".NIF";
  m_bOpenFromCommandLine = true;
  OpenUserDocument(path);
  m_bOpenFromCommandLine = false;
  if (m_pOpenDocument) return TRUE;  // the saved windows come back with the child frames
  m_bQuitWithoutSaving = TRUE;
  return FALSE;
}

BOOL CQuorvelApp::CheckModemDatabase() {
  std::string folder = options_.programFolder;
  if (folder.empty()) folder = QCoreApplication::applicationDirPath().toStdString();
  if (folder.empty() || folder.back() != '/') folder += '/';
  m_strProgramFolder = folder;
  qv::Settings::App().WriteString(kSettings, "ModulePath", folder);
  m_strModemDatabase = folder + kModemDatabase;
  if (!qv::File::Exists(m_strModemDatabase)) {
    qv::Ui().MessageBox(Replace1(qv::LoadString(kIdsNotFound), m_strModemDatabase), MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  return TRUE;
}

void CQuorvelApp::ReadOleSetting() {
  if (qv::Settings::App().GetInt(kSettings, "UseOLE", 1) == 0) m_idle.dropState = IdleState::kDropOff;
}

BOOL CQuorvelApp::RunLogin(const std::string* initialId) {
  qv::Settings& settings = qv::Settings::App();
  for (;;) {
    CLoginDialog::SetNewUserAvailable(static_cast<bool>(m_newUserWizard));
    CLoginDialog dialog(m_strBasePath, initialId, m_bAdvancedOptions != 0, m_pMainFrame.get());
    // Without a wizard a first run shows the dialog with the folders there are.
    const int answer = m_bFirstRun && m_newUserWizard ? kAnswerNewUser : ExecLoginDialog(dialog);
    if (answer == QDialog::Accepted && m_pOpenDocument && m_pOpenDocument->GetTitle() == dialog.m_strUserID) {
      qv::Ui().MessageBox(qv::LoadString(kIdsAlreadyOpen), MB_OK | MB_ICONINFORMATION);
      return TRUE;
    }
    if (answer != QDialog::Accepted && answer != kAnswerNewUser) return FALSE;
    m_strBasePath = dialog.m_strBasePath;
    if (m_pOpenDocument) {
      if (!SaveAllModified()) return FALSE;
      CloseUserDocument();
    }
    bool written = false;
    if (answer == kAnswerNewUser) {
      std::string handleName;
      const int wizard = m_newUserWizard ? m_newUserWizard(*this, handleName) : IDCANCEL;
      if (wizard == kAnswerExistingData) continue;  // the wizard set the folder and the flag
      if (wizard != kAnswerFinish || !m_pOpenDocument) return FALSE;
      const std::string name = CopyTextDbcsSafe(handleName, kRootNameBytes);
      m_pOpenDocument->SetPlaceHandleName(0, name.c_str());
      settings.WriteString(kSettings, "RecentUserID", m_pOpenDocument->GetTitle());
      m_bFirstRun = 0;
      written = true;
    } else {
      m_strUserID = dialog.m_strUserID;
      m_strPassword = dialog.m_strPassword;
      OpenUserDocument(JoinPath(m_strBasePath, m_strUserID) + "/" + m_strUserID + ".NIF");
      if (m_pOpenDocument) RestoreWindows();
      written = true;
    }
    if (written) settings.WriteString(kSettings, "BasePath", m_strBasePath);
    if (!m_pOpenDocument) {
      std::fill(m_strPassword.begin(), m_strPassword.end(), '\0');
      m_strPassword.clear();
      m_strUserID.clear();
    }
    if (m_pOpenDocument) return TRUE;
  }
}

void CQuorvelApp::RestoreWindows() {
  CNifDoc* doc = m_pOpenDocument;
  if (!doc || !m_pMainFrame) return;
  CMainFrame& frame = *m_pMainFrame;
  frame.SetChildRestoring(true);
  if (frame.PropertiesWindow()) frame.HideProperties();
  if (doc->m_bNewUser) {
    doc->m_bNewUser = FALSE;
    frame.SetChildRestoring(false);
    for (UINT id : {kCmdEventLog, kCmdTerminal, kCmdActivateBrowser}) SendCommand(id);
    return;
  }
  while (!doc->m_windowRecords.empty()) {
    const CWindowRecord record = doc->m_windowRecords.front();
    doc->m_windowRecords.pop_front();
    frame.SetNextChildPlacement(record.m_placement);
    switch (record.m_nType) {
      case 1:
        if (m_applyBrowserLayout) m_applyBrowserLayout(record.m_layout);
        SendCommand(kCmdNewBrowserWindow);
        break;
      case 2: SendCommand(kCmdTerminal); break;
      case 3: SendCommand(kCmdEventLog); break;
      default: break;  // a kind this program does not know
    }
  }
  if (doc->m_nPropertiesShown == 1) m_idle.openPropertiesAtIdle = true;
  frame.SetChildRestoring(false);
}

void CQuorvelApp::OnOpenOtherID() {
  // The user stays open when the login is given up or refused.
  RunLogin(nullptr);
}

void CQuorvelApp::OnAppAbout() {
  const QPixmap icon = m_images ? m_images->programIcon : QPixmap();
  CAboutBox about(icon, m_pOpenDocument ? m_pOpenDocument->GetTitle() : m_strUserID, m_pMainFrame.get());
  about.exec();
}

BOOL CQuorvelApp::OpenUserDocument(const std::string& path) {
  const std::string id = path.size() > 12 ? path.substr(path.size() - 12, 8) : std::string();
  const size_t slash = path.rfind('/');
  const std::string userFolder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  m_pOpenDocument = nullptr;
  // The lock comes before the store; a missing user folder is the store's to report.
  if (!userFolder.empty() && qv::File::IsDirectory(userFolder)) {
    std::string refused;
    switch (m_userLock.Take(userFolder, id, &refused)) {
      case InstanceLock::Result::heldElsewhere:
        InstanceServer::AskToRaise(InstanceServer::SocketPath(userFolder, id));
        return TRUE;
      case InstanceLock::Result::refused:
        qv::Ui().MessageBox(Replace1(qv::LoadString(kIdsLockRefused), refused), MB_OK | MB_ICONSTOP);
        return FALSE;
      case InstanceLock::Result::taken: break;
    }
  }
  auto doc = std::make_unique<CNifDoc>();
  UseCompositionDocuments(*doc);
  doc->SetSettings(&qv::Settings::App());
  CNifDoc::OpenRequest request;
  request.dataFolder = m_strBasePath;
  request.password = m_strPassword;
  request.hasPassword = true;
  request.fromCommandLine = m_bOpenFromCommandLine;
  request.patternName = m_idle.patternName;
  request.patrolLevel = m_idle.patrolLevel;
  if (!doc->OnOpenDocument(path, request)) {
    m_userLock.Release();
    return FALSE;
  }
  if (!m_userLock.IsHeld()) {
    // A new user's folder was made by this open.
    (void)m_userLock.Take(userFolder, id);
  }
  m_doc = std::move(doc);
  m_pOpenDocument = m_doc.get();
  m_pMainFrame->AttachDocument(m_pOpenDocument);
  m_pMainFrame->BuildBars();
  m_pMainFrame->setWindowTitle(gui::FromCp932(Replace1(qv::LoadString(kIdsTitle), m_pOpenDocument->GetTitle())));
  m_instanceServer = std::make_unique<InstanceServer>([this] {
    gui::QtUiServices::RecordForTests(QStringLiteral("raise"));
    m_pMainFrame->ComeForward();
  });
  m_instanceServer->Listen(InstanceServer::SocketPath(userFolder, id));
  if (m_bFontMissing) m_pOpenDocument->AddEvent(kIdsNoJapaneseFont);
  return FALSE;
}

void CQuorvelApp::CloseUserDocument() {
  if (!m_doc) return;
  if (m_pMainFrame) m_pMainFrame->AttachDocument(nullptr);
  m_doc->OnCloseDocument();
  m_doc.reset();
  m_pOpenDocument = nullptr;
  m_instanceServer.reset();
  m_userLock.Release();
}

BOOL CQuorvelApp::OnIdle(long count) {
  // The update of bars and panes is the idle processing's own first step.
  if (count == 0 && m_pMainFrame) m_pMainFrame->UpdateIdleUi();
  return RunIdleStep(m_idle, *this, count, count < 2 ? TRUE : FALSE);
}

void CQuorvelApp::PumpMessages() {
  QCoreApplication::processEvents();
  const bool skip = (m_nPumpCalls % kPumpWrap) == 0;
  ++m_nPumpCalls;
  if (!skip) m_idleDriver->RunPass();
}

BOOL CQuorvelApp::SaveAllModified() {
  if (m_pMainFrame) m_pMainFrame->SaveBarState();
  if (m_bQuitWithoutSaving) return TRUE;
  // The child frames are numbered with the child windows.
  return m_pOpenDocument ? m_pOpenDocument->SaveModified() : TRUE;
}

int CQuorvelApp::Run() {
  // scripts/screenshots: QUORVEL_SHOT names the picture of the screen taken
  // once the window stands (with QUORVEL_SHOT_MENU, that main menu open);
  // the program then closes.
  if (const char* shot = std::getenv("QUORVEL_SHOT"); shot && *shot) {
    const QString file = QString::fromLocal8Bit(shot);
    const char* menuEnv = std::getenv("QUORVEL_SHOT_MENU");
    const int menu = menuEnv ? std::atoi(menuEnv) : -1;
    QTimer::singleShot(700, m_qapp.get(), [this, file, menu] {
      if (QMenu* m = m_pMainFrame->MenuOf(menu)) m_pMainFrame->menuBar()->setActiveAction(m->menuAction());
      QTimer::singleShot(700, m_qapp.get(), [this, file] {
        const QRect area = m_pMainFrame->frameGeometry();
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(file, "PNG");
        QApplication::closeAllWindows();
        m_pMainFrame->close();
      });
    });
  }
  const int status = QApplication::exec();
  ExitInstance();
  return status;
}

int CQuorvelApp::ExitInstance() {
  CloseUserDocument();
  CTextView::FreeStatics();
  m_tapi.LineShutdown();
  m_tapi.UnloadTapi();
  if (m_connections.GetCount() > 0) m_connections.SaveConnectionSettings(qv::Settings::App());
  // The private folders of ended runs are emptied at the next start, never
  // now: a viewer may still read them.
  return 0;
}

void CQuorvelApp::ShowHelp(const QString& page) {
  if (!m_help) m_help = std::make_unique<HelpWindow>(QString::fromStdString(m_strProgramFolder + "help"));
  m_help->ShowPage(page);
}

QString CQuorvelApp::HelpShown() const { return m_help && m_help->isVisible() ? m_help->ShownPage() : QString(); }

void CQuorvelApp::WinHelp(DWORD data, UINT command) {
  if (command == HELP_FINDER) return;  // asked for directly: nothing opens
  if (command == HELP_INDEX) {
    ShowHelp(QStringLiteral("index"));
  } else if (command == HELP_CONTEXT) {
    ShowHelp(QString::number(data));
  }
}

CItemArray* CQuorvelApp::GetTemplateList() {
  if (!m_pOpenDocument) return nullptr;
  constexpr int kTemplatesPlace = 4;
  return m_pOpenDocument->OpenPlaceListAt(kTemplatesPlace);
}

void CQuorvelApp::RestoreThreadPriority() {
  // Nothing to restore: an aborted search stops within milliseconds through
  // its cancel flag, so the UI thread's priority is never lowered.
}

std::string CQuorvelApp::TrimSpaces(std::string_view text) { return ::TrimSpaces(text); }

void CQuorvelApp::SendCommand(UINT id) { m_pMainFrame->Commands().Execute(id); }

void CQuorvelApp::InitDropTargets() {
  SetTextDragDropOn(true);
  if (m_pOpenDocument) m_pOpenDocument->UpdateAllViews(HINT_INIT_DROP_TARGET, HintObject{});
}

void CQuorvelApp::DocumentIdle() {
  if (CNifLine* line = m_pMainFrame->Line()) line->OnIdle();
}

void CQuorvelApp::StartCommandLinePatrol(bool exitAfterPatrol, int, const std::string&) {
  // The level and the pattern were applied by the open.
  if (NifDocPatrolDocument* patrol = m_pMainFrame->Patrol()) patrol->SetExitAfterPatrol(exitAfterPatrol);
  m_pMainFrame->Commands().Execute(32790);
}

bool CQuorvelApp::IsPatrolRunning() const {
  CNifLine* line = m_pMainFrame ? m_pMainFrame->Line() : nullptr;
  return line && line->HasSessionThread();
}

bool CQuorvelApp::IsTelephonyBusy() const { return m_tapi.IsTapiBusy(); }

bool CQuorvelApp::IsConnectedOrConnecting() const {
  CNifLine* line = m_pMainFrame ? m_pMainFrame->Line() : nullptr;
  return line && (line->IsConnected() || line->IsAtDialPhase() || line->IsLineOpen());
}

void CQuorvelApp::CloseMainWindow() { m_pMainFrame->close(); }

bool CQuorvelApp::HasCommand(UINT id) const {
  switch (id) {
    case kCmdNewBrowserWindow:
    case kCmdNewTerminal:
    case kCmdNewEventLog:
    case kCmdActivateBrowser:
    case kCmdTerminal:
    case kCmdEventLog:
    case kCmdOpenOtherId:
    case kCmdAbout: return true;
    default: return false;
  }
}

bool CQuorvelApp::OnUpdateCommand(gui::CmdUI& ui) {
  if (!HasCommand(ui.id) || ui.id == kCmdOpenOtherId || ui.id == kCmdAbout) return false;
  // A browser needs its views; terminal and event-log frames can always be made.
  const bool browser = ui.id == kCmdNewBrowserWindow || ui.id == kCmdActivateBrowser;
  ui.Enable(m_pOpenDocument && m_pMainFrame && (!browser || m_templates[0].CanCreateFrame()));
  return true;
}

void CQuorvelApp::OnCommand(UINT id) {
  if (id == kCmdOpenOtherId) return OnOpenOtherID();
  if (id == kCmdAbout) return OnAppAbout();
  if (!m_pOpenDocument || !m_pMainFrame) return;
  ChildFrameShell& children = m_pMainFrame->Children();
  switch (id) {
    case kCmdNewBrowserWindow:
      // The new browser looks like the active one, but selects from the top.
      if (!CMyChildFrame::IsRestoring()) {
        CBrowserState state = CSplitterFrame::ClassState(m_pOpenDocument);
        state.m_nLastPlace = state.m_nLastEntry = -1;
        CSplitterFrame::SetClassState(m_pOpenDocument, state);
        if (CSplitterFrame* active = children.ActiveBrowser()) active->SaveFrameState();
      }
      m_templates[0].OpenDocumentFile(nullptr, true, true);
      break;
    case kCmdActivateBrowser: children.ActivateOrOpen(DocumentShell::kBrowserFrame); break;
    case kCmdNewTerminal: m_templates[1].OpenDocumentFile(nullptr, true, true); break;
    case kCmdTerminal: children.ActivateOrOpen(DocumentShell::kTerminalFrame); break;
    case kCmdNewEventLog: m_templates[2].OpenDocumentFile(nullptr, true, true); break;
    case kCmdEventLog: children.ActivateOrOpen(DocumentShell::kEventLogFrame); break;
    default: break;
  }
}

bool CMyMultiDocTemplate::CanCreateFrame() const {
  CQuorvelApp* app = CQuorvelApp::Instance();
  if (!app || !app->Document() || !app->MainFrame()) return false;
  return resourceId != 5 || app->MainFrame()->Children().CanOpenBrowser();
}

CNifDoc* CMyMultiDocTemplate::OpenDocumentFile(const char* path, bool makeVisible, bool createFrame) {
  CQuorvelApp* app = CQuorvelApp::Instance();
  CNifDoc* doc = app ? app->Document() : nullptr;
  if (path || !doc) return nullptr;
  if (!createFrame) return doc;
  ChildFrameShell& children = app->MainFrame()->Children();
  CMyChildFrame* frame = resourceId == 5   ? children.NewBrowser()
                         : resourceId == 6 ? children.NewTerminal()
                                           : children.NewEventLog();
  if (!frame) {
    if (resourceId != 5) qv::Ui().MessageBox(qv::LoadString(61700), MB_OK | MB_ICONEXCLAMATION);
    return nullptr;  // the browser has told already
  }
  if (!makeVisible) frame->hide();
  return doc;
}
