// The wizard base: a QWizard in the classic style whose pages are
// CMyPropertyPages. A page's wizard buttons decide whether Next or Finish is
// available and whether Back is; its OnKillActive, OnWizardNext and
// OnWizardFinish may refuse or pick the next page.
#pragma once

#include <QWizard>

#include <vector>

#include "dialogs/gui/kit/PropertyPage.h"

class CWizardPage;

class CWizardSheet : public QWizard {
 public:
  static constexpr int kBack = 0;
  static constexpr int kNext = 1;
  static constexpr int kFinish = 2;
  // The control ids of the wizard's buttons.
  static constexpr int kIdBack = 12323;
  static constexpr int kIdNext = 12324;
  static constexpr int kIdFinish = 12325;

  CWizardSheet(UINT captionId, QWidget* parent = nullptr);
  CWizardSheet(const QString& caption, QWidget* parent = nullptr);
  // The pages are the caller's: they are taken out first.
  ~CWizardSheet() override;

  // The page's id is its index in the order of adding.
  int AddPage(CMyPropertyPage* page);
  int PageId(const CMyPropertyPage* page) const;
  CMyPropertyPage* Page(int id) const;
  CMyPropertyPage* ActivePage() const { return Page(currentId()); }
  // No way back past this page once it is left.
  void SetCommitPage(CMyPropertyPage* page, bool commit);

  int DoModal() { return exec(); }
  // Ends the wizard with a code of its own (a page's custom end).
  void EndDialog(int code) { done(code); }
  void PressButton(int button);
  // Goes back through the history to an earlier page (a wizard's loop);
  // false when the page is not in the history.
  bool ReturnToPage(int id);

  void PageButtonsChanged(CMyPropertyPage* page);
  SheetControlHelp& OwnControlHelp() const { return *ownHelp_; }

 private:
  void Build(const QString& caption);
  void ApplyBackButton();
  std::vector<CWizardPage*> wrappers_;
  SheetControlHelp* ownHelp_ = nullptr;
};
