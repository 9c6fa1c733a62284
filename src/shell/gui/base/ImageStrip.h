// A strip of 16 x 16 images cut from one PNG file, its mask colour (magenta,
// 0xFF00FF) made transparent; some images of a strip are overlays that are
// drawn onto another image on request. The image lists of the trees and
// lists are strips.
#pragma once

#include <QPixmap>
#include <QString>

#include <map>
#include <vector>

class ImageStrip {
 public:
  static constexpr int kCell = 16;

  // Empty when the file cannot be read.
  bool Load(const QString& file);
  int Count() const { return static_cast<int>(images_.size()); }
  // A null pixmap for an index outside the strip.
  QPixmap Image(int index) const;
  // Overlay n (1-based) is image index of the strip.
  void SetOverlayImage(int index, int overlay) { overlays_[overlay] = index; }
  // The image with overlay n drawn over it (overlay 0: the image alone).
  QPixmap Composed(int index, int overlay) const;

 private:
  std::vector<QPixmap> images_;
  std::map<int, int> overlays_;
};

// The five image lists of the program, from the strips in its images folder.
struct ImageLists {
  ImageStrip subjectTree;  // overlays 1-4 = images 17-20
  ImageStrip placeTree;    // overlays 1-2 = images 22-23
  ImageStrip smallList;
  ImageStrip reservationState;
  ImageStrip subjectState;
  QPixmap programIcon;
  // False when a strip is missing.
  bool Load(const QString& folder);
};
