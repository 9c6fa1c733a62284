// The tool-bar list: one row per bar of the main frame with its title and a
// state image (shown or hidden) that a click toggles; new, delete, rename
// (F2), reset all, and customise, which closes the dialog with 224 and the
// bar's index for the frame to open the customise dialog.
#pragma once

#include <QDialog>

class CMainFrame;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct ImageLists;

class CToolBarListDialog final : public QDialog {
 public:
  static constexpr int kCustomize = 224;
  static constexpr int kStateShown = 15;
  static constexpr int kStateHidden = 2;

  CToolBarListDialog(CMainFrame& frame, const ImageLists* images);

  int CustomizeIndex() const { return customize_; }
  QTreeWidget* List() const { return list_; }
  QPushButton* NewButton() const { return new_; }
  QPushButton* DeleteButton() const { return delete_; }
  QPushButton* CustomizeButton() const { return customizeButton_; }
  QPushButton* ResetButton() const { return reset_; }
  // The state image a row shows now (15 shown, 2 hidden).
  int StateImageOf(int row) const;
  // The part of a row that holds its state image (viewport coordinates).
  QRect StateImageRect(int row) const;

  void OnNew();
  void OnDelete();
  void OnReset();
  void OnCustomize();
  void Toggle(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Fill();
  void SetRow(QTreeWidgetItem* item, int index);
  void OnRenamed(QTreeWidgetItem* item);
  void UpdateButtons();

  CMainFrame& frame_;
  const ImageLists* images_;
  QTreeWidget* list_ = nullptr;
  QPushButton* new_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* customizeButton_ = nullptr;
  QPushButton* reset_ = nullptr;
  int customize_ = -1;
  bool filling_ = false;
  bool customizeAfterEdit_ = false;
};
