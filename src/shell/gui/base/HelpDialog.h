// The two dialog bases. CMyDialog is a QDialog with the program's defaults;
// CHelpDialog adds context help from a table of {control id, help id} pairs
// that each dialog gives: F1 shows the pop-up of the focused control, a right
// click or What's This mode (Shift+F1, the title-bar "?") the pop-up of the
// clicked control. A control carries its dialog's control id as a widget
// property; the pop-up's text is the help topic of the help id.
#pragma once

#include <QDialog>
#include <QString>

#include "platform/Win32Types.h"

class QWidget;

namespace gui {

// One entry of a help table; a table ends with an entry whose control id is 0.
struct HelpIdPair {
  DWORD controlId;
  DWORD helpId;
};

// The help id of a control: 0 for no control (id 0); the table's help id;
// else the control id + 0x10000.
DWORD HelpIdOf(const HelpIdPair* table, DWORD controlId);

// The control id of a widget (0 when it has none) and setting it.
void SetControlId(QWidget* widget, int id);
int ControlIdOf(const QWidget* widget);

// The topic pages of the help layer: <folder>/<help id>.html.
void SetHelpFolder(const QString& folder);
QString HelpFolder();
// The HTML of a help id's topic; "ﾍﾙﾌﾟはありません" when none exists.
QString HelpTopicText(DWORD helpId);

class CMyDialog : public QDialog {
 public:
  explicit CMyDialog(QWidget* parent = nullptr);
  // The control with a control id (null when none has it).
  QWidget* Control(int id) const;
};

class CHelpDialog : public CMyDialog {
 public:
  explicit CHelpDialog(QWidget* parent = nullptr);
  ~CHelpDialog() override;

  virtual const HelpIdPair* GetHelpIds() const = 0;
  // The help hit test: the help id of the control at a point of the dialog.
  DWORD HelpIdAt(const QPoint& pos) const;
  // The help id of a widget of the dialog (its nearest control).
  DWORD HelpIdFor(const QWidget* widget) const;
  // Shows the pop-up of a help id at a global position.
  void ShowHelpPopup(DWORD helpId, const QPoint& globalPos);
  // The last pop-up shown (tests).
  DWORD LastHelpId() const { return lastHelpId_; }
  QString LastHelpText() const { return lastHelpText_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const QWidget* ControlFor(const QWidget* widget) const;
  DWORD lastHelpId_ = 0;
  QString lastHelpText_;
};

}  // namespace gui
