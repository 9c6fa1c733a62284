#include "shell/gui/base/QtUiServices.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include <cstdlib>
#include <vector>

#include "shell/gui/base/GuiText.h"

namespace gui {

namespace {

constexpr UINT kTypeMask = 0x0F;
constexpr UINT kIconMask = 0xF0;
constexpr UINT kDefMask = 0xF00;
constexpr UINT kAbortRetryIgnore = 2;
constexpr int kIdAbort = 3;
constexpr int kIdIgnore = 5;

QtUiServices::Hook& TestHook() {
  static QtUiServices::Hook hook;
  return hook;
}

struct ButtonDef {
  int answer;
  UINT textId;
};

std::vector<ButtonDef> ButtonsOf(UINT type) {
  switch (type & kTypeMask) {
    case MB_OKCANCEL: return {{IDOK, kIdsButtonOk}, {IDCANCEL, kIdsButtonCancel}};
    case kAbortRetryIgnore: return {{kIdAbort, kIdsButtonAbort}, {IDRETRY, kIdsButtonRetry}, {kIdIgnore, kIdsButtonIgnore}};
    case MB_YESNOCANCEL: return {{IDYES, kIdsButtonYes}, {IDNO, kIdsButtonNo}, {IDCANCEL, kIdsButtonCancel}};
    case MB_YESNO: return {{IDYES, kIdsButtonYes}, {IDNO, kIdsButtonNo}};
    case MB_RETRYCANCEL: return {{IDRETRY, kIdsButtonRetry}, {IDCANCEL, kIdsButtonCancel}};
    default: return {{IDOK, kIdsButtonOk}};
  }
}

size_t DefaultIndex(UINT type, size_t count) {
  const size_t n = (type & kDefMask) >> 8;
  return n < count ? n : 0;
}

}  // namespace

QtUiServices::QtUiServices() = default;

void QtUiServices::SetTestHook(Hook hook) { TestHook() = std::move(hook); }

int QtUiServices::DefaultAnswer(UINT type) {
  const auto buttons = ButtonsOf(type);
  return buttons[DefaultIndex(type, buttons.size())].answer;
}

void QtUiServices::RecordForTests(const QString& line) {
  const char* path = std::getenv("QUORVEL_TEST_RECORD");
  if (!path || !*path) return;
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::Append | QIODevice::Text)) return;
  file.write(line.toUtf8() + '\n');
}

int QtUiServices::MessageBox(std::string_view text, UINT type) {
  const BoxRecord record{FromCp932(text), type};
  if (TestHook()) return TestHook()(record);
  if (std::getenv("QUORVEL_TEST_RECORD")) {
    RecordForTests(QStringLiteral("box %1 %2").arg(type).arg(record.text));
    return DefaultAnswer(type);
  }
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(LoadText(kIdsAppName));
  box.setText(record.text);
  switch (type & kIconMask) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  const auto buttons = ButtonsOf(type);
  std::vector<QPushButton*> made;
  for (const ButtonDef& b : buttons) {
    const bool rejects = b.answer == IDCANCEL || (buttons.size() == 1);
    made.push_back(box.addButton(LoadText(b.textId), rejects ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
  }
  box.setDefaultButton(made[DefaultIndex(type, made.size())]);
  box.exec();
  for (size_t i = 0; i < made.size(); ++i) {
    if (box.clickedButton() == made[i]) return buttons[i].answer;
  }
  // Closed without a button: Cancel when there is one, else the only button.
  for (const ButtonDef& b : buttons) {
    if (b.answer == IDCANCEL) return IDCANCEL;
  }
  return buttons.front().answer;
}

void QtUiServices::MessageBeep(UINT) { QApplication::beep(); }

void QtUiServices::BeginWaitCursor() {
  ++waitDepth_;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUiServices::EndWaitCursor() {
  if (waitDepth_ == 0) return;
  --waitDepth_;
  QApplication::restoreOverrideCursor();
}

void QtUiServices::SetStatusText(std::string_view text) {
  if (statusSink) statusSink(FromCp932(text));
}

void QtUiServices::SetPatrolStatusText(std::string_view text) {
  if (patrolStatusSink) patrolStatusSink(FromCp932(text));
}

}  // namespace gui
