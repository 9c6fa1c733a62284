// The received-mail assistant: a modal sheet whose one page lists copies of
// the sorting rules in their order, each rule edited in a sheet of its own.
// OK hands the copies back to the document; Cancel leaves its rules as they
// were.
#pragma once

#include <memory>
#include <vector>

#include "dialogs/gui/kit/PropertySheet.h"
#include "store/Assist.h"

class CNifDoc;
class CStateListView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
struct ImageLists;

// The rule sheet's page: the conditions and the target folder of one rule.
class CAssistCondition final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 20620;
  static constexpr int kIdText = 140;
  static constexpr int kIdBinary = 320;
  static constexpr int kIdNaplps = 321;
  static constexpr int kIdJpeg = 322;
  static constexpr int kIdId = 200;
  static constexpr int kIdName = 193;
  static constexpr int kIdTitle = 167;
  static constexpr int kIdTarget = 323;

  CAssistCondition(CAssist& rule, CNifDoc& doc, const ImageLists* images);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool OnKillActive() override;
  void OnOK() override;

  QComboBox* Target() const { return target_; }
  QCheckBox* Check(int id) const;
  QLineEdit* Edit(int id) const;

 private:
  void StoreFolder();
  CAssist& rule_;
  CNifDoc& doc_;
  const ImageLists* images_;
  QCheckBox* text_;
  QCheckBox* binary_;
  QCheckBox* naplps_;
  QCheckBox* jpeg_;
  QLineEdit* id_;
  QLineEdit* name_;
  QLineEdit* title_;
  QComboBox* target_;
};

// The rule list.
class CPropMailAssist final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 20619;
  static constexpr int kIdList = 119;
  static constexpr int kIdAdd = 123;
  static constexpr int kIdDelete = 121;
  static constexpr int kIdProperties = 152;
  static constexpr int kIdUp = 153;
  static constexpr int kIdDown = 154;

  CPropMailAssist(CNifDoc& doc, const ImageLists* images);
  ~CPropMailAssist() override;
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;

  // The working copies, in the shown order.
  std::vector<std::unique_ptr<CAssist>>& Rules() { return rules_; }
  CStateListView* List() const { return list_; }
  int Selection() const;
  QPushButton* Button(int id) const;

  void OnAdd();
  void OnDelete();
  void OnProperties();
  void OnMove(int direction);
  void Toggle(int row);

 private:
  bool EditRule(CAssist& rule);
  void Fill();
  void UpdateRow(int row);
  void Select(int row);
  void UpdateButtons();

  CNifDoc& doc_;
  const ImageLists* images_;
  std::vector<std::unique_ptr<CAssist>> rules_;
  CStateListView* list_;
  QStandardItemModel* model_;
};

// Command 32957 for the open document: the assistant sheet; OK replaces the
// document's rules. Returns the sheet's end code.
int RunMailAssistant(CNifDoc& doc, QWidget* parent, const ImageLists* images);
