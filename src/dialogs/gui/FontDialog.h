// The program's font dialog "ﾌｫﾝﾄの指定": a face, a size of 3 to 20 points and
// a sample, over a LOGFONT. Its face list holds the installed families whose
// names fit a LOGFONT in CP932 and no vertical faces; with fixed-pitch-only it
// keeps the faces whose half-width glyphs share one advance and whose kanji
// take two of them (dual-width Japanese faces count as fixed).
#pragma once

#include <QStringList>

#include "platform/Win32Types.h"
#include "shell/gui/base/HelpDialog.h"

class QComboBox;
class QLabel;

class CMyFontDialog final : public gui::CHelpDialog {
 public:
  CMyFontDialog(const LOGFONT& lf, bool fixedPitchOnly, QWidget* parent = nullptr);

  // IDOK or IDCANCEL; on IDOK the font is the chosen one.
  int DoModal();
  const LOGFONT& Font() const { return lf_; }

  const gui::HelpIdPair* GetHelpIds() const override;
  void accept() override;

  // The faces the dialog offers, in name order.
  static QStringList FaceNames(bool fixedPitchOnly);
  // The metric test of a face (with the program's substitutes).
  static bool IsDualWidthFixed(const QString& face);
  // The size in points a LOGFONT height stands for at dpi, within 3 to 20.
  static int PointsOf(LONG height, int dpi);

 private:
  void UpdateSample();

  LOGFONT lf_;
  int dpi_;
  QComboBox* face_ = nullptr;
  QComboBox* size_ = nullptr;
  QLabel* sample_ = nullptr;
};

// The logical dots per inch of the main window's screen (96 offscreen).
int MainWindowDpi();
