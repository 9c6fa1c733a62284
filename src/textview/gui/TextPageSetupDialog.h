// The page-setup dialog of the text views: the left, top and bottom margins
// in millimetres (0 to 200, each a spin box with its own arrows) and whether
// pages carry a page-number header. It edits its members only; the view
// stores them in the document on OK.
#pragma once

#include <QDialog>

#include "platform/Win32Types.h"

class QCheckBox;
class QSpinBox;

class CTextPageSetupDialog final : public QDialog {
 public:
  static constexpr int kTemplateId = 224;
  static constexpr int kEditLeft = 649;
  static constexpr int kEditTop = 650;
  static constexpr int kEditBottom = 651;
  static constexpr int kCheckPageNumbers = 654;

  explicit CTextPageSetupDialog(QWidget* parent = nullptr);

  // The members, as the dialog starts and after OK (clamped to 0..200).
  int m_nBottom = 12;
  int m_nLeft = 12;
  int m_nTop = 12;
  BOOL m_bPageNumbers = FALSE;

  // Puts the members into the controls; exec() does it itself.
  void LoadControls();
  // Takes the controls into the members (what OK does).
  void SaveControls();

  int exec() override;
  void accept() override;

  QSpinBox* LeftBox() const { return left_; }
  QSpinBox* TopBox() const { return top_; }
  QSpinBox* BottomBox() const { return bottom_; }
  QCheckBox* PageNumbersBox() const { return pageNumbers_; }

 private:
  QSpinBox* left_;
  QSpinBox* top_;
  QSpinBox* bottom_;
  QCheckBox* pageNumbers_;
};
