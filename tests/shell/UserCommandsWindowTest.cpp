// The user's document commands in the Qt command layer: the level and 'new'
// menus through the core's command state, and the text send's window over a
// line whose far end echoes what it is sent.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include "PatrolHarness.h"
#include "line/NifLine.h"
#include "platform/FileTime.h"
#include "shell/core/TextSendSession.h"
#include "shell/core/UserCommands.h"
#include "shell/gui/UserCommandTarget.h"
#include "shell/gui/base/CommandRouter.h"
#include "shell/gui/base/GuiText.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "user_commands_window_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's input devices go with it at exit, after their registry.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class UserCommandsWindow : public ::testing::Test {
 protected:
  UserCommandsWindow() {
    App();
    router.SetTargets([this] { return std::vector<gui::CommandTarget*>{&target}; });
  }
  // After a log-in only: the line is the user's.
  void GoOnline() {
    CNifLine& line = h.frame->Line();
    line.SetAccessPoint(h.accessPoint);
    ASSERT_TRUE(line.OpenComLine());
    line.SetAtDialPhase(false);
    line.OnConnectionState(true);
    ASSERT_TRUE(line.IsOnlineAndIdle());
  }
  bool Serve(const std::function<bool()>& done) {
    return h.frame->ServeUntil(
        [&] {
          QApplication::processEvents();
          return done();
        },
        5000);
  }

  patroltest::PatrolHarness h;
  UserCommands commands{*h.doc, h.frame->Line(), h.frame->TextSend()};
  gui::CommandRouter router;
  UserCommandTarget target{commands, h.frame->TextSend(), router, nullptr};
};

FILETIME At(WORD day, WORD hour, WORD minute) {
  SYSTEMTIME st{};
  st.wYear = 2026;
  st.wMonth = 12;
  st.wDay = day;
  st.wHour = hour;
  st.wMinute = minute;
  FILETIME ft{};
  qv::SystemTimeToFileTime(st, &ft);
  return ft;
}

}  // namespace

TEST_F(UserCommandsWindow, LevelAndNewMenusShowTheDocumentsState) {
  QAction* third = router.Action(32930);
  third->setText(gui::LoadText(62047));  // "3回前まで(&3)\t"
  QAction* all = router.Action(32875);
  QAction* abc = router.Action(32880);
  h.doc->m_timePatrols[2] = At(25, 7, 0);
  h.doc->m_nNewDefinition = 0;
  h.doc->m_nPatrolLevel = 2;
  router.UpdateAll();
  EXPECT_EQ(third->text(), QString::fromUtf8("3回前まで(&3)\t2026/12/25 7:00"));
  EXPECT_EQ(third->property("baseText").toString(), third->text()) << "what the menu's key names start from";
  EXPECT_FALSE(third->isChecked());
  EXPECT_TRUE(abc->isChecked());
  EXPECT_FALSE(all->isChecked());
  // Run through the router, the commands change the document; the text is rebuilt, not appended to.
  EXPECT_TRUE(router.Execute(32930));
  EXPECT_TRUE(router.Execute(32875));
  EXPECT_EQ(h.doc->m_nNewDefinition.load(), 2);
  EXPECT_EQ(h.doc->m_nPatrolLevel.load(), 4);
  router.UpdateAll();
  EXPECT_TRUE(third->isChecked());
  EXPECT_TRUE(all->isChecked());
  EXPECT_FALSE(abc->isChecked());
  EXPECT_EQ(third->text(), QString::fromUtf8("3回前まで(&3)\t2026/12/25 7:00"));
  // The send command waits for the line.
  EXPECT_FALSE(router.Query(kCmdSendText).enabled);
}

TEST_F(UserCommandsWindow, TheSendWindowFollowsTheSendAndCancelStopsIt) {
  ASSERT_NO_FATAL_FAILURE(GoOnline());
  EXPECT_TRUE(router.Query(kCmdSendText).enabled);
  // A pasted text: its window, released line by line by the echo, closes at the end.
  ASSERT_TRUE(target.SendText(QStringLiteral("one\ntwo\n"), true));
  QPointer<TextSendDialog> window = target.Window();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("貼り付け"));
  EXPECT_EQ(window->SourceText(), QString::fromUtf8("ｸﾘｯﾌﾟﾎﾞｰﾄﾞ"));
  EXPECT_EQ(window->TotalText(), QStringLiteral("8"));
  EXPECT_FALSE(router.Query(kCmdSendText).enabled) << "one send at a time";
  EXPECT_TRUE(Serve([&] { return window.isNull(); })) << "the window goes with the send";
  EXPECT_EQ(h.EventCount(16840), 1);
  EXPECT_NE(h.port->Written().find("one\rtwo\r"), std::string::npos);

  // Cancel before the echo is taken: the send stops, its window goes, nothing more is sent.
  ASSERT_TRUE(target.SendText(QStringLiteral("three\nfour\n"), false));
  window = target.Window();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("ﾃｷｽﾄを送信"));
  QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
  EXPECT_TRUE(Serve([&] { return window.isNull(); }));
  EXPECT_FALSE(h.frame->TextSend().IsRunning());
  EXPECT_EQ(h.EventCount(16840), 2);
  h.frame->ServeUntil([] { return false; }, 200);  // the echo of "three" comes in
  EXPECT_EQ(h.port->Written().find("four"), std::string::npos);
}
