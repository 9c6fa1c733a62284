/*
 * Shows help pages from one folder in a single reused window: "index" opens index.html there. A
 * missing page leaves the window, its title and ShownPage as they were.
 */
#include "shell/gui/HelpWindow.h"

#include <QFileInfo>
#include <QUrl>

#include "shell/gui/base/GuiText.h"

HelpWindow::HelpWindow(const QString& folder, QWidget* parent) : QTextBrowser(parent), folder_(folder) {
  setWindowFlag(Qt::Window);
  setOpenExternalLinks(false);
  setSearchPaths({folder_});
  resize(560, 480);
}

bool HelpWindow::ShowPage(const QString& page) {
  const QString file = folder_ + QLatin1Char('/') + page + QStringLiteral(".html");
  if (!QFileInfo(file).isFile()) return false;
  setSource(QUrl::fromLocalFile(file));
  setWindowTitle(gui::LoadText(gui::kIdsAppName));
  shown_ = page;
  show();
  raise();
  activateWindow();
  return true;
}
