// The connection sheet in the real program object, offscreen: command 32831
// of the main window opens it over the application's access points, and its
// OK hands the edited list back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <string>

#include "dialogs/gui/HowToConnectSheet.h"
#include "platform/File.h"
#include "platform/Settings.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/NifDoc.h"
#include "store/ProgramUser.h"
#include "support/TempDir.h"

namespace {

// Starts the program object on a scratch configuration, sends it the menu command and appends a
// record from a timer that fires while the sheet is modal. The configuration directory and the
// program user must exist before the application is built, and the sheet maker must be registered
// before the command is sent. The closing steps undo the process-wide state: maker, box hook,
// environment variable and cached settings.
constexpr char kUser[] = "ABC12345";
constexpr char kPassword[] = "pw-1";

TEST(ConnectionCommandTest, CommandOpensTheSheetOverTheApplicationsAccessPoints) {
  qvtest::TempDir dir;
  setenv("QUORVEL_CONFIG_DIR", dir.file("config").c_str(), 1);
  qv::Settings::ResetAppForTesting();
  const std::string data = dir.file("data");
  ASSERT_TRUE(qvtest::PrepareProgramUser(data, kUser, kPassword));
  // Static storage, because Qt needs argc and argv to stay valid as long as its application object
  // lives.
  static int argc = 2;
  static std::string arg0 = "quorvel";
  static std::string arg1 = std::string(kUser) + ";" + kPassword;
  static char* argv[] = {arg0.data(), arg1.data(), nullptr};
  // Message boxes get their default answer at once, so none can block the run.
  gui::QtUiServices::SetTestHook([](const gui::BoxRecord& box) { return gui::QtUiServices::DefaultAnswer(box.type); });
  RegisterConnectionSheet();
  auto* app = new CQuorvelApp(argc, argv, CQuorvelApp::Options{QUORVEL_BUILD_DIR});
  ASSERT_TRUE(app->InitInstance());
  const int before = app->Connections().GetCount();

  bool shown = false;
  // Queued before the command because SendCommand doesn't return until the sheet closes. A failed
  // ASSERT leaves only this lambda, so shown tells the test body whether the sheet was found.
  QTimer::singleShot(0, [&] {
    auto* sheet = dynamic_cast<CHowToConnectSheet*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    shown = true;
    auto* list = dynamic_cast<CAPList*>(sheet->GetPage(0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(static_cast<int>(list->m_accessPoints.size()), before);
    CAccessPoint ap;
    ap.m_strAPName = "Added";
    list->m_accessPoints.push_back(ap);
    sheet->accept();
  });
  app->SendCommand(32831);
  EXPECT_TRUE(shown);
  ASSERT_EQ(app->Connections().GetCount(), before + 1);
  // The new record is appended, so its index equals the old count.
  EXPECT_EQ(app->Connections().GetAt(before)->m_strAPName, "Added");

  app->ExitInstance();
  delete app;
  CMainFrame::SetConnectionSheetMaker(nullptr);
  gui::QtUiServices::SetTestHook(nullptr);
  unsetenv("QUORVEL_CONFIG_DIR");
  qv::Settings::ResetAppForTesting();
}

}  // namespace
