// The customise dialog of one tool bar: the buttons of the table not on the
// bar (and a separator, always) on the left, the bar's buttons on the right;
// add, remove, move up and down change the bar at once. Reset and help are
// not offered: they report the command as unavailable.
#pragma once

#include <QDialog>

#include <functional>

class CMainToolBar;
class QListWidget;
class QPushButton;
struct ToolBarImages;

class ToolBarCustomizeDialog final : public QDialog {
 public:
  ToolBarCustomizeDialog(QWidget* parent, CMainToolBar& bar, const ToolBarImages& images);

  // After every change of the bar (the frame lays itself out again).
  std::function<void()> onChanged;
  // Reset and help.
  std::function<void()> onUnavailable;

  QListWidget* Available() const { return available_; }
  QListWidget* Current() const { return current_; }
  void Add();
  void Remove();
  void MoveUp();
  void MoveDown();

 private:
  void Fill();
  void Apply();
  void UpdateButtons();

  CMainToolBar& bar_;
  const ToolBarImages& images_;
  QListWidget* available_ = nullptr;
  QListWidget* current_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* up_ = nullptr;
  QPushButton* down_ = nullptr;
};
