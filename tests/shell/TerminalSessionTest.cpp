// The terminal view on a user's line whose far end echoes what it is sent:
// typed keys and a paste reach the host, the echo comes back into the view,
// and Esc brings the view back to the newest output.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <memory>
#include <string>

#include "PatrolHarness.h"
#include "line/NifLine.h"
#include "shell/core/TextSendSession.h"
#include "shell/core/UserCommands.h"
#include "shell/gui/TerminalHost.h"
#include "shell/gui/UserCommandTarget.h"
#include "shell/gui/base/CommandRouter.h"
#include "store/NifDoc.h"
#include "textview/gui/TermView.h"

namespace {

// Static arguments, because QApplication refers to them for as long as it lives. Later calls
// return the same object.
QApplication& App() {
  static int argc = 1;
  static char name[] = "terminal_session_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class TerminalSession : public ::testing::Test {
 protected:
  TerminalSession() {
    App();
    router.SetTargets([this] { return std::vector<gui::CommandTarget*>{&target}; });
  }
  // Takes the line online by hand, without a dial or a log-in: the port is opened, the dial phase
  // ended and a carrier reported. The last check proves that the line then accepts terminal input.
  // Callers need ASSERT_NO_FATAL_FAILURE, since an ASSERT here leaves only this function.
  void GoOnline() {
    CNifLine& line = h.frame->Line();
    line.SetAccessPoint(h.accessPoint);
    ASSERT_TRUE(line.OpenComLine());
    line.SetAtDialPhase(false);
    line.OnConnectionState(true);
    ASSERT_TRUE(line.IsOnlineAndIdle());
  }
  // Gives up after 5 seconds. Qt's events run before each test of the condition, so echoed text
  // can reach the view first.
  bool Serve(const std::function<bool()>& done) {
    return h.frame->ServeUntil(
        [&] {
          QApplication::processEvents();
          return done();
        },
        5000);
  }
  bool Shows(const CTermView& view, const std::string& text) const {
    for (int i = 0; i < view.GetLineCount(); ++i)
      if (view.GetLine(i) == text) return true;
    return false;
  }

  // The order matters: commands is built from h, and target from commands and router.
  patroltest::PatrolHarness h;
  UserCommands commands{*h.doc, h.frame->Line(), h.frame->TextSend()};
  gui::CommandRouter router;
  UserCommandTarget target{commands, h.frame->TextSend(), router, nullptr};
};

}  // namespace

TEST_F(TerminalSession, TypingAndAPasteReachTheHostAndTheEchoIsShown) {
  ASSERT_NO_FATAL_FAILURE(GoOnline());
  TerminalHost host(*h.doc, h.frame->Line(), h.frame->TerminalRing(), h.frame->TextSend(), target, router);
  CTermView view(h.doc.get(), &host);
  // Eight lines high, so that the Returns typed further down overflow it and give a scroll range.
  view.resize(600, 8 * CTextView::Statics().lineHeight);
  view.show();
  view.setFocus();
  QApplication::processEvents();

  QTest::keyClicks(&view, QStringLiteral("ls"));
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_TRUE(Serve([&] { return Shows(view, "ls"); })) << "the echo comes back into the ring";
  // The Return key goes out as a bare CR, without a line feed.
  EXPECT_NE(h.port->Written().find("ls\r"), std::string::npos);

  QGuiApplication::clipboard()->setText(QStringLiteral("one\ntwo\nthree\n"));
  view.OnCommand(ID_TEXT_PASTE);
  QPointer<TextSendDialog> window = target.Window();
  ASSERT_TRUE(window);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("one\ntwo\nthree\n")) << "not held by the send";
  EXPECT_TRUE(Serve([&] { return window.isNull(); })) << "the window closes at the send's end";
  // The line feeds of the clipboard text also become single CRs, the last one included.
  EXPECT_NE(h.port->Written().find("one\rtwo\rthree\r"), std::string::npos);
  EXPECT_TRUE(Serve([&] { return Shows(view, "three"); }));

  // Scrolled back, new output keeps the place; Esc goes back to the newest.
  for (int i = 0; i < 12; ++i) QTest::keyClick(&view, Qt::Key_Return);
  // Without a scroll range the position would be 0 either way and the next checks would prove
  // nothing.
  EXPECT_TRUE(Serve([&] { return view.Layout().maxVertical > 3; }));
  view.ScrollTo(0, 0);
  QTest::keyClick(&view, Qt::Key_Return);
  // Serves for 200 ms so that the echo of the Return can arrive; neither the key nor the new
  // output may move the view.
  h.frame->ServeUntil([] { return false; }, 200);
  EXPECT_EQ(view.VerticalPos(), 0);
  QTest::keyClick(&view, Qt::Key_Escape);
  EXPECT_EQ(view.VerticalPos(), view.Layout().maxVertical);
  EXPECT_FALSE(view.IsScrolledBack());
}
