/*
 * Runs commands from the keyboard. eventFilter first drops events that belong to typing, a modal
 * dialog or a popup; Match then turns the key into a virtual key and looks for an entry in the
 * current table, and the router executes its command. Qt sends ShortcutOverride ahead of the key
 * press: the first only claims the key, the second runs the command.
 */
#include "shell/gui/base/AcceleratorTranslator.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "shell/gui/base/CommandRouter.h"

namespace gui {

namespace {

// Both directions search these rows from the top, so the first match wins.
struct KeyPair {
  WORD vk;
  int key;
  int shiftedKey;  // what the key gives with Shift on a Japanese layout, 0 when the same
};

// Named keys and the OEM punctuation keys of a Japanese layout.
constexpr KeyPair kKeys[] = {
    {VK_BACK, Qt::Key_Backspace, 0},
    {VK_TAB, Qt::Key_Tab, Qt::Key_Backtab},
    {VK_RETURN, Qt::Key_Return, 0},
    {VK_ESCAPE, Qt::Key_Escape, 0},
    {VK_SPACE, Qt::Key_Space, 0},
    {VK_PRIOR, Qt::Key_PageUp, 0},
    {VK_NEXT, Qt::Key_PageDown, 0},
    {VK_END, Qt::Key_End, 0},
    {VK_HOME, Qt::Key_Home, 0},
    {VK_LEFT, Qt::Key_Left, 0},
    {VK_UP, Qt::Key_Up, 0},
    {VK_RIGHT, Qt::Key_Right, 0},
    {VK_DOWN, Qt::Key_Down, 0},
    {VK_INSERT, Qt::Key_Insert, 0},
    {VK_DELETE, Qt::Key_Delete, 0},
    {0xBA, Qt::Key_Colon, Qt::Key_Asterisk},
    {0xBB, Qt::Key_Semicolon, Qt::Key_Plus},
    {0xBC, Qt::Key_Comma, Qt::Key_Less},
    {0xBD, Qt::Key_Minus, Qt::Key_Equal},
    {0xBE, Qt::Key_Period, Qt::Key_Greater},
    {0xBF, Qt::Key_Slash, Qt::Key_Question},
    {0xC0, Qt::Key_At, Qt::Key_QuoteLeft},
    {0xDB, Qt::Key_BracketLeft, Qt::Key_BraceLeft},
    {0xDC, Qt::Key_Backslash, Qt::Key_Bar},
    {0xDD, Qt::Key_BracketRight, Qt::Key_BraceRight},
    {0xDE, Qt::Key_AsciiCircum, Qt::Key_AsciiTilde},
    {0xE2, Qt::Key_Underscore, 0},
};

}  // namespace

// Function keys map by offset: VK_F5 is VK_F1 + 4 and gives Qt::Key_F1 + 4, which is Key_F5.
int QtKeyOfVirtualKey(WORD vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;  // Qt::Key_A.. and Key_0.. are ASCII
  if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + (vk - VK_F1);
  for (const KeyPair& k : kKeys) {
    if (k.vk == vk) return k.key;
  }
  return 0;
}

WORD VirtualKeyOfEvent(const QKeyEvent& event) {
  const int key = event.key();
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return static_cast<WORD>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<WORD>(VK_F1 + (key - Qt::Key_F1));
  // The keypad's Enter has its own Qt key but counts as Return.
  if (key == Qt::Key_Enter) return VK_RETURN;
  for (const KeyPair& k : kKeys) {
    // Qt reports the shifted character as the key, so Key_Plus must also lead to 0xBB, the row of
    // Key_Semicolon.
    if (k.key == key || (k.shiftedKey != 0 && k.shiftedKey == key)) return k.vk;
  }
  return 0;
}

QKeySequence KeySequenceOf(const ACCEL& a) {
  int key = (a.fVirt & FVIRTKEY) ? QtKeyOfVirtualKey(a.key) : (a.key & 0xFF);
  if (key == 0) return {};
  int mods = 0;
  if (a.fVirt & FCONTROL) mods |= Qt::CTRL;
  if (a.fVirt & FALT) mods |= Qt::ALT;
  // Shift counts for virtual keys only, as in Match; a character entry already implies it.
  if ((a.fVirt & FVIRTKEY) && (a.fVirt & FSHIFT)) mods |= Qt::SHIFT;
  return QKeySequence(key | mods);
}

bool TakesTyping(const QWidget* w) {
  if (!w) return false;
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
      qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)) {
    return true;
  }
  // A combo that isn't editable takes no text and falls through to the property.
  if (auto* combo = qobject_cast<const QComboBox*>(w); combo && combo->isEditable()) return true;
  return w->property("quorvelTakesTyping").toBool();
}

AcceleratorTranslator::AcceleratorTranslator(CommandRouter& router, std::function<Table()> table, QObject* parent)
    : QObject(parent), router_(router), table_(std::move(table)) {}

UINT AcceleratorTranslator::Match(const QKeyEvent& event) const {
  // Fetched for each event, so a replaced table works from the next key on; the local shared
  // pointer keeps it alive during the loop.
  const Table table = table_ ? table_() : nullptr;
  if (!table) return 0;
  const Qt::KeyboardModifiers m = event.modifiers();
  const bool shift = m & Qt::ShiftModifier;
  const bool ctrl = m & Qt::ControlModifier;
  const bool alt = m & Qt::AltModifier;
  const WORD vk = VirtualKeyOfEvent(event);
  const QString text = event.text();
  for (const ACCEL& a : *table) {
    // Ctrl and Alt must agree exactly for both kinds of entry; Shift is compared for virtual keys
    // only. Ctrl+Shift+S therefore doesn't match an entry for Ctrl+S.
    if (((a.fVirt & FCONTROL) != 0) != ctrl || ((a.fVirt & FALT) != 0) != alt) continue;
    if (a.fVirt & FVIRTKEY) {
      // The vk != 0 test keeps a key without a virtual key from matching an entry whose key is 0.
      if (vk != 0 && a.key == vk && ((a.fVirt & FSHIFT) != 0) == shift) return a.cmd;
    } else if (text.size() == 1 && text.at(0).unicode() == (a.key & 0xFF)) {
      return a.cmd;
    }
  }
  return 0;
}

bool AcceleratorTranslator::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  // An application filter sees a press at the native window object as well as at the widget;
  // taking only widgets avoids running a command twice.
  if (!watched->isWidgetType()) return false;
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
  if (TakesTyping(QApplication::focusWidget())) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // TypingKeyFilter is no QObject, so this needs dynamic_cast; without a focus widget it gives
  // null and the key goes on to Match.
  if (const auto* filter = dynamic_cast<const TypingKeyFilter*>(QApplication::focusWidget());
      filter && filter->TakesTypingKey(*key)) {
    return false;
  }
  const UINT id = Match(*key);
  if (id == 0) return false;
  if (type == QEvent::ShortcutOverride) {
    event->accept();  // the key press comes to us rather than to a shortcut
    return true;
  }
  router_.Execute(id);
  // The focus widget doesn't get a key that ran a command.
  return true;
}

}  // namespace gui
