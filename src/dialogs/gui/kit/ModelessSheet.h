// A property sheet that lives inside a floating frame and is never ended:
// Esc and Cancel hide the frame, a pin keeps it shown, and it hides when the
// main window (or another watched window) takes the activation. A small tool
// bar at the top right holds the help and pin buttons.
#pragma once

#include <functional>

#include "dialogs/gui/kit/PropertySheet.h"

class QToolButton;

class CMyModelessSheet : public CMyPropertySheet {
 public:
  static constexpr int kIdToolBar = 185;
  static constexpr int kIdPin = 148;
  static constexpr int kIdHelp = 149;

  // The frame that holds it; parent: the widget it sits in (the frame by default).
  explicit CMyModelessSheet(QWidget* frame, QWidget* parent = nullptr);
  // Where the buttons' image strip is (the program's images folder by default).
  static void SetImageFolder(const QString& folder);
  ~CMyModelessSheet() override;

  void SetPinned();
  bool IsPinned() const { return keepShown_; }
  // Hides the frame and clears the pin.
  void HideSheet();
  // Checked while the application is in What's This mode.
  void UpdateHelpButton();
  void OnHelpActive() override { keepOnDeactivation_ = true; }
  bool KeepsOnDeactivation() const { return keepOnDeactivation_; }
  // The windows whose activation hides the sheet; the frame's owner by default.
  void SetHidesFor(std::function<bool(const QWidget*)> hides) { hidesFor_ = std::move(hides); }

  QWidget* ToolBar() const { return toolBar_; }
  QToolButton* PinButton() const { return pin_; }
  QToolButton* HelpButton() const { return help_; }

  void reject() override { HideSheet(); }
  void done(int code) override { (void)code; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnHelpButton();
  void PlaceToolBar();

  QWidget* frame_;
  QWidget* toolBar_ = nullptr;
  QToolButton* help_ = nullptr;
  QToolButton* pin_ = nullptr;
  bool keepShown_ = false;
  bool keepOnDeactivation_ = false;
  std::function<bool(const QWidget*)> hidesFor_;
};
