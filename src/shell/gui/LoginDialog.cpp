/*
 * Asks for a user ID and password and leaves them in m_strUserID and m_strPassword once the ID has
 * been checked against the data folder. The list comes from the folder names on disk, and Refill
 * reads it again after a failed check or a change of data folder. The password itself is not
 * checked here. The folder editor and the new-user switch are process-wide and read in the
 * constructor, so they must be set before the dialog is made.
 */
#include "shell/gui/LoginDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/Settings.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/gui/base/ByteLimitValidator.h"
#include "shell/gui/base/GuiText.h"
#include "store/PathNames.h"
#include "store/Syntax.h"

namespace {

constexpr UINT kIdsTitle = 102;
constexpr UINT kIdsBadUserId = 1066;
constexpr char kSettings[] = "Settings";
constexpr char kRecentUserId[] = "RecentUserID";

CLoginDialog::FolderEditor& Editor() {
  static CLoginDialog::FolderEditor editor;
  return editor;
}

bool& NewUserAvailable() {
  static bool available = false;
  return available;
}

bool IsDirectory(const std::string& path) {
  // The error_code form answers false for a missing or unreadable path instead of throwing.
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// The folders of the data folder named like a user ID, sorted.
std::vector<std::string> UserFolders(const std::string& dataFolder) {
  std::vector<std::string> ids;
  std::error_code error;
  std::filesystem::directory_iterator it(dataFolder, std::filesystem::directory_options::skip_permission_denied, error);
  // An error ends the walk without throwing: a data folder that can't be opened gives an empty
  // list, and a failure midway keeps the IDs found so far.
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code kindError;
    // A folder this user cannot enter cannot be opened either.
    if (IsValidUserID(name) && it->is_directory(kindError) && ::access(it->path().c_str(), R_OK | X_OK) == 0) {
      ids.push_back(name);
    }
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

void CLoginDialog::SetFolderEditor(FolderEditor editor) { Editor() = std::move(editor); }
void CLoginDialog::SetNewUserAvailable(bool available) { NewUserAvailable() = available; }

CLoginDialog::CLoginDialog(const std::string& dataFolder, const std::string* initialId, bool advancedOptions,
                           QWidget* parent)
    : gui::CHelpDialog(parent), m_strBasePath(dataFolder), m_strInitialID(initialId ? *initialId : std::string()) {
  setWindowTitle(gui::LoadText(kIdsTitle));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QString::fromUtf8("ﾕｰｻﾞｰID(&U):"), this), 0, 0);
  list_ = new QComboBox(this);
  list_->setEditable(false);
  gui::SetControlId(list_, kIdUserList);
  grid->addWidget(list_, 0, 1);
  auto* passwordLabel = new QLabel(QString::fromUtf8("ﾊﾟｽﾜｰﾄﾞ(&P):"), this);
  grid->addWidget(passwordLabel, 1, 0);
  password_ = new QLineEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  password_->setValidator(new CByteLimitValidator(kPasswordBytes, password_));
  gui::SetControlId(password_, kIdPassword);
  passwordLabel->setBuddy(password_);
  grid->addWidget(password_, 1, 1);

  auto* buttons = new QVBoxLayout;
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  ok_->setEnabled(false);
  gui::SetControlId(ok_, IDOK);
  auto* cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
  gui::SetControlId(cancel, IDCANCEL);
  auto* newUser = new QPushButton(QString::fromUtf8("新規作成(&N)"), this);
  gui::SetControlId(newUser, kIdNewUser);
  newUser->setEnabled(NewUserAvailable());
  customise_ = new QPushButton(QString::fromUtf8("ｶｽﾀﾏｲｽﾞ(&C)..."), this);
  gui::SetControlId(customise_, kIdCustomise);
  customise_->setVisible(advancedOptions);
  customise_->setEnabled(static_cast<bool>(Editor()));
  for (QPushButton* b : {ok_, cancel, newUser, customise_}) {
    b->setAutoDefault(b == ok_);
    buttons->addWidget(b);
  }
  buttons->addStretch();
  grid->addLayout(buttons, 0, 2, 3, 1);

  connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Ends exec() with 204, which the caller can tell from OK (1) and Cancel (0).
  connect(newUser, &QPushButton::clicked, this, [this] { done(kIdNewUser); });
  connect(customise_, &QPushButton::clicked, this, [this] { OnCustomise(); });
  connect(list_, &QComboBox::currentIndexChanged, this, [this] { UpdateOk(); });
  connect(password_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });

  // Runs after the buttons and edits exist, because Refill and the index signal both reach
  // UpdateOk, which reads list_, password_ and ok_.
  Refill();
  std::string preselect = m_strInitialID;
  if (preselect.empty()) preselect = qv::Settings::App().GetString(kSettings, kRecentUserId);
  if (!preselect.empty()) {
    // A prefix is enough here: a remembered ID that is only the start of a folder name selects the
    // first such entry. With no match the list stays unselected and the focus isn't moved to the
    // password.
    const int at = list_->findText(gui::FromCp932(preselect), Qt::MatchStartsWith);
    if (at >= 0) {
      list_->setCurrentIndex(at);
      password_->setFocus();
    }
  }
  UpdateOk();
}

const gui::HelpIdPair* CLoginDialog::GetHelpIds() const {
  // No topic of its own: every control is looked up as its id + 0x10000.
  static const gui::HelpIdPair table[] = {{0, 0}};
  return table;
}

void CLoginDialog::Refill() {
  list_->setUpdatesEnabled(false);
  list_->setCurrentIndex(-1);
  list_->clear();
  for (const std::string& id : UserFolders(m_strBasePath)) list_->addItem(QString::fromStdString(id));
  // A combo box selects its first item when it is filled from empty, so the selection is dropped
  // again. Without this OK could log in a user nobody chose.
  list_->setCurrentIndex(-1);
  list_->setUpdatesEnabled(true);
  UpdateOk();
}

void CLoginDialog::UpdateOk() { ok_->setEnabled(!list_->currentText().isEmpty() && !password_->text().isEmpty()); }

void CLoginDialog::OnOK() {
  const QString text = list_->currentText().left(260);
  // An ID has exactly 8 characters; another length leaves the dialog open without a message.
  if (text.size() != 8) return;
  const std::string id = text.toStdString();
  // The folder is tested in place: the process's current directory stays.
  if (!IsValidUserID(id) || !IsDirectory(JoinPath(m_strBasePath, id))) {
    qv::Ui().MessageBox(qv::LoadString(kIdsBadUserId), MB_OK | MB_ICONEXCLAMATION);
    // The folder may have gone since the list was read, so the list is read again. This also drops
    // the selection and with it disables OK.
    Refill();
    return;
  }
  m_strUserID = id;
  m_strPassword = gui::ToCp932(password_->text()).value_or(std::string());
  // Written after the checks, so a refused ID doesn't replace the remembered one.
  qv::Settings::App().WriteString(kSettings, kRecentUserId, id);
  accept();
}

void CLoginDialog::OnCustomise() {
  if (!Editor()) return;
  // The editor works on a copy, so cancelling it leaves the base path, the list and the typed
  // password as they were.
  std::string folder = m_strBasePath;
  if (!Editor()(this, folder)) return;
  m_strBasePath = folder;
  password_->clear();
  Refill();
  ok_->setEnabled(false);
}
