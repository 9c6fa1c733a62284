// The UI services of the GUI: message boxes as QMessageBox (caption
// "Quorvel", the box's icon and Japanese buttons, the default button from
// MB_DEFBUTTONn), the beep, the nested wait cursor and the status text. A
// test hook answers boxes and records them, so that no test blocks in
// exec(); a process started with QUORVEL_TEST_RECORD set appends every box
// to that file and answers it with its default button.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/UiServices.h"

class QFileDialog;

namespace gui {

struct BoxRecord {
  QString text;
  UINT type = 0;
};

class QtUiServices final : public qv::UiServices {
 public:
  using Hook = std::function<int(const BoxRecord&)>;
  QtUiServices();

  int MessageBox(std::string_view text, UINT type) override;
  void MessageBeep(UINT type) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void SetStatusText(std::string_view text) override;
  void SetPatrolStatusText(std::string_view text) override;
  // A non-native file dialog: filters as given, matched without regard to
  // case; the answered path is the native name of the chosen file. A chosen
  // name without a CP932 form is refused with a message and counts as cancelled.
  std::optional<qv::FileChoice> ChooseFile(const qv::FileChoiceRequest& request) override;

  // Where the status text and the patrol-status text go (the main frame).
  std::function<void(const QString&)> statusSink;
  std::function<void(const QString&)> patrolStatusSink;

  // A hook answers every box in place of the dialog; null shows the dialog.
  static void SetTestHook(Hook hook);
  // The answer a box gives when nobody chooses: its default button.
  static int DefaultAnswer(UINT type);
  // One line to the file of QUORVEL_TEST_RECORD, when set (any caller).
  static void RecordForTests(const QString& line);
  // Called with every file dialog after it is set up and before it runs, so
  // that a test can choose a file or cancel (offscreen tests never block).
  static void SetFileDialogHook(std::function<void(QFileDialog&)> hook);
  // Called in place of the system's beep (tests count beeps); null beeps.
  static void SetBeepHook(std::function<void()> hook);

  int waitCursorDepth() const { return waitDepth_; }

 private:
  int waitDepth_ = 0;
};

}  // namespace gui
