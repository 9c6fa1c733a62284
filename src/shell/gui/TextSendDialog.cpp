/*
 * Shows the progress of a running text send and lets the user skip or cancel it. The send pushes
 * figures in through ShowProgress. The dialog can end from either side: OnClosed when the send
 * finishes first, reject or the destructor when the window goes first. The cancel callback is
 * given up on whichever path comes first, so it runs at most once.
 */
#include "shell/gui/TextSendDialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/gui/base/GuiText.h"

namespace {

constexpr UINT kIdsTitle = 20527;       // "ﾃｷｽﾄを送信"
constexpr UINT kIdsPasteTitle = 64290;  // "貼り付け"
constexpr UINT kIdsSkip = 64292;        // "ｽｷｯﾌﾟ(&S)"
// The bar's steps: a text of any size maps onto them.
constexpr int kProgressSteps = 10000;

}  // namespace

TextSendDialog::TextSendDialog(QWidget* parent, bool fromClipboard, std::function<void()> skip,
                               std::function<void()> cancel)
    : QDialog(parent), onCancel_(std::move(cancel)) {
  setModal(false);
  // The dialog deletes itself on closing, so a pointer kept elsewhere dangles afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(gui::LoadText(fromClipboard ? kIdsPasteTitle : kIdsTitle));
  source_ = new QLabel(this);
  position_ = new QLabel(this);
  total_ = new QLabel(this);
  percent_ = new QLabel(this);
  for (QLabel* l : {position_, total_, percent_}) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, kProgressSteps);
  progress_->setTextVisible(false);
  skip_ = new QPushButton(gui::LoadText(kIdsSkip), this);
  cancel_ = new QPushButton(gui::LoadText(gui::kIdsButtonCancel), this);
  auto* counts = new QHBoxLayout;
  counts->addWidget(position_);
  counts->addWidget(new QLabel(QStringLiteral("/"), this));
  counts->addWidget(total_);
  counts->addWidget(percent_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(skip_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(source_);
  layout->addLayout(counts);
  layout->addWidget(progress_);
  layout->addLayout(buttons);
  connect(skip_, &QPushButton::clicked, this, [skip = std::move(skip)] {
    if (skip) skip();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Destroying the dialog while the callback is still held cancels the send. Setting closed_ first
// makes an OnClosed call arriving from inside that callback return at once.
TextSendDialog::~TextSendDialog() {
  closed_ = true;
  if (auto cancel = std::move(onCancel_)) cancel();
}

void TextSendDialog::ShowProgress(const std::string& label, uint64_t total, uint64_t position, int percent,
                                  bool skipEnabled) {
  source_->setText(gui::FromCp932(label));
  total_->setText(QString::number(total));
  skip_->setEnabled(skipEnabled);
  // While minimized, the position, percentage and bar keep their old values until the next call
  // after the window is restored.
  if (isMinimized()) return;
  position_->setText(QString::number(position));
  percent_->setText(QStringLiteral("%1%").arg(percent));
  // Scales before dividing to keep precision: position 50 of 200 gives 50 * 10000 / 200 = 2500. A
  // position beyond the total is capped at 10000, and a zero total gives 0 instead of a division
  // by zero.
  const uint64_t step = total ? std::min(position, total) * kProgressSteps / total : 0;
  progress_->setValue(static_cast<int>(step));
}

void TextSendDialog::OnClosed() {
  if (closed_) return;
  closed_ = true;
  // The queued close ends up in reject, which would otherwise cancel a send that is already over.
  onCancel_ = nullptr;
  skip_->setEnabled(false);
  // Called from within the send: the window goes once the call has returned.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TextSendDialog::reject() {
  // Cancel (or Escape, or the close box): the send stops and closes; the window follows.
  if (auto cancel = std::move(onCancel_)) {
    // A moved-from std::function is not guaranteed to be empty, so it is cleared explicitly before
    // the call; re-entry through reject, or the destructor later, then finds nothing to run.
    onCancel_ = nullptr;
    cancel();
  }
  QDialog::reject();
}

QString TextSendDialog::SourceText() const { return source_->text(); }
QString TextSendDialog::PositionText() const { return position_->text(); }
QString TextSendDialog::TotalText() const { return total_->text(); }
QString TextSendDialog::PercentText() const { return percent_->text(); }
