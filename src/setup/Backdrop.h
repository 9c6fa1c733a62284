// The full-screen backdrop behind the wizard: 64 blue bands growing darker
// downwards, and "Quorvel Setup" in large bold italic with a shadow.
#pragma once

#include <QWidget>

namespace qv::setup {

class Backdrop : public QWidget {
 public:
  Backdrop();

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The painting itself, for a widget or an image of the given height.
void PaintBackground(QPainter& painter, int width, int height);

}  // namespace qv::setup
