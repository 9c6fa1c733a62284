// A browser frame made over a pane factory and shown in an MDI area as the
// program shows one, for the suites that drive real browsers offscreen.
#pragma once

#include <QApplication>
#include <QMdiArea>

#include "shell/core/Placement.h"
#include "shell/gui/SplitterFrame.h"

namespace qvtest {

// *created tells whether the frame could make its panes.
inline CSplitterFrame* ShowBrowser(QMdiArea* mdi, CNifDoc* doc, BrowserPaneFactory& panes, bool* created) {
  auto* frame = new CSplitterFrame(doc, panes, 600);
  *created = frame->OnCreateClient();
  mdi->addSubWindow(frame);
  frame->resize(800, 600);
  frame->ActivateFrame(SW_SHOWNORMAL);
  QApplication::processEvents();
  return frame;
}

}  // namespace qvtest
