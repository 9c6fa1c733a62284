// The chooser the message pane asks when the user inserts a field into a
// template: the field index and its format text (CP932), or nothing when the
// user cancelled. The dialogs register it; without one the pane has none.
#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

struct InsertFieldChoice {
  int field = -1;
  std::string format;
};

using InsertFieldChooser = std::function<std::optional<InsertFieldChoice>(QWidget* parent)>;

inline InsertFieldChooser& RegisteredInsertFieldChooser() {
  static InsertFieldChooser chooser;
  return chooser;
}
