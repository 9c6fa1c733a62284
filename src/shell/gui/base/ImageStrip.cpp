/*
 * Cuts image files into square cells held as pixmaps and draws overlay cells onto others on
 * request. Overlay numbers point at cells of the same strip but are stored apart from them, so
 * they can be registered before or after a load and outlast a reload.
 */
#include "shell/gui/base/ImageStrip.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>

bool ImageStrip::Load(const QString& file) {
  images_.clear();
  QImage strip(file);
  if (strip.isNull() || strip.height() < kCell) return false;
  // The loop below reads pixels as QRgb, which needs 32 bits for each whatever depth the file has.
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  // Only whole cells count: a strip 50 pixels wide gives three images and its last 2 pixels are
  // dropped.
  for (int x = 0; x + kCell <= strip.width(); x += kCell) {
    QImage cell = strip.copy(x, 0, kCell, kCell);
    for (int y = 0; y < kCell; ++y) {
      auto* row = reinterpret_cast<QRgb*>(cell.scanLine(y));
      for (int i = 0; i < kCell; ++i) {
        // The alpha byte is left out of the comparison; 0 is fully transparent.
        if ((row[i] & 0xFFFFFF) == 0xFF00FF) row[i] = 0;
      }
    }
    images_.push_back(QPixmap::fromImage(cell));
  }
  return true;
}

QPixmap ImageStrip::Image(int index) const {
  return index >= 0 && index < Count() ? images_[static_cast<size_t>(index)] : QPixmap();
}

QPixmap ImageStrip::Composed(int index, int overlay) const {
  QPixmap base = Image(index);
  const auto it = overlays_.find(overlay);
  if (base.isNull() || it == overlays_.end()) return base;
  QPixmap mark = Image(it->second);
  if (mark.isNull()) return base;
  // Qt pixmaps are copied on write, so painting on base leaves the strip's stored image as loaded.
  QPainter painter(&base);
  painter.drawPixmap(0, 0, mark);
  return base;
}

bool ImageLists::Load(const QString& folder) {
  bool ok = subjectTree.Load(folder + QStringLiteral("/subject-tree.png"));
  // Overlay 1 is image 17, overlay 4 is image 20.
  for (int n = 1; n <= 4; ++n) subjectTree.SetOverlayImage(16 + n, n);
  // Load stands left of && so that an earlier failure does not keep the later strips from loading.
  ok = placeTree.Load(folder + QStringLiteral("/place-tree.png")) && ok;
  placeTree.SetOverlayImage(22, 1);
  placeTree.SetOverlayImage(23, 2);
  ok = smallList.Load(folder + QStringLiteral("/small-list.png")) && ok;
  ok = reservationState.Load(folder + QStringLiteral("/reservation-state.png")) && ok;
  ok = subjectState.Load(folder + QStringLiteral("/subject-state.png")) && ok;
  programIcon = QPixmap(folder + QStringLiteral("/quorvel.png"));
  return ok && !programIcon.isNull();
}
