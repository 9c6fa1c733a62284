/*
 * Builds the page-setup form in code and moves the margins and the page-number flag between public
 * members and controls. The caller sets the members, runs exec(), which loads them into the
 * controls, and reads them back after OK. Cancel goes through reject(), which leaves the members
 * as they were.
 */
#include "textview/gui/TextPageSetupDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "shell/gui/base/GuiText.h"
#include "textview/core/TextPrint.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QSpinBox* MarginBox(QWidget* parent, int id) {
  auto* box = new QSpinBox(parent);
  // The object name carries the control's id, so kEditLeft gives "edit649" and the box can be
  // found by that name.
  box->setObjectName(QStringLiteral("edit%1").arg(id));
  box->setRange(qvtext::kPrintMarginMin, qvtext::kPrintMarginMax);
  box->setSuffix(QStringLiteral(" mm"));
  return box;
}

}  // namespace

CTextPageSetupDialog::CTextPageSetupDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dialog%1").arg(kTemplateId));
  setWindowTitle(U("ﾍﾟｰｼﾞ設定"));
  left_ = MarginBox(this, kEditLeft);
  top_ = MarginBox(this, kEditTop);
  bottom_ = MarginBox(this, kEditBottom);
  pageNumbers_ = new QCheckBox(U("ﾍﾟｰｼﾞ番号の表示(&P)"), this);
  pageNumbers_->setObjectName(QStringLiteral("check%1").arg(kCheckPageNumbers));

  auto* form = new QFormLayout;
  form->addRow(U("左余白(&L):"), left_);
  form->addRow(U("上余白(&T):"), top_);
  form->addRow(U("下余白(&B):"), bottom_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(gui::LoadText(gui::kIdsButtonOk));
  buttons->button(QDialogButtonBox::Cancel)->setText(gui::LoadText(gui::kIdsButtonCancel));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(pageNumbers_);
  layout->addWidget(buttons);
  LoadControls();
}

void CTextPageSetupDialog::LoadControls() {
  left_->setValue(qvtext::ClampPrintMargin(m_nLeft));
  top_->setValue(qvtext::ClampPrintMargin(m_nTop));
  bottom_->setValue(qvtext::ClampPrintMargin(m_nBottom));
  pageNumbers_->setChecked(m_bPageNumbers != FALSE);
}

void CTextPageSetupDialog::SaveControls() {
  m_nLeft = left_->value();
  m_nTop = top_->value();
  m_nBottom = bottom_->value();
  m_bPageNumbers = pageNumbers_->isChecked() ? TRUE : FALSE;
}

// The constructor ran before the caller could set the members, so they are loaded again here; a
// margin of 250 shows as 200.
int CTextPageSetupDialog::exec() {
  LoadControls();
  return QDialog::exec();
}

void CTextPageSetupDialog::accept() {
  // Saved before the base call, which closes the dialog and emits accepted(), so that listeners
  // find the new values.
  SaveControls();
  QDialog::accept();
}
