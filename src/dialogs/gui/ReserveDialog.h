// The dialogs that edit one reservation definition: CReserveDialog (its
// title, icon and priority) and the four kind dialogs that add the action
// choice of their kind. OK writes into the definition; Cancel leaves it.
#pragma once

#include <array>
#include <memory>

#include "dialogs/core/ReserveChoices.h"
#include "shell/gui/base/HelpDialog.h"

class CReserve;
class ImageStrip;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QVBoxLayout;

class CReserveDialog : public gui::CHelpDialog {
 public:
  static constexpr UINT kTemplate = 107;
  static constexpr int kIcons = 13;
  static constexpr int kTitleBytes = 40;

  // images: the reservation-state strip (icon i is image i + 2); may be null.
  CReserveDialog(UINT dialogId, CReserve& reserve, const ImageStrip* images, QWidget* parent);
  CReserveDialog(CReserve& reserve, const ImageStrip* images, QWidget* parent)
      : CReserveDialog(kTemplate, reserve, images, parent) {}

  const gui::HelpIdPair* GetHelpIds() const override;
  UINT DialogId() const { return dialogId_; }
  void accept() override;

  QLineEdit* TitleEdit() const { return title_; }
  QListWidget* IconList() const { return icons_; }
  QComboBox* PriorityCombo() const { return priority_; }

 protected:
  // The kind dialogs' own rows, above the buttons.
  QVBoxLayout* KindRows() const { return kindRows_; }
  virtual void StoreKind(CReserve& reserve) { (void)reserve; }

 private:
  UINT dialogId_;
  CReserve& reserve_;
  QLineEdit* title_ = nullptr;
  QListWidget* icons_ = nullptr;
  QComboBox* priority_ = nullptr;
  QVBoxLayout* kindRows_ = nullptr;
  std::array<gui::HelpIdPair, 16> help_{};
};

// A kind dialog: radios (control ids in order) and up to two checks, loaded
// from the action bits and stored on OK.
class CActionReserveDialog : public CReserveDialog {
 public:
  CActionReserveDialog(ReserveDialogKind kind, CReserve& reserve, const ImageStrip* images, QWidget* parent);

  QButtonGroup* Options() const { return options_; }
  QCheckBox* FirstCheck() const { return first_; }
  QCheckBox* SecondCheck() const { return second_; }

 protected:
  void StoreKind(CReserve& reserve) override;

 private:
  void UpdateChecks();
  ReserveDialogKind kind_;
  QButtonGroup* options_ = nullptr;
  QCheckBox* first_ = nullptr;
  QCheckBox* second_ = nullptr;
};

class CForumMesReserveDialog final : public CActionReserveDialog {
 public:
  static constexpr UINT kTemplate = 20520;
  CForumMesReserveDialog(CReserve& r, const ImageStrip* images, QWidget* parent)
      : CActionReserveDialog(ReserveDialogKind::kForumMes, r, images, parent) {}
};
class CForumLibReserveDialog final : public CActionReserveDialog {
 public:
  static constexpr UINT kTemplate = 20600;
  CForumLibReserveDialog(CReserve& r, const ImageStrip* images, QWidget* parent)
      : CActionReserveDialog(ReserveDialogKind::kForumLib, r, images, parent) {}
};
class CMailReceiveReserveDialog final : public CActionReserveDialog {
 public:
  static constexpr UINT kTemplate = 20521;
  CMailReceiveReserveDialog(CReserve& r, const ImageStrip* images, QWidget* parent)
      : CActionReserveDialog(ReserveDialogKind::kMailReceive, r, images, parent) {}
};
class CListReserveDialog final : public CActionReserveDialog {
 public:
  static constexpr UINT kTemplate = 20637;
  CListReserveDialog(CReserve& r, const ImageStrip* images, QWidget* parent)
      : CActionReserveDialog(ReserveDialogKind::kList, r, images, parent) {}
};

// The dialog of a reservation kind 0 to 14 over the definition.
std::unique_ptr<CReserveDialog> MakeReserveDialog(int reserveKind, CReserve& reserve, const ImageStrip* images,
                                                  QWidget* parent);
