/*
 * Checks that RefreshWheelScrollLines carries Qt's wheel setting over to GetWheelScrollLines, with
 * 3 standing in for 0.
 */
#include "shell/gui/WheelScrollLines.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStyleHints>

#include "store/UiHelpers.h"

namespace {

TEST(WheelScrollLines, TheDesktopSettingReachesTheCore) {
  QStyleHints* hints = QGuiApplication::styleHints();
  const int saved = hints->wheelScrollLines();
  hints->setWheelScrollLines(5);
  RefreshWheelScrollLines();
  EXPECT_EQ(GetWheelScrollLines(), 5);
  hints->setWheelScrollLines(0);  // no usable setting: the default
  RefreshWheelScrollLines();
  EXPECT_EQ(GetWheelScrollLines(), 3);
  // The style hints are shared by the whole process, so the old value is put back for later tests.
  hints->setWheelScrollLines(saved);
  RefreshWheelScrollLines();
}

}  // namespace
