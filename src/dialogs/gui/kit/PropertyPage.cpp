/*
 * Implements the lazy creation, control lookup and context help of pages, and the help of the
 * buttons that belong to the sheet around them. A page filters the events of the whole application
 * and picks out those of its own descendants, while SheetControlHelp filters only the controls
 * given to Watch. Both turn F1, What's This and a right click into a help id, look up its text and
 * show it as a pop-up, keeping the last id and text. Control ids tie it together: a widget without
 * one is treated as part of its nearest ancestor that has one.
 */
#include "dialogs/gui/kit/PropertyPage.h"

#include <QPushButton>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QWhatsThis>

#include "dialogs/gui/kit/PropertySheet.h"
#include "dialogs/gui/kit/WizardSheet.h"
#include "shell/gui/base/GuiText.h"

QPushButton* MakeControlButton(QWidget* parent, UINT textId, int id) {
  auto* button = new QPushButton(gui::LoadText(textId), parent);
  gui::SetControlId(button, id);
  button->setAutoDefault(false);
  return button;
}

QString PageHelpTopicText(DWORD helpId, UINT templateId) {
  const auto exists = [](DWORD id) {
    return id != 0 &&
           QFile::exists(gui::HelpFolder() + QLatin1Char('/') + QString::number(id) + QStringLiteral(".html"));
  };
  // Id 0 counts as having no topic. With template id 0 there is no page topic to fall back to, so
  // the original id goes on and HelpTopicText settles the text.
  if (!exists(helpId) && templateId != 0) return gui::HelpTopicText(0x20000 + templateId);
  return gui::HelpTopicText(helpId);
}

CMyPropertyPage::CMyPropertyPage(UINT templateId, UINT captionId) : templateId_(templateId) {
  if (captionId != 0) caption_ = gui::LoadText(captionId);
  // Filtering at the application reaches controls that are created later, at any depth, without
  // registering each one.
  qApp->installEventFilter(this);
}

CMyPropertyPage::~CMyPropertyPage() { qApp->removeEventFilter(this); }

void CMyPropertyPage::SetWizardButtons(DWORD flags) {
  wizardButtons_ = flags;
  if (wizard_) wizard_->PageButtonsChanged(this);
}

void CMyPropertyPage::CreatePage() {
  if (created_) return;
  // Set before OnInitDialog runs, so a nested call to CreatePage returns at once instead of
  // initialising the page twice.
  created_ = true;
  OnInitDialog();
  // This follows OnInitDialog because the page's controls may be made there; a reset button added
  // later is not connected.
  for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
    if (gui::ControlIdOf(button) == kIdReset) {
      connect(button, &QAbstractButton::clicked, this, [this] { OnReset(); });
    }
  }
}

QWidget* CMyPropertyPage::Control(int id) const {
  for (QWidget* child : findChildren<QWidget*>()) {
    if (gui::ControlIdOf(child) == id) return child;
  }
  return nullptr;
}

bool CMyPropertyPage::Refuse(QWidget* control) {
  // The sheet clears this before it calls OnKillActive and reads it afterwards, to give the focus
  // back once the old tab is restored.
  refused_ = control;
  if (control) control->setFocus(Qt::OtherFocusReason);
  return false;
}

const QWidget* CMyPropertyPage::ControlFor(const QWidget* widget) const {
  // The walk stops below the page itself. For example, the inner line edit of an editable combo
  // box, having no id, resolves to the combo box.
  for (const QWidget* w = widget; w && w != this; w = w->parentWidget()) {
    if (gui::ControlIdOf(w) != 0) return w;
  }
  return nullptr;
}

DWORD CMyPropertyPage::HelpIdFor(const QWidget* widget) const {
  const QWidget* control = ControlFor(widget);
  return control ? gui::HelpIdOf(GetHelpIds(), static_cast<DWORD>(gui::ControlIdOf(control))) : 0;
}

