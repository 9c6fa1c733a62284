// The page base of every property sheet and wizard: a QWidget made with its
// template id and caption, created lazily (OnInitDialog runs when the page is
// first shown), with the page operations of a sheet as virtuals and context
// help by control (F1, a right click, What's This) from its help table.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <set>

#include "platform/Win32Types.h"
#include "shell/gui/base/HelpDialog.h"

class CMyPropertySheet;
class QPushButton;
class CWizardSheet;

// The shared reset command: a page's button with this control id calls OnReset.
inline constexpr int kIdReset = 360;
// Wizard buttons of SetWizardButtons.
inline constexpr DWORD PSWIZB_BACK = 1;
inline constexpr DWORD PSWIZB_NEXT = 2;
inline constexpr DWORD PSWIZB_FINISH = 4;

class CMyPropertyPage : public QWidget {
 public:
  // captionId 0: the template's own caption (SetCaption).
  explicit CMyPropertyPage(UINT templateId, UINT captionId = 0);
  ~CMyPropertyPage() override;

  UINT TemplateId() const { return templateId_; }
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption) { caption_ = caption; }

  // The help table: {control id, help id} pairs ended by control id 0.
  virtual const gui::HelpIdPair* GetHelpIds() const = 0;

  virtual bool OnInitDialog() { return true; }
  virtual bool OnSetActive() { return true; }
  // False keeps the page (the focus stays where the page put it).
  virtual bool OnKillActive() { return UpdateData(true); }
  virtual void OnOK() {}
  virtual void OnCancel() {}
  virtual bool OnQueryCancel() { return true; }
  virtual void OnReset() {}
  // False on a refused value; Refuse names the control that takes the focus.
  virtual bool DoDataExchange(bool save) {
    (void)save;
    return true;
  }
  bool UpdateData(bool save) { return DoDataExchange(save); }

  // Wizard pages: the next page id (0 the one in order, -1 stays).
  virtual int OnWizardNext() { return 0; }
  virtual bool OnWizardFinish() { return true; }
  // Back, next and finish of the wizard (PSWIZB_* bits).
  void SetWizardButtons(DWORD flags);
  DWORD WizardButtons() const { return wizardButtons_; }

  // Whether OnInitDialog has run; CreatePage runs it once.
  bool IsCreated() const { return created_; }
  void CreatePage();

  CMyPropertySheet* Sheet() const { return sheet_; }
  CWizardSheet* Wizard() const { return wizard_; }
  QWidget* Control(int id) const;
  QWidget* RefusedControl() const { return refused_; }

  // The help id of a widget of the page (its nearest control; 0 for none).
  DWORD HelpIdFor(const QWidget* widget) const;
  // F1: the pop-up of the focused control.
  void ShowFocusHelp();
  DWORD LastHelpId() const { return lastHelpId_; }
  QString LastHelpText() const { return lastHelpText_; }

 protected:
  // Records the control of a refused value and answers false.
  bool Refuse(QWidget* control);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class CMyPropertySheet;
  friend class CWizardSheet;
  friend class CWizardPage;
  const QWidget* ControlFor(const QWidget* widget) const;
  void ShowHelp(DWORD helpId, const QPoint& globalPos);

  UINT templateId_;
  QString caption_;
  bool created_ = false;
  DWORD wizardButtons_ = PSWIZB_BACK | PSWIZB_NEXT;
  CMyPropertySheet* sheet_ = nullptr;
  CWizardSheet* wizard_ = nullptr;
  QWidget* refused_ = nullptr;
  DWORD lastHelpId_ = 0;
  QString lastHelpText_;
};

// A push button of a page or dialog with its text from the string table and
// its control id; it never becomes the default button.
QPushButton* MakeControlButton(QWidget* parent, UINT textId, int id);

// The topic of a help id; a control's id without a topic falls back to its
// page's topic (0x20000 + template id) before "ﾍﾙﾌﾟはありません".
QString PageHelpTopicText(DWORD helpId, UINT templateId);

// The context help of a sheet's or a wizard's own controls (its buttons and
// tool buttons), by the pages' rule without a table: a control's topic is
// its id + 0x10000. A right click tells the sheet first, as a page does.
class SheetControlHelp final : public QObject {
 public:
  SheetControlHelp(QObject* parent, std::function<void()> helpActive)
      : QObject(parent), helpActive_(std::move(helpActive)) {}
  // The control carries its control id.
  void Watch(QWidget* control);
  // F1: the focused watched control's topic; false when none has the focus.
  bool ShowFocusHelp();
  DWORD LastHelpId() const { return lastHelpId_; }
  QString LastHelpText() const { return lastHelpText_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowHelp(const QWidget* control, const QPoint& globalPos);

  std::function<void()> helpActive_;
  std::set<const QObject*> controls_;
  DWORD lastHelpId_ = 0;
  QString lastHelpText_;
};
