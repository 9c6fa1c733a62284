// quorvel: the program.
#include <QApplication>

#include <csignal>

#include "dialogs/gui/AddressBook.h"
#include "dialogs/gui/AttachmentPages.h"
#include "dialogs/gui/BrowserDisplaySheet.h"
#include "dialogs/gui/ConfirmWizard.h"
#include "dialogs/gui/CustomizeSheet.h"
#include "dialogs/gui/DefinitionsSheet.h"
#include "dialogs/gui/HowToConnectSheet.h"
#include "dialogs/gui/MailAssistant.h"
#include "dialogs/gui/ModelessPropSheet.h"
#include "dialogs/gui/OutgoingPages.h"
#include "dialogs/gui/PasswordDialogs.h"
#include "dialogs/gui/QuerySheet.h"
#include "dialogs/gui/ReservePatternDialog.h"
#include "dialogs/gui/TelephonyDialogs.h"
#include "dialogs/gui/pages/ItemPages.h"
#include "dialogs/gui/wizards/InsertWizards.h"
#include "dialogs/gui/wizards/NewUserWizard.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"

// The sheets, windows and commands are registered before InitInstance, so they are in place by the
// time the application starts up. The exit status comes from FailureStatus after a failed start
// and from Run otherwise.
int main(int argc, char** argv) {
  // A file grown past the size limit fails its write instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  CQuorvelApp app(argc, argv);
  RegisterItemPages();
  RegisterOutgoingPages();
  RegisterAttachmentPages();
  // Looks the document up anew at each call instead of capturing it, because this lambda is
  // created before InitInstance has run. It gives null while there is no application instance.
  const auto document = []() -> CNifDoc* {
    CQuorvelApp* instance = CQuorvelApp::Instance();
    return instance ? instance->Document() : nullptr;
  };
  RegisterPropertiesWindow(document);
  RegisterAddressBookWindow(document);
  // The image store is fetched when the command runs, not when it is registered; without an
  // instance the assistant gets null.
  CMainFrame::RegisterDocumentCommand(32957, [](CNifDoc& doc, QWidget* parent) {
    CQuorvelApp* instance = CQuorvelApp::Instance();
    RunMailAssistant(doc, parent, instance ? instance->m_images.get() : nullptr);
  });
  RegisterDefinitionsSheet();
  RegisterInsertWizards();
  RegisterConnectionSheet();
  RegisterCustomizeSheet();
  RegisterBrowserDisplaySheet();
  RegisterConfirmWizard();
  RegisterQuerySheet();
  CMainFrame::RegisterDocumentCommand(32884, [](CNifDoc& doc, QWidget*) { doc.OnConfirmThenPatrol(); });
  CMainFrame::RegisterDocumentCommand(32987, [](CNifDoc& doc, QWidget* parent) {
    CQuorvelApp* instance = CQuorvelApp::Instance();
    RunReservePatternDialog(doc, parent, instance ? instance->m_images.get() : nullptr);
  });
  RegisterNewUserWizard(app);
  // The parent is whichever modal window is active when the sheet opens, or null when there is
  // none.
  SetNewUserConnectionSheet(
      [](ConnectionSheetData& data) { return RunProgramConnectionSheet(data, QApplication::activeModalWidget()); });
  RegisterPasswordChange();
  // The status is read before ExitInstance, so the cleanup cannot change what is returned. Neither
  // the telephony registration nor Run is reached on this path.
  if (!app.InitInstance()) {
    const int status = app.FailureStatus();
    app.ExitInstance();
    return status;
  }
  // Kept after InitInstance, unlike the other registrations, because it is handed the
  // application's Tapi() result.
  RegisterTelephonyDialogs(app.Tapi());
  return app.Run();
}
