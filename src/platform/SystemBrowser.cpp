/*
 * Answers with fixed values; nothing is asked of the desktop.
 */
#include "platform/SystemBrowser.h"

namespace qv {

SystemBrowserInfo SystemBrowser() {
  SystemBrowserInfo info;
  info.command = "xdg-open %1";
  info.ddeMessage = "\"%1\"";
  return info;
}

}  // namespace qv
