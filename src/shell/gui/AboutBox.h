// The about box (dialog 100): the program icon drawn large on its button, the
// version and the open user's ID.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include <string>

#include "shell/gui/base/HelpDialog.h"

// A button that draws the program icon stretched over its face, framed in
// black with a dark-grey shadow on the right and at the bottom.
class CIconButton final : public QAbstractButton {
 public:
  explicit CIconButton(const QPixmap& icon, QWidget* parent = nullptr);
  // The icon size the button is made for (the style's large icon).
  static int IconSize(const QWidget* widget);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap icon_;
};

class CAboutBox final : public gui::CMyDialog {
 public:
  CAboutBox(const QPixmap& icon, const std::string& userId, QWidget* parent = nullptr);
  CIconButton* IconButton() const { return button_; }

 private:
  CIconButton* button_ = nullptr;
};
