/*
 * Builds the modeless find dialog and keeps the search settings that outlive it. Open fills a new
 * dialog from the state; FindNext then hands the text, direction and case to onFindNext. The
 * dialog's choices are not written back here, so they reach the state only through a call to
 * Store.
 */
#include "shell/gui/FindDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shell/gui/base/GuiText.h"

CFindDialog::CFindDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("検索"));
  setModal(false);
  // Closing destroys the dialog, so a pointer held across a close has to be a QPointer, as in
  // CFindState.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* label = new QLabel(QString::fromUtf8("検索する文字列(&N):"), this);
  edit_ = new QLineEdit(this);
  edit_->setAttribute(Qt::WA_InputMethodEnabled, true);
  label->setBuddy(edit_);
  matchCase_ = new QCheckBox(QString::fromUtf8("大文字と小文字を区別する(&C)"), this);
  auto* direction = new QGroupBox(QString::fromUtf8("方向"), this);
  up_ = new QRadioButton(QString::fromUtf8("上へ(&U)"), direction);
  down_ = new QRadioButton(QString::fromUtf8("下へ(&D)"), direction);
  down_->setChecked(true);
  auto* directionRow = new QHBoxLayout(direction);
  directionRow->addWidget(up_);
  directionRow->addWidget(down_);
  findButton_ = new QPushButton(QString::fromUtf8("次を検索(&F)"), this);
  findButton_->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);

  auto* textRow = new QHBoxLayout;
  textRow->addWidget(label);
  textRow->addWidget(edit_, 1);
  auto* optionRow = new QHBoxLayout;
  optionRow->addWidget(matchCase_, 1);
  optionRow->addWidget(direction);
  auto* left = new QVBoxLayout;
  left->addLayout(textRow);
  left->addLayout(optionRow);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(findButton_);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  auto* all = new QHBoxLayout(this);
  all->addLayout(left, 1);
  all->addLayout(buttons);

  auto enable = [this] { findButton_->setEnabled(!edit_->text().isEmpty()); };
  connect(edit_, &QLineEdit::textChanged, this, enable);
  // textChanged has not fired yet, so this first call disables the button for the empty box.
  enable();
  connect(findButton_, &QPushButton::clicked, this, &CFindDialog::FindNext);
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

void CFindDialog::SetFindText(const QString& text) {
  edit_->setText(text);
  edit_->selectAll();
}
QString CFindDialog::FindText() const { return edit_->text(); }
bool CFindDialog::MatchCase() const { return matchCase_->isChecked(); }
bool CFindDialog::SearchDown() const { return down_->isChecked(); }
void CFindDialog::SetMatchCase(bool on) { matchCase_->setChecked(on); }
// The two buttons share a parent and exclude each other, so checking the wanted one clears the
// other.
void CFindDialog::SetSearchDown(bool down) { (down ? down_ : up_)->setChecked(true); }

void CFindDialog::FindNext() {
  // FindNext can be called without the button, so disabling the button does not keep an empty text
  // out.
  if (edit_->text().isEmpty()) return;
  // A text without a CP932 form cannot be searched for in the store.
  const std::optional<std::string> text = gui::ToCp932OrRefuse(edit_->text());
  if (!text || text->empty()) return;  // refused with a beep
  if (onFindNext) onFindNext(*text, SearchDown(), MatchCase());
}

CFindState& CFindState::Instance() {
  static CFindState state;
  return state;
}

bool CFindState::Store(const std::string& findText, bool down, bool caseFlag) {
  if (findText.empty()) return false;
  text = findText;
  searchDown = down;
  matchCase = caseFlag;
  return true;
}

CFindDialog* CFindState::Open(QWidget* parent, const std::string& initialText) {
  if (dialog) {
    // A visible dialog keeps what was typed in it: initialText is not applied.
    if (dialog->isVisible()) {
      dialog->raise();
      dialog->activateWindow();
      return dialog;
    }
    Close();  // a stale one
  }
  auto* made = new CFindDialog(parent);
  // With "abc" stored, an empty initialText shows abc, while a text that is given wins over it.
  made->SetFindText(gui::FromCp932(initialText.empty() ? text : initialText));
  made->SetSearchDown(searchDown);
  made->SetMatchCase(matchCase);
  dialog = made;
  made->show();
  made->raise();
  made->activateWindow();
  return made;
}

void CFindState::Close() {
  if (!dialog) return;
  CFindDialog* old = dialog;
  // Deletion on close is deferred, so without this the QPointer would go on naming the closing
  // dialog until the event loop runs.
  dialog = nullptr;
  old->close();
}