void CMyPropertyPage::ShowHelp(DWORD helpId, const QPoint& globalPos) {
  lastHelpId_ = helpId;
  lastHelpText_ = PageHelpTopicText(helpId, templateId_);
  QWhatsThis::showText(globalPos, lastHelpText_, this);
}

void CMyPropertyPage::ShowFocusHelp() {
  QWidget* focus = QApplication::focusWidget();
  // The focus may be in another window or on the sheet's own buttons; the page then shows nothing.
  const QWidget* control = focus && isAncestorOf(focus) ? ControlFor(focus) : nullptr;
  if (!control) return;
  ShowHelp(HelpIdFor(control), control->mapToGlobal(control->rect().center()));
}

bool CMyPropertyPage::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  // Every event of the application passes here, so foreign widgets are turned away first. The
  // visibility test keeps the pages of hidden tabs from answering.
  if (!widget || !isAncestorOf(widget) || !isVisible()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_F1) break;
      if (key->modifiers() & Qt::ShiftModifier) {
        QWhatsThis::enterWhatsThisMode();
        return true;
      }
      ShowFocusHelp();
      return true;
    }
    case QEvent::QueryWhatsThis:
      if (!ControlFor(widget)) break;
      // Accepting the query tells Qt that help exists at this spot; Qt then sends the WhatsThis
      // event handled below.
      event->accept();
      return true;
    case QEvent::WhatsThis: {
      const QWidget* control = ControlFor(widget);
      if (!control) break;
      ShowHelp(HelpIdFor(control), static_cast<QHelpEvent*>(event)->globalPos());
      return true;
    }
    case QEvent::ContextMenu: {
      const QWidget* control = ControlFor(widget);
      if (!control) break;
      // The sheet first: a modeless sheet stays while the pop-up has the focus.
      if (sheet_) sheet_->OnHelpActive();
      ShowHelp(HelpIdFor(control), static_cast<QContextMenuEvent*>(event)->globalPos());
      return true;
    }
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

void SheetControlHelp::Watch(QWidget* control) {
  controls_.insert(control);
  control->installEventFilter(this);
  // The set holds bare pointers, so a destroyed control must leave it, or a later object at the
  // same address would pass for a watched one.
  connect(control, &QObject::destroyed, this, [this](QObject* gone) { controls_.erase(gone); });
}

void SheetControlHelp::ShowHelp(const QWidget* control, const QPoint& globalPos) {
  // The null table selects the rule for controls without a table: control id 1 becomes topic
  // 0x10001.
  lastHelpId_ = gui::HelpIdOf(nullptr, static_cast<DWORD>(gui::ControlIdOf(control)));
  lastHelpText_ = gui::HelpTopicText(lastHelpId_);
  QWhatsThis::showText(globalPos, lastHelpText_, const_cast<QWidget*>(control));
}

bool SheetControlHelp::ShowFocusHelp() {
  QWidget* focus = QApplication::focusWidget();
  // False lets the sheet go on to the active page's help.
  if (!focus || controls_.count(focus) == 0) return false;
  ShowHelp(focus, focus->mapToGlobal(focus->rect().center()));
  return true;
}

bool SheetControlHelp::eventFilter(QObject* watched, QEvent* event) {
  auto* control = qobject_cast<QWidget*>(watched);
  if (!control || controls_.count(control) == 0) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_F1) break;
      if (key->modifiers() & Qt::ShiftModifier) QWhatsThis::enterWhatsThisMode();
      else ShowHelp(control, control->mapToGlobal(control->rect().center()));
      return true;
    }
    case QEvent::QueryWhatsThis: event->accept(); return true;
    case QEvent::WhatsThis: ShowHelp(control, static_cast<QHelpEvent*>(event)->globalPos()); return true;
    case QEvent::ContextMenu:
      if (helpActive_) helpActive_();
      ShowHelp(control, static_cast<QContextMenuEvent*>(event)->globalPos());
      return true;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}
