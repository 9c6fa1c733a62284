// The terminal view against the simulated host over the pseudo-terminal and
// over Telnet: after a log-in only the view shows the banner, typed keys
// and a paste reach the host's transcript, and Esc and the middle button
// bring the view back to the newest output.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PatrolHarness.h"
#include "line/NifLine.h"
#include "nifsim/Sim.h"
#include "nifsim/TranscriptOnFailure.h"
#include "shell/core/TextSendSession.h"
#include "shell/core/UserCommands.h"
#include "shell/gui/TerminalHost.h"
#include "shell/gui/UserCommandTarget.h"
#include "shell/gui/base/CommandRouter.h"
#include "store/NifDoc.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"
#include "textview/gui/TermView.h"

namespace {

using Lines = std::vector<std::string>;
enum class Front { pty, telnet };

// Qt allows one application object per process, so it is made on the first call and then reused.
// QApplication keeps references to argc and argv, which is why these are static; the object is
// never deleted.
QApplication& App() {
  static int argc = 1;
  static char name[] = "terminal_e2e_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class TerminalEndToEnd : public ::testing::TestWithParam<Front> {
 protected:
  // The members are already built when this body runs, so their constructors must not create a
  // widget.
  TerminalEndToEnd() {
    App();
    router.SetTargets([this] { return std::vector<gui::CommandTarget*>{&target}; });
  }
  // Brings up a simulated host for the chosen front and runs a session against it, leaving the
  // line open for the test. The ASSERTs leave only this function, so a caller must wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  void LogInOnly(bool bplusCommands = false) {
    nifsim::World world;
    world.user("ABC12345", "pw-1");
    world.bplus.testCommands = bplusCommands;
    nifsim::SimOptions options;
    options.telnet = GetParam() == Front::telnet;
    options.ptyLines = GetParam() == Front::pty ? 1 : 0;
    options.bound = nifsim::Millis(60000);
    sim = std::make_unique<nifsim::Sim>(std::move(world), options);
    dump = std::make_unique<nifsim::TranscriptOnFailure>(*sim);
    h.frame->Line().Context().timeDivisor = 20;
    if (GetParam() == Front::pty) h.UseRealLine(sim->ptyPath(0), 5);
    else h.UseTelnet("127.0.0.1", sim->telnetPort());
    CConnectionSettings& list = h.frame->Connections();
    // The harness's access point becomes the sole entry, so the session has no other place to
    // connect to.
    list.m_accessPoints.clear();
    list.Add(h.accessPoint);
    ASSERT_TRUE(h.frame->StartSession(false));
    ASSERT_TRUE(h.frame->WaitForSessionEnd(30000));
    // The end of the session must not have closed the line: the terminal works on this same
    // connection.
    ASSERT_TRUE(h.frame->Line().IsOnlineAndIdle());
    // The condition never holds, so this simply serves for 300 ms to let output still under way
    // arrive. The result is dropped on purpose.
    Serve([] { return false; }, 300);
  }
  // Qt's events are processed before each test of the condition, so done() sees the widgets up to
  // date.
  bool Serve(const std::function<bool()>& done, int ms = 10000) {
    return h.frame->ServeUntil(
        [&] {
          QApplication::processEvents();
          return done();
        },
        ms);
  }
  // Searches the whole history of lines, so a line sent earlier in the test satisfies it at once.
  // It can't be used to wait for a repeat of the same command.
  bool HostTook(const std::string& line) {
    return Serve([&] {
      const Lines lines = sim->commandLines();
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    });
  }
  // Compares whole lines byte for byte, so Japanese text must be passed in the view's encoding.
  static bool Shows(const CTermView& view, const std::string& text) {
    for (int i = 0; i < view.GetLineCount(); ++i)
      if (view.GetLine(i) == text) return true;
    return false;
  }

  // Members are built in this order: commands takes parts of h, and target takes commands and
  // router. Destruction runs backwards, so dump goes before the sim it was given.
  patroltest::PatrolHarness h;
  UserCommands commands{*h.doc, h.frame->Line(), h.frame->TextSend()};
  gui::CommandRouter router;
  UserCommandTarget target{commands, h.frame->TextSend(), router, nullptr};
  std::unique_ptr<nifsim::Sim> sim;
  std::unique_ptr<nifsim::TranscriptOnFailure> dump;
  qvtest::TempDir dir;
};

