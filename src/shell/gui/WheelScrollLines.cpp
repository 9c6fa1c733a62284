#include "shell/gui/WheelScrollLines.h"

#include <QGuiApplication>
#include <QStyleHints>

#include "store/UiHelpers.h"

void RefreshWheelScrollLines() {
  // Without an application object (or a nonsensical setting) the default stays.
  constexpr int kDefaultLines = 3;
  int lines = kDefaultLines;
  if (qGuiApp) {
    const int fromDesktop = QGuiApplication::styleHints()->wheelScrollLines();
    if (fromDesktop > 0) lines = fromDesktop;
  }
  SetWheelScrollLines(lines);
}
