/*
 * Carries out the program's user-facing services with Qt: message boxes, file choices, the beep,
 * the wait cursor and status texts. Displayed text comes in as CP932 and is converted on its way
 * to the widgets, while paths stay in the file system's encoding. Boxes, file dialogs and the beep
 * can each be taken over by a hook, and boxes also by a record file, so that the program runs
 * without a user. The hooks are static and therefore shared by all instances.
 */
#include "shell/gui/base/QtUiServices.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <cstdlib>
#include <vector>

#include "platform/Cp932.h"
#include "shell/gui/base/GuiText.h"

namespace gui {

namespace {

// A box type packs three fields of four bits: buttons, icon, default button. 0x124 splits into 4
// (Yes/No), 0x20 (question) and 0x100 (second button).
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

// The order matters: DefaultIndex picks a button by its position, and MessageBox finds the answer
// by the same position. The list is never empty, since an unknown type gets an OK button.
std::vector<ButtonDef> ButtonsOf(UINT type) {
  switch (type & kTypeMask) {
    case MB_OKCANCEL: return {{IDOK, kIdsButtonOk}, {IDCANCEL, kIdsButtonCancel}};
    case kAbortRetryIgnore:
      return {{kIdAbort, kIdsButtonAbort}, {IDRETRY, kIdsButtonRetry}, {kIdIgnore, kIdsButtonIgnore}};
    case MB_YESNOCANCEL: return {{IDYES, kIdsButtonYes}, {IDNO, kIdsButtonNo}, {IDCANCEL, kIdsButtonCancel}};
    case MB_YESNO: return {{IDYES, kIdsButtonYes}, {IDNO, kIdsButtonNo}};
    case MB_RETRYCANCEL: return {{IDRETRY, kIdsButtonRetry}, {IDCANCEL, kIdsButtonCancel}};
    default: return {{IDOK, kIdsButtonOk}};
  }
}

size_t DefaultIndex(UINT type, size_t count) {
  // 0x100 shifted by 8 gives index 1, the second button; an index past the last button falls back
  // to the first.
  const size_t n = (type & kDefMask) >> 8;
  return n < count ? n : 0;
}

std::function<void(QFileDialog&)>& FileDialogHook() {
  static std::function<void(QFileDialog&)> hook;
  return hook;
}

// "*.txt" -> "*.[tT][xX][tT]": the dialog matches names by case, the filters
// of this program never did.
QString CaselessPattern(const std::string& pattern) {
  QString out;
  for (const QChar c : QString::fromLatin1(pattern.data(), static_cast<qsizetype>(pattern.size()))) {
    if (c.isLetter()) {
      out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
    } else {
      out += c;
    }
  }
  return out;
}

// Label "Text" with pattern "*.txt" becomes "Text (*.[tT][xX][tT])"; Qt takes the patterns from
// the parentheses.
QString NameFilterOf(const qv::FileFilter& filter) {
  QStringList patterns;
  for (const std::string& p : filter.patterns) patterns << CaselessPattern(p);
  return FromCp932(filter.label) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace

QtUiServices::QtUiServices() = default;

// Setting an empty function brings the real dialog loop back.
void QtUiServices::SetFileDialogHook(std::function<void(QFileDialog&)> hook) { FileDialogHook() = std::move(hook); }

// Fills a Qt dialog from the request, lets the user or the hook finish it, then checks the name
// before it answers. Nothing is returned both on a cancel and on a refused name, but only the
// refusal shows a box.
std::optional<qv::FileChoice> QtUiServices::ChooseFile(const qv::FileChoiceRequest& request) {
  QFileDialog dialog(QApplication::activeWindow(), FromCp932(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  const bool save = request.kind == qv::FileChoiceRequest::Kind::save;
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(QFile::decodeName(request.defaultExtension.c_str()));
  QStringList filters;
  for (const qv::FileFilter& f : request.filters) filters << NameFilterOf(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // An index outside the list selects the first filter.
    const int index = request.filterIndex >= 0 && request.filterIndex < filters.size() ? request.filterIndex : 0;
    dialog.selectNameFilter(filters[index]);
  }
  if (!request.firstFolder.empty()) dialog.setDirectory(QFile::decodeName(request.firstFolder.c_str()));
  if (!request.defaultName.empty()) dialog.selectFile(QFile::decodeName(request.defaultName.c_str()));

  if (FileDialogHook()) {
    // The hook has to accept the dialog itself; a dialog it leaves alone counts as cancelled.
    FileDialogHook()(dialog);
  } else {
    dialog.exec();
  }
  if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().front();
  const QString name = QFileInfo(chosen).fileName();
  // Only the file name is tested. A folder may hold characters without a CP932 form, because the
  // path goes back in the file system's encoding.
  if (!ToCp932(name)) {
    // The name is shown with its characters that have no form replaced.
    const QByteArray utf8 = name.toUtf8();
    const QString shown =
        FromCp932(qv::Utf8ToCp932(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))));
    const std::string text = ToCp932(LoadText(kIdsBadFileName).arg(shown)).value_or(std::string());
    MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return std::nullopt;
  }
  qv::FileChoice answer;
  answer.path = QFile::encodeName(chosen).toStdString();
  // The dialog names the chosen filter without its patterns (they are hidden).
  const QString selected = dialog.selectedNameFilter();
  for (size_t i = 0; i < request.filters.size(); ++i) {
    // Of filters with equal labels the first one wins; when none matches, filterIndex keeps the
    // default of FileChoice.
    if (selected == filters[static_cast<qsizetype>(i)] || selected == FromCp932(request.filters[i].label)) {
      answer.filterIndex = static_cast<int>(i);
      break;
    }
  }
  return answer;
}

void QtUiServices::SetTestHook(Hook hook) { TestHook() = std::move(hook); }

// The answer of the button that Enter would press: type 0x124 gives IDNO.
int QtUiServices::DefaultAnswer(UINT type) {
  const auto buttons = ButtonsOf(type);
  return buttons[DefaultIndex(type, buttons.size())].answer;
}

// Opens and closes the file for each line, so earlier lines are kept if the program ends early.
// Without a path, or when the file does not open, the line is dropped silently.
void QtUiServices::RecordForTests(const QString& line) {
  const char* path = std::getenv("QUORVEL_TEST_RECORD");
  if (!path || !*path) return;
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::Append | QIODevice::Text)) return;
  file.write(line.toUtf8() + '\n');
}

// Tries three ways in order: the hook, the record file with the default answer, then a real modal
// box. The first two return before a widget is made.
int QtUiServices::MessageBox(std::string_view text, UINT type) {
  const BoxRecord record{FromCp932(text), type};
  if (TestHook()) return TestHook()(record);
  // Being set is enough here: with an empty value nothing is written, yet the box is still
  // answered by default.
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
    // Qt lets Escape press a lone button with the reject role, so it answers Cancel, or the only
    // button of a box. In a Yes/No box no button gets the role.
    const bool rejects = b.answer == IDCANCEL || (buttons.size() == 1);
    made.push_back(box.addButton(LoadText(b.textId), rejects ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
  }
  box.setDefaultButton(made[DefaultIndex(type, made.size())]);
  box.exec();
  // made and buttons run in parallel, so the index of the clicked button finds its answer.
  for (size_t i = 0; i < made.size(); ++i) {
    if (box.clickedButton() == made[i]) return buttons[i].answer;
  }
  // Closed without a button: Cancel when there is one, else the only button.
  for (const ButtonDef& b : buttons) {
    if (b.answer == IDCANCEL) return IDCANCEL;
  }
  return buttons.front().answer;
}

namespace {
std::function<void()>& BeepHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void QtUiServices::SetBeepHook(std::function<void()> hook) { BeepHook() = std::move(hook); }

// The beep type is ignored, so all kinds sound alike; a hook replaces the sound.
void QtUiServices::MessageBeep(UINT) {
  if (BeepHook()) {
    BeepHook()();
    return;
  }
  QApplication::beep();
}

// Qt keeps override cursors on a stack, so each Begin needs its own End; in nested waits the wait
// cursor stays until the last End.
void QtUiServices::BeginWaitCursor() {
  ++waitDepth_;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUiServices::EndWaitCursor() {
  // An End without a Begin does nothing; it would otherwise take off a cursor that other code has
  // set.
  if (waitDepth_ == 0) return;
  --waitDepth_;
  QApplication::restoreOverrideCursor();
}

void QtUiServices::SetStatusText(std::string_view text) {
  // Without a sink the text is dropped.
  if (statusSink) statusSink(FromCp932(text));
}

void QtUiServices::SetPatrolStatusText(std::string_view text) {
  if (patrolStatusSink) patrolStatusSink(FromCp932(text));
}

}  // namespace gui
