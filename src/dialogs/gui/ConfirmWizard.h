// The confirm-then-patrol wizard: the reserved places (with the pattern and
// the patrol level), the reserved entries, and the root options. Leaving a
// place or an entry out writes its skip-once flag at once; the flag outlives
// a Cancel and is consumed by the next patrol. The command body is the
// document's; this is only its wizard.
#pragma once

#include <vector>

#include "dialogs/gui/kit/WizardSheet.h"
#include "store/NifDoc.h"

class CByteSortProxy;
class CStateListView;
class QCheckBox;
class QComboBox;
class QIcon;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
struct ImageLists;

// What the two list pages share: the list of three sortable columns, the
// two all-buttons and the jump button.
class CConfirmListPage : public CMyPropertyPage {
 public:
  static constexpr int kIdList = 119;
  static constexpr int kIdDisableAll = 251;
  static constexpr int kIdEnableAll = 252;
  // The row's tree index (page 1) or record index (page 2).
  static constexpr int kRowDataRole = Qt::UserRole + 20;

  CConfirmListPage(UINT templateId, int jumpId, const char* sortKey, const ImageLists* images);
  ~CConfirmListPage() override;

  // Mode 0 toggles, 1 enables, 2 disables; row is the model's row.
  virtual void SetItemEnabled(int row, int mode) = 0;
  void EnableAll(bool enable);

  CStateListView* List() const { return list_; }
  QStandardItemModel* Model() const { return model_; }
  QPushButton* Button(int id) const;
  int SortColumn() const { return sortColumn_; }
  // The model row shown at a view row.
  int ModelRow(int viewRow) const;
  int SelectedRow() const;
  void UpdateButtons();

 protected:
  void AddRow(const QString& title, const QString& place, const QString& reserve, const QIcon& icon, int state,
              int data);
  void Sort();
  virtual void OnJump() = 0;
  QWidget* Top() const { return top_; }
  const ImageLists* images_;

 private:
  QWidget* top_;
  CStateListView* list_;
  QStandardItemModel* model_;
  CByteSortProxy* proxy_;
  const char* sortKey_;
  int jumpId_;
  int sortColumn_ = 0;
};

class CConfirmPlacePage final : public CConfirmListPage {
 public:
  static constexpr UINT kTemplate = 20595;
  static constexpr int kIdJump = 249;
  static constexpr int kIdPriority = 250;
  static constexpr int kIdPattern = 253;

  CConfirmPlacePage(CNifDoc& doc, int filter, const ImageLists* images);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  void RefreshList();
  void SetItemEnabled(int row, int mode) override;
  void OnPatternChanged(int index);
  void OnPriorityChanged(int filter);

  QComboBox* PatternCombo() const { return pattern_; }
  QComboBox* PriorityCombo() const { return priority_; }
  int m_nFilter;
  int m_nJumpPlace = -1;

 protected:
  void OnJump() override;

 private:
  CNifDoc& doc_;
  QComboBox* pattern_;
  QComboBox* priority_;
};

class CConfirmSubPage final : public CConfirmListPage {
 public:
  static constexpr UINT kTemplate = 20596;
  static constexpr int kIdJump = 254;

  CConfirmSubPage(CNifDoc& doc, const ImageLists* images);
  // The collected records are given back.
  ~CConfirmSubPage() override;
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  void SetItemEnabled(int row, int mode) override;
  const std::vector<CNifDoc::CollectedItem>& Items() const { return items_; }

  int m_nJumpPlace = -1;
  int m_nJumpEntry = -1;

 protected:
  void OnJump() override;

 private:
  CNifDoc& doc_;
  std::vector<CNifDoc::CollectedItem> items_;
};

class CConfirmMiscPage final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 20597;
  static constexpr int kIdStayOnline = 241;
  static constexpr int kIdFetchForums = 255;
  static constexpr int kIdHandleName = 193;
  static constexpr int kHandleBytes = 16;

  CConfirmMiscPage();
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool DoDataExchange(bool save) override;
  bool OnWizardFinish() override { return UpdateData(true); }
  QLineEdit* HandleName() const { return name_; }
  QCheckBox* Check(int id) const;

  BOOL m_bStayOnline = FALSE;
  BOOL m_bFetchForums = FALSE;
  std::string m_strHandleName;

 private:
  QCheckBox* stay_;
  QCheckBox* fetch_;
  QLineEdit* name_;
};

// The wizard over the document; what the document's command passes in and
// takes back. Returns IDCANCEL, CNifDoc::kConfirmFinish or a jump code.
// ready (tests, pictures) is called once the wizard is shown.
int RunConfirmWizard(CNifDoc& doc, CNifDoc::ConfirmChoices& choices, const ImageLists* images, QWidget* parent,
                     const std::function<void(CWizardSheet&)>& ready = {});
// Registers the wizard as the document's.
void RegisterConfirmWizard();
