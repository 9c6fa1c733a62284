// The modal property sheet of the program: a QDialog with a QTabWidget of
// CMyPropertyPages and the buttons OK and Cancel (no Apply, no Help). It
// remembers the page active when it ended. Pages stay the caller's: the
// sheet never deletes them.
#pragma once

#include <QDialog>
#include <QString>

#include <vector>

#include "dialogs/gui/kit/PropertyPage.h"

class QPushButton;
class QTabWidget;

class CMyPropertySheet : public QDialog {
 public:
  CMyPropertySheet(UINT captionId, QWidget* parent = nullptr, UINT firstPage = 0);
  CMyPropertySheet(const QString& caption, QWidget* parent = nullptr, UINT firstPage = 0);
  ~CMyPropertySheet() override;

  void AddPage(CMyPropertyPage* page);
  void RemovePage(CMyPropertyPage* page);
  void RemovePage(int index);
  // Last first; the page objects stay.
  void RemoveAllPages();
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CMyPropertyPage* GetPage(int index) const;
  int GetPageIndex(const CMyPropertyPage* page) const;
  CMyPropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return active_; }
  // Runs the leaving page's OnKillActive first; false when it refused.
  bool SetActivePage(int index);
  bool SetActivePage(CMyPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

  // IDOK, IDCANCEL or the code a page ended it with.
  int DoModal();
  int GetLastActivePage() const { return lastActive_; }
  // The first call relabels Cancel "閉じる".
  void CancelToClose();
  // The F1 command: the active page's help of its focused control.
  void OnHelpCommand();
  // A page's context help is about to take the focus.
  virtual void OnHelpActive() {}

  // The context help of the sheet's own buttons (and tool buttons).
  SheetControlHelp& OwnControlHelp() const { return *ownHelp_; }

  QTabWidget* Tabs() const { return tabs_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  void accept() override;
  void reject() override;
  void done(int code) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;

 private:
  void Build(const QString& caption, UINT firstPage);
  void OnTabChanged(int index);

  QTabWidget* tabs_ = nullptr;
  SheetControlHelp* ownHelp_ = nullptr;
  std::vector<CMyPropertyPage*> pages_;
  int active_ = -1;
  int lastActive_ = 0;
  UINT firstPage_ = 0;
  bool closeLabel_ = false;
  bool guard_ = false;
};
