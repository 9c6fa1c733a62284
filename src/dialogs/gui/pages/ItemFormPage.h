// The base of the properties window's item pages: a form of labelled edits,
// check boxes and buttons by control id, the values of the last fill moved
// into the controls when the page is active or becomes active, and a help
// table naming every control with the page's topic.
#pragma once

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/gui/ModelessPropSheet.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The caption of the info pages.
inline constexpr UINT kIdsInfoCaption = 53330;  // "情報"

class CItemFormPage : public CPropertyItemPage {
 public:
  // captionId 0: "情報".
  explicit CItemFormPage(UINT templateId, UINT captionId = 0);

  const gui::HelpIdPair* GetHelpIds() const override { return help_.data(); }
  void Refresh() override;
  bool OnSetActive() override;

  // The help id of every control of the page.
  DWORD PageHelpId() const { return 0x20000 + TemplateId(); }

 protected:
  // A labelled edit; bytes > 0 limits it in CP932 bytes.
  QLineEdit* AddEdit(int id, const char* label, bool readOnly, int bytes = 0, const char* note = nullptr);
  QCheckBox* AddCheck(int id, const char* label);
  QPushButton* AddButton(int id, const char* label);
  QComboBox* AddCombo(int id, QLabel* label);
  QLabel* AddText(int id, const QString& text);
  // A control the form did not make (its help entry).
  void Register(QWidget* control, int id);

  // The values of the fill (CP932 texts, check states).
  void SetValue(int id, std::string_view cp932) { texts_[id] = std::string(cp932); }
  void SetValue(int id, bool checked) { checks_[id] = checked; }
  // A typed text as CP932 (the edits' validators let no other through).
  static std::string Typed(const QString& text);

  // The sheet of the last fill.
  CModelessPropSheet* PropSheet() const { return sheet_; }
  void Remember(CModelessPropSheet& sheet) { sheet_ = &sheet; }
  CNifDoc* Doc() const { return sheet_ ? sheet_->Document() : nullptr; }
  CPropertyTarget* Target() const { return sheet_ ? &sheet_->Target() : nullptr; }
  // The shown item now (its index found again), or nothing when it has gone.
  std::optional<int> ShownIndex() const;
  CItem* ShownItem() const;
  // The owning place of a shown entry (null for places of the tree).
  CItem* OwningPlace() const;

  QGridLayout* Form() const { return form_; }

 private:
  QGridLayout* form_;
  int row_ = 0;
  std::vector<gui::HelpIdPair> help_;
  std::map<int, std::string> texts_;
  std::map<int, bool> checks_;
  CModelessPropSheet* sheet_ = nullptr;
};
