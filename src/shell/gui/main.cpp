// quorvel: the program.
#include <csignal>

#include "dialogs/gui/AddressBook.h"
#include "dialogs/gui/DefinitionsSheet.h"
#include "dialogs/gui/MailAssistant.h"
#include "dialogs/gui/ModelessPropSheet.h"
#include "dialogs/gui/pages/ItemPages.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"

int main(int argc, char** argv) {
  // A file grown past the size limit fails its write instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  CQuorvelApp app(argc, argv);
  RegisterItemPages();
  const auto document = []() -> CNifDoc* {
    CQuorvelApp* instance = CQuorvelApp::Instance();
    return instance ? instance->Document() : nullptr;
  };
  RegisterPropertiesWindow(document);
  RegisterAddressBookWindow(document);
  CMainFrame::RegisterDocumentCommand(32957, [](CNifDoc& doc, QWidget* parent) {
    CQuorvelApp* instance = CQuorvelApp::Instance();
    RunMailAssistant(doc, parent, instance ? instance->m_images.get() : nullptr);
  });
  RegisterDefinitionsSheet();
  if (!app.InitInstance()) {
    const int status = app.FailureStatus();
    app.ExitInstance();
    return status;
  }
  return app.Run();
}
