// One of the main frame's tool bars: a QToolBar whose buttons are the
// command layer's actions with the image of their table entry, its window
// title its title, named "ToolBar<n>" with the control id 34816 + n. The
// frame docks, numbers and saves the bars; the bar only holds its buttons.
#pragma once

#include <QPixmap>
#include <QToolBar>

#include <functional>
#include <string>
#include <vector>

#include "platform/Win32Types.h"
#include "shell/gui/base/ImageStrip.h"

class QToolButton;

namespace gui {
class CommandRouter;
}

// The images of the bars: the standard set, the view set and the program's
// own, in the order a bar's image list holds them.
struct ToolBarImages {
  ImageStrip standard;
  ImageStrip view;
  ImageStrip program;
  bool Load(const QString& folder);
  QPixmap ButtonImage(int tableIndex) const;
};

// The text of a table entry's button: the tool-tip part of its command's
// string, else the button's own name.
QString ToolButtonText(int tableIndex);

class CMainToolBar final : public QToolBar {
 public:
  using ToolTipRule = std::function<QString(UINT command, const QString& tip)>;
  CMainToolBar(QWidget* frame, gui::CommandRouter& commands, const ToolBarImages& images, ToolTipRule toolTips);

  // The bar's place among the frame's bars: its object name and control id.
  void SetIndex(int index);
  UINT ControlId() const { return controlId_; }
  // The title as stored (CP932 bytes); the window title shows it.
  void SetTitle(const std::string& cp932);
  const std::string& Title() const { return title_; }
  // Table indexes, -1 for a separator.
  void SetButtons(const std::vector<int>& buttons);
  const std::vector<int>& Buttons() const { return buttons_; }
  // The button that holds the command, or null.
  QToolButton* ButtonOf(UINT command) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  gui::CommandRouter& commands_;
  const ToolBarImages& images_;
  ToolTipRule toolTips_;
  UINT controlId_ = 0;
  std::string title_;
  std::vector<int> buttons_;
};