TEST_P(TerminalEndToEnd, TheBannerShowsAndTypingAndAPasteReachTheHost) {
  qvtest::Watchdog watchdog("terminal end to end", std::chrono::seconds(55));
  ASSERT_NO_FATAL_FAILURE(LogInOnly());
  TerminalHost host(*h.doc, h.frame->Line(), h.frame->TerminalRing(), h.frame->TextSend(), target, router);
  CTermView view(h.doc.get(), &host);
  // Ten lines are few enough for the host's output to overflow, which the scrolling checks at the
  // end depend on.
  view.resize(640, 10 * CTextView::Statics().lineHeight);
  view.show();
  view.setFocus();
  QApplication::processEvents();
  // The banner arrived before the view existed, so it must come from the ring the host object was
  // given.
  EXPECT_TRUE(Shows(view, qvtest::Sjis("ようこそNIFTY-Serveへ")));
  EXPECT_EQ(view.VerticalPos(), view.Layout().maxVertical);

  QTest::keyClicks(&view, QStringLiteral("TT"));
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_TRUE(HostTook("TT"));

  QGuiApplication::clipboard()->setText(QStringLiteral("p1\np2\np3\n"));
  view.OnCommand(ID_TEXT_PASTE);
  // The QPointer turns null when the dialog is destroyed, which serves both as the end signal and
  // as the guard for reading it.
  QPointer<TextSendDialog> window = target.Window();
  ASSERT_TRUE(window);
  int percent = 0;
  EXPECT_TRUE(Serve([&] {
    // The window is gone once the send ends, so the highest value seen on the way is kept. "100%"
    // is read as 100 after the sign is stripped.
    if (window) percent = std::max(percent, window->PercentText().remove(QLatin1Char('%')).trimmed().toInt());
    return window.isNull();
  })) << "the window closes at the send's end";
  EXPECT_EQ(percent, 100);
  ASSERT_TRUE(HostTook("p3"));
  const Lines all = sim->commandLines();
  // Comparing from the first p1 to the end of the list catches a lost, reordered, doubled or extra
  // line.
  EXPECT_EQ(Lines(std::find(all.begin(), all.end(), "p1"), all.end()), (Lines{"p1", "p2", "p3"}));
  Serve([] { return false; }, 300);

  ASSERT_GT(view.Layout().maxVertical, 0);
  // Scrolling to the top first makes sure the key, and later the click, really has to move the
  // view.
  view.ScrollTo(0, 0);
  QTest::keyClick(&view, Qt::Key_Escape);
  EXPECT_EQ(view.VerticalPos(), view.Layout().maxVertical);
  view.ScrollTo(0, 0);
  QTest::mouseClick(view.viewport(), Qt::MiddleButton);
  EXPECT_EQ(view.VerticalPos(), view.Layout().maxVertical);
}

// A B Plus upload the host starts at the terminal sends the file the user
// chooses; a cancelled choice refuses it and the terminal goes on.
TEST_P(TerminalEndToEnd, AnUploadAtTheTerminalSendsTheChosenFileOrIsRefused) {
  qvtest::Watchdog watchdog("terminal upload", std::chrono::seconds(55));
  ASSERT_NO_FATAL_FAILURE(LogInOnly(true));
  h.doc->m_strUpPath = dir.path();
  TerminalHost host(*h.doc, h.frame->Line(), h.frame->TerminalRing(), h.frame->TextSend(), target, router);
  CTermView view(h.doc.get(), &host);
  view.show();
  view.setFocus();
  std::string bytes;
  // 7 and 256 share no factor, so 256 bytes in a row hold each byte value once, control bytes
  // included. Index 37 gives 259 % 256 = 3.
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 7 % 256);
  const std::string path = dir.path() + "/local.bin";
  {
    // The inner block closes the stream, so the file is complete on disk before the upload reads
    // it.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  // One choice is scripted for two uploads; the second finds none and counts as cancelled.
  h.ui.ScriptFileChoice(qv::FileChoice{path, 0});
  view.TypeText(QStringLiteral("BPLUPL\r"));
  ASSERT_TRUE(HostTook("BPLUPL"));
  view.TypeText(QStringLiteral("UP.BIN\r"));
  // Waits for both ends: the host must have recorded the transfer and the line must have finished
  // with it.
  ASSERT_TRUE(Serve([&] { return sim->bplusTransfers().size() == 1 && !h.frame->Line().IsTransferRunning(); }, 20000));
  ASSERT_EQ(h.ui.fileRequests().size(), 1u);
  EXPECT_EQ(h.ui.fileRequests()[0].firstFolder, dir.path()) << "the upload folder first";
  const nifsim::BPlusRecord sent = sim->bplusTransfers()[0];
  EXPECT_TRUE(sent.ok) << sent.failure;
  EXPECT_EQ(sent.content, bytes);

  // Cancelled: the failure packet, and the terminal takes typing again.
  Serve([] { return false; }, 300);
  view.TypeText(QStringLiteral("BPLUPL\r"));
  // A fixed wait, because HostTook would already be satisfied by the first BPLUPL.
  Serve([] { return false; }, 300);
  view.TypeText(QStringLiteral("UP.BIN\r"));
  ASSERT_TRUE(Serve([&] { return sim->bplusTransfers().size() == 2 && !h.frame->Line().IsTransferRunning(); }, 20000));
  const nifsim::BPlusRecord refused = sim->bplusTransfers()[1];
  EXPECT_FALSE(refused.ok);
  // The refusal names the file as typed at the host's prompt, not a local path.
  EXPECT_NE(refused.clientFailure.find("Cannot access file UP.BIN"), std::string::npos) << refused.clientFailure;
  Serve([] { return false; }, 300);
  view.TypeText(QStringLiteral("TT\r"));
  EXPECT_TRUE(HostTook("TT"));
}

INSTANTIATE_TEST_SUITE_P(Fronts, TerminalEndToEnd, ::testing::Values(Front::pty, Front::telnet),
                         [](const auto& info) { return info.param == Front::pty ? "pty" : "telnet"; });

}  // namespace
