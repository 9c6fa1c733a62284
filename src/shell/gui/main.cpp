// quorvel: the program.
#include <csignal>

#include "dialogs/gui/HowToConnectSheet.h"
#include "dialogs/gui/ModelessPropSheet.h"
#include "dialogs/gui/TelephonyDialogs.h"
#include "shell/gui/QuorvelApp.h"

int main(int argc, char** argv) {
  // A file grown past the size limit fails its write instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  CQuorvelApp app(argc, argv);
  RegisterPropertiesWindow([]() -> CNifDoc* {
    CQuorvelApp* instance = CQuorvelApp::Instance();
    return instance ? instance->Document() : nullptr;
  });
  RegisterConnectionSheet();
  if (!app.InitInstance()) {
    const int status = app.FailureStatus();
    app.ExitInstance();
    return status;
  }
  RegisterTelephonyDialogs(app.Tapi());
  return app.Run();
}
