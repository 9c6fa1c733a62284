/*
 * Finds the help topic of a widget and shows it as a What's This pop-up. The event filter of
 * CHelpDialog sits on the application and picks out F1, What's This and context menu events of its
 * own widgets. From there ControlFor climbs to the nearest widget with a control id, HelpIdOf maps
 * that id through the dialog's table, and HelpTopicText reads the page from the help folder.
 * Widgets without a control id are thus answered by their parents.
 */
#include "shell/gui/base/HelpDialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QWhatsThis>

#include "shell/gui/base/GuiText.h"

namespace gui {

namespace {

constexpr char kControlIdProperty[] = "controlId";
constexpr UINT kIdsNoHelp = 61030;

// One folder for the whole program; while it is empty, HelpFolder answers with "help" beside the
// executable.
QString& Folder() {
  static QString folder;
  return folder;
}

}  // namespace

DWORD HelpIdOf(const HelpIdPair* table, DWORD controlId) {
  if (controlId == 0) return 0;
  // A null table runs no turn and ends in the default below; of two entries for one control the
  // first counts.
  for (const HelpIdPair* entry = table; entry && entry->controlId != 0; ++entry) {
    if (entry->controlId == controlId) return entry->helpId;
  }
  // Control 1001 without an entry gives 1001 + 65536 = 66537.
  return controlId + 0x10000;
}

void SetControlId(QWidget* widget, int id) { widget->setProperty(kControlIdProperty, id); }

int ControlIdOf(const QWidget* widget) {
  const QVariant id = widget ? widget->property(kControlIdProperty) : QVariant();
  return id.isValid() ? id.toInt() : 0;
}

void SetHelpFolder(const QString& folder) { Folder() = folder; }

QString HelpFolder() {
  if (Folder().isEmpty()) return QCoreApplication::applicationDirPath() + QStringLiteral("/help");
  return Folder();
}

QString HelpTopicText(DWORD helpId) {
  QFile file(HelpFolder() + QLatin1Char('/') + QString::number(helpId) + QStringLiteral(".html"));
  // Id 0, a file that does not open and a page of nothing but white space all end in the same
  // no-help text.
  if (helpId != 0 && file.open(QIODevice::ReadOnly)) {
    const QString text = QString::fromUtf8(file.readAll()).trimmed();
    if (!text.isEmpty()) return text;
  }
  return LoadText(kIdsNoHelp);
}

CMyDialog::CMyDialog(QWidget* parent) : QDialog(parent) {}

QWidget* CMyDialog::Control(int id) const {
  // The search covers the whole widget tree, so controls nested in group boxes are found too.
  for (QWidget* child : findChildren<QWidget*>()) {
    if (ControlIdOf(child) == id) return child;
  }
  return nullptr;
}

CHelpDialog::CHelpDialog(QWidget* parent) : CMyDialog(parent) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, true);
  // Set on the application because key and mouse events go to the child widgets, not to the
  // dialog; the destructor takes the filter off again.
  qApp->installEventFilter(this);
}

CHelpDialog::~CHelpDialog() { qApp->removeEventFilter(this); }

const QWidget* CHelpDialog::ControlFor(const QWidget* widget) const {
  // The climb stops before the dialog, so an id set on the dialog itself does not count and bare
  // background gives null.
  for (const QWidget* w = widget; w && w != this; w = w->parentWidget()) {
    if (ControlIdOf(w) != 0) return w;
  }
  return nullptr;
}

DWORD CHelpDialog::HelpIdFor(const QWidget* widget) const {
  const QWidget* control = ControlFor(widget);
  return control ? HelpIdOf(GetHelpIds(), static_cast<DWORD>(ControlIdOf(control))) : 0;
}

DWORD CHelpDialog::HelpIdAt(const QPoint& pos) const { return HelpIdFor(childAt(pos)); }

void CHelpDialog::ShowHelpPopup(DWORD helpId, const QPoint& globalPos) {
  lastHelpId_ = helpId;
  lastHelpText_ = HelpTopicText(helpId);
  QWhatsThis::showText(globalPos, lastHelpText_, this);
}

bool CHelpDialog::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  // isAncestorOf holds only within one window, so events of other windows, also of a dialog opened
  // from this one, pass through.
  if (!widget || (widget != this && !isAncestorOf(widget))) return CMyDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_F1) break;
      if (key->modifiers() & Qt::ShiftModifier) {
        QWhatsThis::enterWhatsThisMode();
        return true;
      }
      QWidget* focus = QApplication::focusWidget();
      // When the focus lies outside the dialog, the widget that received the key stands in for it.
      if (!focus || !isAncestorOf(focus)) focus = widget;
      const QWidget* control = ControlFor(focus);
      // The key is consumed even when there is nothing to show.
      if (!control) return true;
      ShowHelpPopup(HelpIdFor(control), control->mapToGlobal(control->rect().center()));
      return true;
    }
    case QEvent::QueryWhatsThis:
      if (!ControlFor(widget)) break;
      // Accepting tells Qt that there is help at this place; the WhatsThis event then asks for it.
      event->accept();
      return true;
    case QEvent::WhatsThis: {
      const QWidget* control = ControlFor(widget);
      if (!control) break;
      ShowHelpPopup(HelpIdFor(control), static_cast<QHelpEvent*>(event)->globalPos());
      return true;
    }
    case QEvent::ContextMenu: {
      const QWidget* control = ControlFor(widget);
      if (!control) break;
      ShowHelpPopup(HelpIdFor(control), static_cast<QContextMenuEvent*>(event)->globalPos());
      // Consumed, so a control's own context menu, such as a line edit's, does not open in these
      // dialogs.
      return true;
    }
    default: break;
  }
  return CMyDialog::eventFilter(watched, event);
}

}  // namespace gui
