// The program's browser panes: the place tree, the subject tree and the
// message pane, made for each new browser frame over the frame's document.
// The enclosure list is not made yet; the frame then shows none.
#pragma once

#include "shell/gui/BrowserPanes.h"

struct ImageLists;

class BrowserViews final : public BrowserPaneFactory {
 public:
  explicit BrowserViews(const ImageLists* images) : images_(images) {}
  QWidget* MakePane(int code, CSplitterFrame& frame) override;

 private:
  const ImageLists* images_;
};
