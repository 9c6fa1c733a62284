// End to end: an access point added through the connection sheet (Telnet to
// the simulated host on loopback) is saved to the real settings file, read
// back by the access-point list, and a patrol connects and logs in through it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "LineHarness.h"
#include "dialogs/gui/HowToConnectSheet.h"
#include "nifsim/Sim.h"
#include "patrol/PatrolContext.h"
#include "patrol/PatrolSession.h"
#include "platform/FrameMessages.h"
#include "platform/Settings.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

// Drives the whole way from dialog input to a logged-in session against a simulated host. Nested
// modal actions fill in the access-point sheet, the accepted list is saved and loaded into a
// second settings object, and that object supplies the line with the access point the session
// connects through. The settings are reset between saving and loading so that the values come from
// disk. App creates the one QApplication on first use and keeps it for the life of the process.
QApplication& App() {
  static int argc = 1;
  static char name[] = "dialogs_connection_end_to_end_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Must be called before the dialog opens: the zero timer waits in the event queue and fires in the
// dialog's own loop. The action is copied into the timer's lambda, but whatever it captures by
// reference must live until then.
void WhenModal(std::function<void(QWidget*)> action) {
  QTimer::singleShot(0, [action] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    action(modal);
  });
}

TEST(ConnectionEndToEndTest, AnAccessPointAddedInTheSheetIsSavedReadBackAndConnects) {
  App();
  qvtest::TempDir dir;
  setenv("QUORVEL_CONFIG_DIR", dir.path().c_str(), 1);
  qv::Settings::ResetAppForTesting();
  const std::string modemDat = QUORVEL_BUILD_DIR "/MODEMDAT.INI";
  nifsim::SimOptions options;
  // No pseudo-terminal lines; this test reaches the host by its Telnet port alone.
  options.ptyLines = 0;
  options.bound = 30s;
  nifsim::Sim sim(nifsim::World{}, options);
  // The port is known only once the simulator runs, so it is read here, typed into the sheet and
  // compared again after loading.
  const QString port = QString::number(sim.telnetPort());

  CConnectionSettings settings;
  settings.LoadConnectionSettings(qv::Settings::App(), modemDat);
  ConnectionSheetEnv env;
  WhenModal([&](QWidget* modal) {
    auto* sheet = static_cast<CHowToConnectSheet*>(modal);
    auto* list = dynamic_cast<CAPList*>(sheet->GetPage(0));
    ASSERT_NE(list, nullptr);
    // Armed inside the outer action and before OnAdd, which blocks while the access-point sheet is
    // open.
    WhenModal([&](QWidget* apModal) {
      auto* apSheet = static_cast<CMyPropertySheet*>(apModal);
      CMyPropertyPage* number = apSheet->GetPage(0);
      static_cast<QLineEdit*>(number->Control(156))->setText(QStringLiteral("Loopback"));
      auto* route = static_cast<QComboBox*>(number->Control(154));
      route->setCurrentIndex(ROUTE_TELNET);
      // QComboBox sends activated only for a choice made by the user, so setting the index in code
      // needs the signal emitted by hand for the page to react.
      emit route->activated(ROUTE_TELNET);
      apSheet->SetActivePage(1);
      CMyPropertyPage* advanced = apSheet->GetPage(1);
      static_cast<QLineEdit*>(advanced->Control(385))->setText(QStringLiteral("127.0.0.1"));
      static_cast<QLineEdit*>(advanced->Control(389))->setText(port);
      apSheet->accept();
    });
    list->OnAdd();
    sheet->accept();
  });
  // The callback's result decides the outcome: the edited list is taken over only when the sheet
  // was accepted.
  ASSERT_TRUE(settings.EditConnectionSettings([&](ConnectionSheetData& d) { return RunConnectionSheet(d, env); }));
  ASSERT_TRUE(settings.SaveConnectionSettings(qv::Settings::App()));

  qv::Settings::ResetAppForTesting();  // read from the file again
  CConnectionSettings readBack;
  readBack.LoadConnectionSettings(qv::Settings::App(), modemDat);
  ASSERT_EQ(readBack.GetCount(), 1);
  const CAccessPoint& ap = *readBack.GetAt(0);
  EXPECT_EQ(ap.m_strAPName, "Loopback");
  EXPECT_EQ(ap.m_nRoute, ROUTE_TELNET);
  EXPECT_EQ(ap.m_nLine, ACCESS_LINE_TELNET);
  EXPECT_EQ(ap.m_strTelnetPort, port.toStdString());

  linetest::Harness h;
  // The line gets a pointer to readBack, which is withdrawn at the end of the test.
  h.line().SetConnectionSettings(&readBack);
  ASSERT_TRUE(h.line().SelectFirstAccessPoint());
  h.line().SetAccessPoint(*h.line().GetSelectedAccessPoint());
  CPatrolContext& c = h.context();
  CPatrolContext::CopyField(c.userId, sizeof c.userId, "ABC12345");
  CPatrolContext::CopyField(c.password, sizeof c.password, "pw-1");
  c.timeDivisor = 20;
  // Start values that show a step was not reached: loggedIn keeps -100 when Connect gives anything
  // but PATROL_DONE.
  int connected = -100, loggedIn = -100;
  h.StartSession([&](CPatrolSession& s) {
    s.GetContext()->timeout = 5000;
    s.GetContext()->settleTime = 100;
    connected = s.Connect();
    if (connected == PATROL_DONE) loggedIn = s.Login();
    if (s.GetContext()->connected.load()) {
      // The host has the password before the line goes.
      const auto deadline = std::chrono::steady_clock::now() + 5s;
      // Polls every 5 ms for up to 5 s. Running out of time isn't an error here; the hang-up goes
      // out anyway and the last check on the host's lines decides.
      while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::string> seen = sim.commandLines();
        if (std::find(seen.begin(), seen.end(), "pw-1") != seen.end()) break;
        std::this_thread::sleep_for(5ms);
      }
      CPatrolContext& sc = *s.GetContext();
      // Asks for the hang-up through the session's channel, marked with the document's serial, and
      // only if the session still counts as connected.
      sc.channel->send(qv::Message(WM_LINE_REQUEST, sc.documentSerial, qv::LineRequest{LINE_HANG_UP, 0, {}}));
    }
  });
  // The session's results are read only after it has been joined within 20 s.
  ASSERT_TRUE(h.JoinSession(20000));
  EXPECT_EQ(connected, PATROL_DONE);
  EXPECT_EQ(loggedIn, PATROL_DONE);
  const std::vector<std::string> lines = sim.commandLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "pw-1"), lines.end()) << "logged in";
  h.line().SetConnectionSettings(nullptr);
  unsetenv("QUORVEL_CONFIG_DIR");
  qv::Settings::ResetAppForTesting();
}

}  // namespace
