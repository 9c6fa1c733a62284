// The reservation-pattern dialog: lists the document's patterns, makes the
// selected one current (the places' reservations saved into the old one and
// the new one's applied), and creates, copies, deletes and renames patterns.
// It works on the document's pattern list directly.
#pragma once

#include "platform/Win32Types.h"
#include "shell/gui/base/HelpDialog.h"

class CNifDoc;
class CStateListView;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
struct ImageLists;

class CReservePatternDialog final : public gui::CHelpDialog {
 public:
  static constexpr UINT kTemplate = 166;
  static constexpr int kIdList = 119;
  static constexpr int kIdNew = 204;
  static constexpr int kIdDelete = 121;
  static constexpr int kIdCopy = 286;

  CReservePatternDialog(CNifDoc& doc, const ImageLists* images, QWidget* parent = nullptr);
  const gui::HelpIdPair* GetHelpIds() const override;

  CStateListView* List() const { return list_; }
  QPushButton* Button(int id) const;
  void OnNew();
  void OnCopy();
  void OnDelete();

 private:
  void Refill();
  void UpdateButtons();
  int Selection() const;
  void OnSelectionChanged();
  void OnItemChanged(QStandardItem* item);
  void EditRow(int row);

  CNifDoc& doc_;
  const ImageLists* images_;
  CStateListView* list_;
  QStandardItemModel* model_;
  bool refilling_ = false;
};

// Command 32987 for the open document.
void RunReservePatternDialog(CNifDoc& doc, QWidget* parent, const ImageLists* images);
