/*
 * Fills the given area with blue bands, then draws the title twice, black first and white three
 * pixels up and left, so the black shows as a shadow.
 */
#include "setup/Backdrop.h"

#include <QPainter>

#include "setup/core/SetupStrings.h"

namespace qv::setup {

Backdrop::Backdrop() {
  setWindowTitle(QString::fromUtf8(kSetupCaption));
  // Qt does not erase the widget before painting, so the bands have to cover all of it.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void Backdrop::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintBackground(painter, width(), height());
}

void PaintBackground(QPainter& painter, int width, int height) {
  // The extra pixel makes up for the division's remainder: height 768 gives 13, and 64 * 13 = 832
  // reaches past the bottom.
  int band = height / 64 + 1;
  for (int i = 0; i < 64; ++i) {
    // Falls from 252 to 0 in steps of 4: i = 0 gives -4, masked to 252, and i = 63 gives -256,
    // masked to 0.
    int blue = ((~i) * 4) & 0xFF;
    painter.fillRect(0, i * band, width, band, QColor(0, 0, blue));
  }
  QFont font(QStringLiteral("Liberation Serif"));
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(40);
  font.setBold(true);
  font.setItalic(true);
  painter.setFont(font);
  const QString text = QStringLiteral("Quorvel Setup");
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
  painter.setPen(Qt::black);
  painter.drawText(QRect(22, 16, width, height), flags, text);
  painter.setPen(Qt::white);
  painter.drawText(QRect(19, 13, width, height), flags, text);
}

}  // namespace qv::setup
