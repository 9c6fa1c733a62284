// The document's key table on the keyboard: an application event filter that
// matches key presses against the ACCEL entries (virtual keys through a table
// to Qt keys, modifiers exactly) and runs the bound command through the
// router. It stays out of the way while typing: nothing happens while a line
// or text editor, an editable combo, a widget marked as taking typing
// (property "quorvelTakesTyping") has focus or a modal dialog is open; keys
// the input method consumes never arrive as key presses.
#pragma once

#include <QKeySequence>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

#include "platform/Win32Types.h"

class QKeyEvent;
class QWidget;

namespace gui {

class CommandRouter;

// The Qt key of a Win32 virtual key; 0 when it has none.
int QtKeyOfVirtualKey(WORD vk);
// The virtual key a key event stands for (also for the shifted punctuation of
// a Japanese layout); 0 when none.
WORD VirtualKeyOfEvent(const QKeyEvent& event);
// For display.
QKeySequence KeySequenceOf(const ACCEL& accel);
// Whether the focus widget takes typing, so that plain keys belong to it.
bool TakesTyping(const QWidget* focus);

// A widget that takes some keys as typing and leaves the rest to the key table.
class TypingKeyFilter {
 public:
  virtual ~TypingKeyFilter() = default;
  virtual bool TakesTypingKey(const QKeyEvent& event) const = 0;
};

class AcceleratorTranslator final : public QObject {
 public:
  using Table = std::shared_ptr<const std::vector<ACCEL>>;
  AcceleratorTranslator(CommandRouter& router, std::function<Table()> table, QObject* parent = nullptr);

  // The command a key event is bound to; 0 when none.
  UINT Match(const QKeyEvent& event) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CommandRouter& router_;
  std::function<Table()> table_;
};

}  // namespace gui
