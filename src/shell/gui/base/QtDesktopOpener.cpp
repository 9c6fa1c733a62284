/*
 * Turns a local path into a file URL for the desktop; an empty path is refused.
 */
#include "shell/gui/base/QtDesktopOpener.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace gui {

bool QtDesktopOpener::Open(const std::string& path) {
  if (path.empty()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

}  // namespace gui
