// Pictures of the tool bars, the floating patrol-status bar and the two
// tool-bar dialogs (scripts/screenshots): bars_shot OUTDIR "ID;PASSWORD",
// run offscreen on a settings file that names the data folder.
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTreeWidget>

#include <cstdio>
#include <string>

#include "platform/FrameMessages.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainToolBar.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/ToolBarCustomizeDialog.h"
#include "shell/gui/ToolBarListDialog.h"
#include "shell/gui/base/GuiText.h"

namespace {

// Runs the event loop for at least ms milliseconds, so that layout, painting and timers are done
// before a picture is taken.
void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Grabs an area of the screen and not a widget, so separate windows lying over the frame, such as
// a floating bar, are in the picture. False means the file could not be saved.
bool SaveScreen(const QRect& area, const QString& file) {
  return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file);
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 is wrong usage, 1 a failed start or picture, 0 success.
  if (argc != 3) {
    std::fprintf(stderr, "usage: bars_shot OUTDIR ID;PASSWORD\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // The application gets its own argument list without OUTDIR. The strings are locals of main
  // declared before app, so they outlive it.
  std::string arg0 = "quorvel";
  std::string user = argv[2];
  int appArgc = 2;
  char* appArgv[] = {arg0.data(), user.data(), nullptr};
  CQuorvelApp app(appArgc, appArgv, CQuorvelApp::Options{QUORVEL_BUILD_DIR});
  if (!app.InitInstance()) return 1;
  CMainFrame& frame = *app.MainFrame();
  frame.setGeometry(0, 0, 1000, 640);
  frame.show();
  Settle(300);
  bool ok = SaveScreen(frame.frameGeometry(), out + QStringLiteral("/tool-bars.png"));

  frame.SetPatrolState(PATROL_STATE_PATROLLING);
  frame.ShowPatrolStatus();
  frame.SetPatrolStatusText(QStringLiteral("未読ﾒｯｾｰｼﾞの一覧を受信しています"));
  Settle(400);
  // The earlier result stands last in the condition, so this picture is taken even if one before
  // it failed.
  ok = SaveScreen(QRect(0, 0, 720, 420), out + QStringLiteral("/patrol-status.png")) && ok;
  frame.HidePatrolStatus(true);

  {
    // The block destroys the dialog before the next one opens and before ExitInstance.
    CToolBarListDialog list(frame, app.m_images.get());
    list.show();
    list.List()->setFocus();
    Settle(200);
    ok = list.grab().save(out + QStringLiteral("/tool-bar-list.png")) && ok;
  }
  {
    // Declared before the dialog that uses them, so the images are destroyed after it.
    ToolBarImages images;
    images.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
    ToolBarCustomizeDialog customize(&frame, *frame.ToolBarAt(6), images);
    customize.show();
    Settle(200);
    ok = customize.grab().save(out + QStringLiteral("/tool-bar-customize.png")) && ok;
  }
  app.ExitInstance();
  return ok ? 0 : 1;
}
