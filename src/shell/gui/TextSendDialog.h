// The text send's modeless window (dialog 20527): the source, the bytes sent
// of the total, the percent and a progress bar, with Skip and Cancel. It
// shows what the send reports and closes itself when the send has closed.
#pragma once

#include <QDialog>

#include <functional>

#include "textview/core/TextSender.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TextSendDialog final : public QDialog, public TextSendView {
 public:
  // fromClipboard: the title becomes the paste title. skip and cancel act on the send.
  TextSendDialog(QWidget* parent, bool fromClipboard, std::function<void()> skip, std::function<void()> cancel);
  // A window that goes while its send runs stops the send first.
  ~TextSendDialog() override;

  // TextSendView.
  void ShowProgress(const std::string& label, uint64_t total, uint64_t position, int percent,
                    bool skipEnabled) override;
  void OnClosed() override;
  // The send never started: the window goes without touching it.
  void Forget() {
    closed_ = true;
    onCancel_ = nullptr;
  }

  QString SourceText() const;
  QString PositionText() const;
  QString TotalText() const;
  QString PercentText() const;
  QProgressBar* Progress() const { return progress_; }
  QPushButton* SkipButton() const { return skip_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  void reject() override;

 private:
  QLabel* source_ = nullptr;
  QLabel* position_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* percent_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* skip_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::function<void()> onCancel_;
  bool closed_ = false;
};
