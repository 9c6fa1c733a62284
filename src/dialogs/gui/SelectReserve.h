// The definitions sheet's page "予約": the fifteen reservation kinds and,
// for the selected one, its definitions in the sheet's working copy, with
// add, properties and delete through the kind's definition dialog.
#pragma once

#include "dialogs/gui/kit/PropertyPage.h"

struct DefinitionsCopy;
struct ImageLists;
class CReserveArray;
class QPushButton;
class QTreeWidget;

class CSelectReserve final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 106;

  // images may be null (no pictures).
  CSelectReserve(DefinitionsCopy& copy, const ImageLists* images);

  bool OnInitDialog() override;
  const gui::HelpIdPair* GetHelpIds() const override;

  QTreeWidget* KindList() const { return kinds_; }
  QTreeWidget* DefinitionList() const { return definitions_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* DeleteButton() const { return delete_; }
  QPushButton* PropertiesButton() const { return properties_; }
  int SelectedKind() const { return kind_; }

  void OnAdd();
  void OnProperties();
  void OnDelete();

 private:
  CReserveArray* Table() const;
  void OnKindChanged();
  void Refill(int keepRow);
  void SetRow(int row);
  void UpdateButtons();

  DefinitionsCopy& copy_;
  const ImageLists* images_;
  QTreeWidget* kinds_ = nullptr;
  QTreeWidget* definitions_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* properties_ = nullptr;
  int kind_ = -1;
};
