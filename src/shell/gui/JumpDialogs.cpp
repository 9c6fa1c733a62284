/*
 * Runs two small modal dialogs whose public fields carry the values in and out. The caller sets
 * the fields and calls DoModal, which copies them into the edits and then runs exec() or the
 * registered answer hook. OK reaches accept(), which copies the edits back, and a cancelled dialog
 * leaves the fields as they were. The jump sheet can refuse to close, because its page checks the
 * numbers first.
 */
#include "shell/gui/JumpDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/gui/BrowserCommands.h"
#include "shell/gui/base/GuiText.h"

namespace {

// One hook per dialog class, shared by its instances; it stays set until an empty function
// replaces it.
std::function<int(CJumpSheet&)> g_sheetHook;
std::function<int(CAddFavoriteDialog&)> g_favoriteHook;

// A whole number as the dialogs take it: optional sign, digits, blanks around.
bool ParseWhole(const QString& text, int* value) {
  // toInt also fails on an empty text and on a number outside the int range, and *value is then
  // left alone. " -12 " gives -12, while "12a" gives false.
  bool ok = false;
  const int v = text.trimmed().toInt(&ok, 10);
  if (ok) *value = v;
  return ok;
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("ｷｬﾝｾﾙ"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

CJumpNumber::CJumpNumber(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QString::fromUtf8("番号"));
  number_ = new QLineEdit(this);
  room_ = new QLineEdit(this);
  gui::SetControlId(number_, kNumberEdit);
  gui::SetControlId(room_, kRoomEdit);
  auto* numberLabel = new QLabel(QString::fromUtf8("番号(&T):"), this);
  numberLabel->setBuddy(number_);
  roomLabel_ = new QLabel(QString::fromUtf8("会議室(&R):"), this);
  roomLabel_->setBuddy(room_);
  gui::SetControlId(roomLabel_, kRoomLabel);
  auto* form = new QFormLayout(this);
  form->addRow(roomLabel_, room_);
  form->addRow(numberLabel, number_);
}

void CJumpNumber::OnInitDialog() {
  roomLabel_->setText(QString::fromUtf8(m_bLibrary ? "ﾗｲﾌﾞﾗﾘ(&L)" : "会議室(&R):"));
  number_->setText(QString::number(m_nNumber));
  room_->setText(QString::number(m_nRoom));
}

bool CJumpNumber::Exchange() {
  int number = 0, room = 0;
  // Checked in the order shown on the page, room first, so with two bad edits the message and the
  // focus go to the room. Both values wait in locals until the loop ends, so a good room with a
  // bad number changes neither field.
  for (QLineEdit* edit : {room_, number_}) {
    int* into = edit == room_ ? &room : &number;
    if (!ParseWhole(edit->text(), into)) {
      qv::Ui().MessageBox(qv::LoadString(browsercmd::kIdsNotWholeNumber), MB_OK | MB_ICONEXCLAMATION);
      edit->setFocus();
      edit->selectAll();
      return false;
    }
  }
  m_nNumber = number;
  m_nRoom = room;
  return true;
}

CJumpSheet::CJumpSheet(const QString& title, QWidget* parent) : QDialog(parent) {
  setWindowTitle(title);
  page_ = new CJumpNumber(this);
  auto* all = new QVBoxLayout(this);
  all->addWidget(page_);
  all->addWidget(OkCancel(this));
}

int CJumpSheet::DoModal() {
  // The page's fields must be set before this call, as later changes to them don't reach the
  // edits. The number is selected so that typing replaces it.
  page_->OnInitDialog();
  page_->NumberEdit()->setFocus();
  page_->NumberEdit()->selectAll();
  if (g_sheetHook) return g_sheetHook(*this);
  return exec();
}

void CJumpSheet::SetAnswerHook(std::function<int(CJumpSheet&)> hook) { g_sheetHook = std::move(hook); }

void CJumpSheet::accept() {
  if (!page_->Exchange()) return;  // the page stays with its message
  setResult(QDialog::Accepted);
  QDialog::accept();
}

CAddFavoriteDialog::CAddFavoriteDialog(QWidget* parent) : gui::CHelpDialog(parent) {
  setWindowTitle(QString::fromUtf8("お気に入りに追加"));
  auto* note = new QLabel(QString::fromUtf8("選択されている場所が、[お気に入り] ﾒﾆｭｰに追加されます。"), this);
  note->setWordWrap(true);
  title_ = new QLineEdit(this);
  title_->setMaxLength(63);
  gui::SetControlId(title_, kTitleEdit);
  auto* label = new QLabel(QString::fromUtf8("題名(&S):"), this);
  label->setBuddy(title_);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(title_, 1);
  auto* all = new QVBoxLayout(this);
  all->addWidget(note);
  all->addLayout(row);
  all->addWidget(OkCancel(this));
}

const gui::HelpIdPair* CAddFavoriteDialog::GetHelpIds() const {
  // The {0, 0} pair ends the table. The title edit's help ID is its control ID plus 0x10000: 65536
  // + 177 = 65713.
  static const gui::HelpIdPair kIds[] = {{kTitleEdit, 0x10000 + kTitleEdit}, {0, 0}};
  return kIds;
}

int CAddFavoriteDialog::DoModal() {
  title_->setText(m_strTitle);
  title_->selectAll();
  title_->setFocus();
  if (g_favoriteHook) return g_favoriteHook(*this);
  return exec();
}

void CAddFavoriteDialog::SetAnswerHook(std::function<int(CAddFavoriteDialog&)> hook) {
  g_favoriteHook = std::move(hook);
}

void CAddFavoriteDialog::accept() {
  m_strTitle = title_->text();
  QDialog::accept();
}
