/*
 * Takes a new user through data folder, user ID and password, handle name and first forums, and
 * puts the answers into the application as the pages are left. RunNewUserWizard starts with the
 * pages that need no document. Leaving the handle-name page opens the user's document, whose path
 * is built from the folder and ID stored by the earlier pages, and a callback then adds the forum
 * list, reservation and finish pages. The add-forum page either goes on to the list or jumps to
 * the finish page.
 */
#include "dialogs/gui/wizards/NewUserWizard.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "dialogs/core/NewUserRules.h"
#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "dialogs/gui/kit/WizardSheet.h"
#include "dialogs/gui/wizards/ForumReserve.h"
#include "dialogs/gui/wizards/NewForum.h"
#include "platform/Environment.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/core/ToolBarTable.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainToolBar.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/FolderCheck.h"
#include "store/NifDoc.h"
#include "store/PathNames.h"
#include "store/Syntax.h"

namespace {

constexpr UINT kIdsCaption = 70500;
constexpr int kIdBytes = 8;
constexpr int kPasswordBytes = 24;
constexpr int kHandleBytes = 16;
constexpr int kFolderBytes = 259;
constexpr int kIdStatic = 65535;  // the texts of a page without controls
constexpr UINT kCmdPatrol = 32884;
// The sheet ends with this number when the user wants to use existing data. RunNewUserWizard
// returns it unchanged, so its caller can tell this from Finish and from Cancel.
constexpr int kAnswerExistingData = 324;

const char kNoAccessPointNote[] =
    "次に、接続先のNIFTY-Serveの電話番号などのｱｸｾｽﾎﾟｲﾝﾄを設定するﾀﾞｲｱﾛｸﾞ ﾎﾞｯｸｽが表示されますので、設定してください。";
const char kAddForumFirst[] = "次に、好きなﾌｫｰﾗﾑを巡回できるように挿入します。そのまま、[次へ] を押してください。";
const char kAddForumAgain[] = "他にも挿入したいﾌｫｰﾗﾑがある場合は、下のﾁｪｯｸﾎﾞｯｸｽをﾁｪｯｸしてください。";

// Holds the function that shows the connection settings. The initial one shows nothing and returns
// false; SetNewUserConnectionSheet replaces it through the returned reference. As a local static
// it is built on first use, so it can be set at any time during start-up.
CConnectionSettings::SheetRunner& ConnectionSheet() {
  static CConnectionSettings::SheetRunner sheet = [](ConnectionSheetData&) { return false; };
  return sheet;
}

QLabel* Text(QWidget* parent, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setWordWrap(true);
  return label;
}

// Makes an edit field limited to a number of bytes, not characters, which matters for Japanese
// text that takes two bytes per character in CP932.
QLineEdit* Edit(QWidget* parent, int id, int bytes, bool hidden = false, bool upper = false) {
  auto* edit = new QLineEdit(parent);
  auto* validator = new CByteLimitValidator(bytes, edit);
  validator->SetUpperCase(upper);
  edit->setValidator(validator);
  if (hidden) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  }
  // Password and upper-case fields take characters straight from the keyboard, so text composition
  // is switched off for them.
  if (hidden || upper) edit->setAttribute(Qt::WA_InputMethodEnabled, false);
  gui::SetControlId(edit, id);
  return edit;
}

// Text that cannot be converted to CP932 comes back as an empty string, so the callers see it as
// if nothing had been entered.
std::string Bytes(const QLineEdit* edit) { return gui::ToCp932(edit->text()).value_or(std::string()); }

// clear only sets the length to zero, so the characters are overwritten before it; afterwards the
// range would be empty and nothing would be filled.
void Wipe(std::string& text) {
  std::fill(text.begin(), text.end(), '\0');
  text.clear();
}

// Anything of that name: a folder, a file or a link (which is not followed).
bool EntryExists(const std::string& path) {
  // lstat looks at the link itself, so a link whose target is gone still counts as an existing
  // entry.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The stored base path may contain environment variables. The ID page's check and the handle
// page's document path both go through here, so they mean the same folder.
std::string ExpandedBase(const CQuorvelApp& app) {
  return qv::ExpandEnvironmentStrings(app.m_strBasePath, std::string::npos);
}

// Looks up the button's position by its command, because the image is fetched by position; the
// picture stays right when the tool bar's order changes. If the command is not in the table, the
// result is an empty pixmap and the finish page shows no picture.
QPixmap PatrolButtonImage(const CQuorvelApp& app) {
  ToolBarImages images;
  images.Load(QString::fromStdString(app.GetProgramFolder() + "images"));
  const auto table = ToolButtonTable();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].command == kCmdPatrol) return images.ButtonImage(static_cast<int>(i));
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------

CNewUser::CNewUser() : CMyPropertyPage(kTemplateId, kIdsCaption) {
  auto* layout = new QVBoxLayout(this);
  QLabel* title = Text(this, "Quorvelにようこそ！");
  gui::SetControlId(title, kIdStatic);
  layout->addWidget(title);
  layout->addWidget(Text(this, "Quorvelは、NIFTY-Serve専用の通信ソフトです。"));
  layout->addWidget(Text(this, "これから、あなたのﾕｰｻﾞｰID専用のﾌｧｲﾙを新規に作成します。"));
  layout->addStretch(1);
}

const gui::HelpIdPair* CNewUser::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{kIdStatic, 0x20000 + kTemplateId}, {0, 0}};
  return table;
}

bool CNewUser::OnSetActive() {
  SetWizardButtons(PSWIZB_NEXT);
  return true;
}

// ---------------------------------------------------------------------------

CNewUserBase::CNewUserBase(CQuorvelApp& app) : CMyPropertyPage(kTemplateId, kIdsCaption), app_(app) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Text(this,
                         "これが初めてのﾛｸﾞｲﾝですので、次のﾌｫﾙﾀﾞにQuorvel用のﾃﾞｰﾀ ﾌｧｲﾙを作成します。"
                         "別のﾌｫﾙﾀﾞに変更したい場合は、これを変更してください。"));
  auto* form = new QFormLayout;
  folder_ = new QLineEdit(this);
  folder_->setValidator(new CByteLimitValidator(kFolderBytes, folder_));
  gui::SetControlId(folder_, kIdFolder);
  auto* label = new QLabel(QString::fromUtf8("ﾛｸﾞｲﾝ ﾊﾟｽ(&P):"), this);
  label->setBuddy(folder_);
  form->addRow(label, folder_);
  layout->addLayout(form);
  useExisting_ = new QCheckBox(QString::fromUtf8("既に存在するﾃﾞｰﾀ ﾌｧｲﾙを使用(&A)"), this);
  gui::SetControlId(useExisting_, kIdUseExisting);
  layout->addWidget(useExisting_);
  layout->addStretch(1);
}

const gui::HelpIdPair* CNewUserBase::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {
      {kIdFolder, 0x20000 + kTemplateId}, {kIdUseExisting, 0x20000 + kTemplateId}, {0, 0}};
  return table;
}

// Offers the application's current base path, which the user may change before Next.
bool CNewUserBase::OnInitDialog() {
  m_strFolder = app_.m_strBasePath;
  folder_->setText(gui::FromCp932(m_strFolder));
  return true;
}

// Checks the folder, creating it if needed, and stores it in the application. A refused folder
// changes nothing there: the page stays and the field is marked through Refuse.
int CNewUserBase::OnWizardNext() {
  // The wizard's end checks the page once more.
  if (ending_) return 0;
  m_strFolder = Bytes(folder_);
  m_bUseExisting = useExisting_->isChecked() ? 1 : 0;
  // The check works on a copy, so m_strFolder keeps the text as it was typed while the application
  // gets the checked path.
  std::string checked = m_strFolder;
  if (!CheckAndCreatePath(checked, CHECK_PATH_CREATE)) {
    Refuse(folder_);
    return -1;
  }
  app_.m_strBasePath = checked;
  // The first run counts as done once a folder is accepted, even if the user cancels the wizard on
  // a later page.
  app_.m_bFirstRun = 0;
  if (m_bUseExisting) {
    // Set before EndDialog, since ending the sheet calls this method again and the folder would
    // otherwise be handled twice. The -1 that follows keeps the sheet from also moving to the next
    // page.
    ending_ = true;
    if (Wizard()) Wizard()->EndDialog(kAnswerExistingData);
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------

CNewUserID::CNewUserID(CQuorvelApp& app) : CMyPropertyPage(kTemplateId, kIdsCaption), app_(app) {
  auto* layout = new QVBoxLayout(this);
  id_ = Edit(this, kIdUserId, kIdBytes, false, true);
  password_ = Edit(this, kIdPassword, kPasswordBytes, true);
  confirmation_ = Edit(this, kIdConfirmation, kPasswordBytes, true);
  const std::pair<const char*, QLineEdit*> rows[] = {
      {"NIFTY-Serveのあなたのﾕｰｻﾞｰ IDを入力してください(&I):", id_},
      {"NIFTY-Serveのあなたのﾊﾟｽﾜｰﾄﾞを入力してください(&P):\n大文字と小文字は区別されますので、ご注意ください。",
       password_},
      {"確認のため、ﾊﾟｽﾜｰﾄﾞをもう一度入力してください(&A):", confirmation_}};
  for (const auto& [text, edit] : rows) {
    QLabel* label = Text(this, text);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
  }
  layout->addStretch(1);
}

// Takes the typed passwords out of the fields as soon as the page ends, before the base class
// deletes the widgets.
CNewUserID::~CNewUserID() {
  password_->clear();
  confirmation_->clear();
}

const gui::HelpIdPair* CNewUserID::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{kIdUserId, 0x20000 + kTemplateId},
                                          {kIdPassword, 0x20000 + kTemplateId},
                                          {kIdConfirmation, 0x20000 + kTemplateId},
                                          {0, 0}};
  return table;
}

bool CNewUserID::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  return true;
}

// Checks ID, password and confirmation together and hands ID and password to the application only
// when all are accepted. On refusal the application keeps its earlier values.
int CNewUserID::OnWizardNext() {
  m_strUserID = Bytes(id_);
  std::string password = Bytes(password_);
  std::string confirmation = Bytes(confirmation_);
  // The disk is asked only about a non-empty, valid ID; for others exists is false and
  // CheckNewUserIdPage judges the text itself.
  const bool exists =
      !m_strUserID.empty() && IsValidUserID(m_strUserID) && EntryExists(JoinPath(ExpandedBase(app_), m_strUserID));
  const qvdialogs::NewUserIdCheck check = qvdialogs::CheckNewUserIdPage(m_strUserID, password, confirmation, exists);
  // The confirmation has served its purpose whatever the outcome, so it is wiped before the
  // branch; the password is wiped on refusal and otherwise moved to the application.
  Wipe(confirmation);
  if (check.message) {
    Wipe(password);
    qv::Ui().MessageBox(qv::LoadString(*check.message), MB_OK | MB_ICONEXCLAMATION);
    // Only the ID and password fields can be marked. For any other focus value the message alone
    // is shown and the page stays.
    if (check.focus == qvdialogs::NewUserField::userId) Refuse(id_);
    if (check.focus == qvdialogs::NewUserField::password) Refuse(password_);
    return -1;
  }
  app_.m_strUserID = m_strUserID;
  // The old password is overwritten first, because assigning the new one would only release or
  // reuse its memory.
  Wipe(app_.m_strPassword);
  app_.m_strPassword = std::move(password);
  return 0;
}

// ---------------------------------------------------------------------------

CNewUserHandleName::CNewUserHandleName(CQuorvelApp& app, std::function<void()> storeOpened)
    : CMyPropertyPage(kTemplateId, kIdsCaption), app_(app), storeOpened_(std::move(storeOpened)) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Text(this, "ﾌｫｰﾗﾑに入会時に使用するﾊﾝﾄﾞﾙ名を入力してください。省略すると本名が使用されます。"));
  auto* form = new QFormLayout;
  handle_ = Edit(this, kIdHandleName, kHandleBytes);
  auto* label = new QLabel(QString::fromUtf8("通常のﾊﾝﾄﾞﾙ名(&N):"), this);
  label->setBuddy(handle_);
  form->addRow(label, handle_);
  layout->addLayout(form);
  note_ = new QLabel(this);
  note_->setWordWrap(true);
  gui::SetControlId(note_, kIdNote);
  layout->addWidget(note_);
  layout->addWidget(Text(this, "[次へ] をｸﾘｯｸすると、ﾌｧｲﾙを作成します。"));
  layout->addStretch(1);
}

const gui::HelpIdPair* CNewUserHandleName::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{0, 0}};
  return table;
}

bool CNewUserHandleName::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  // The note announces the connection dialog, which OnWizardNext opens under the same condition:
  // no connection is set up yet.
  if (app_.Connections().GetCount() == 0) note_->setText(QString::fromUtf8(kNoAccessPointNote));
  return true;
}

// Opens the user's document on the first Next. If no document results, the page stays and Next can
// be tried again.
int CNewUserHandleName::OnWizardNext() {
  m_strHandleName = Bytes(handle_);
  // With a document already open, Next only takes the handle name again. Running the block twice
  // would call storeOpened_ twice and add the forum pages a second time.
  if (app_.Document() == nullptr) {
    const std::string id = app_.m_strUserID;
    // The folder and the file both carry the user ID: with base /data and ID ABC the path is
    // /data/ABC/ABC.NIF.
    app_.OpenUserDocument(JoinPath(ExpandedBase(app_), id) + "/" + id + ".NIF");
    if (app_.Document() == nullptr) return -1;
    app_.RestoreWindows();
    if (app_.Connections().GetCount() == 0) app_.Connections().EditConnectionSettings(ConnectionSheet());
    // Called last, when the document certainly exists, because the pages it creates take a
    // reference to it.
    if (storeOpened_) storeOpened_();
  }
  return 0;
}

// ---------------------------------------------------------------------------

CNewUserAddForum::CNewUserAddForum() : CMyPropertyPage(kTemplateId, kIdsCaption) {
  auto* layout = new QVBoxLayout(this);
  note_ = Text(this, kAddForumFirst);
  gui::SetControlId(note_, kIdNote);
  layout->addWidget(note_);
  add_ = new QCheckBox(QString::fromUtf8("ﾌｫｰﾗﾑを追加する(&A)"), this);
  gui::SetControlId(add_, kIdAddForum);
  layout->addWidget(add_);
  layout->addStretch(1);
}

const gui::HelpIdPair* CNewUserAddForum::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{0, 0}};
  return table;
}

// The box is ticked on the first visit and unticked on later ones, where the text asks about
// further forums. Going round again therefore needs a deliberate tick, and plain Next leads on to
// the end.
bool CNewUserAddForum::OnSetActive() {
  SetWizardButtons(PSWIZB_NEXT);
  add_->setChecked(m_bFirstActivation != 0);
  if (!m_bFirstActivation) note_->setText(QString::fromUtf8(kAddForumAgain));
  m_bFirstActivation = 0;
  return true;
}

// Returning 0 goes to the following page; otherwise the sheet jumps to finishPage_. That value is
// set by the callback in RunNewUserWizard, so it is known only after the handle-name page has
// opened the document.
int CNewUserAddForum::OnWizardNext() {
  m_bAddForum = add_->isChecked() ? 1 : 0;
  if (qvdialogs::AddForumNext(m_bAddForum != 0) == qvdialogs::NewUserPage::forumList) return 0;
  return finishPage_;
}

// ---------------------------------------------------------------------------

CNewUserFinish::CNewUserFinish(const QPixmap& patrolButton) : CMyPropertyPage(kTemplateId, kIdsCaption) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Text(this, "[完了] ﾎﾞﾀﾝを押すと、準備完了です。"));
  auto* row = new QHBoxLayout;
  auto* picture = new QLabel(this);
  picture->setPixmap(patrolButton);
  picture->setAlignment(Qt::AlignTop);
  gui::SetControlId(picture, kIdPicture);
  row->addWidget(picture);
  row->addWidget(Text(this,
                      "ﾂｰﾙﾊﾞｰのこのﾎﾞﾀﾝ、または [F5] ｷｰを押すと、NIFTY-Serveに接続し、"
                      "予約の設定した場所の自動巡回を行います。"),
                 1);
  layout->addLayout(row);
  layout->addWidget(Text(this,
                         "ﾌｫｰﾗﾑの場合、まず自動巡回を行って電子会議などの一覧を取得してから、さらに、"
                         "電子会議の未読を読む予約を設定してから、再び自動巡回を行ってください。"));
  layout->addStretch(1);
}

const gui::HelpIdPair* CNewUserFinish::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{kIdPicture, 0x20000 + kTemplateId}, {0, 0}};
  return table;
}

bool CNewUserFinish::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
  return true;
}

// ---------------------------------------------------------------------------

int RunNewUserWizard(CQuorvelApp& app, std::string& handleName) {
  // Read before any page runs, because the folder page clears m_bFirstRun and the page order
  // depends on it.
  const bool firstRun = app.m_bFirstRun != 0;
  const qvdialogs::NewUserPageOrder order = qvdialogs::MakeNewUserPageOrder(firstRun);
  CNewUser welcome;
  CNewUserBase base(app);
  CNewUserID id(app);
  CNewUserAddForum addForum;
  CNewUserFinish finish(PatrolButtonImage(app));
  // Made once the store is open: the forum pages work on its document.
  std::unique_ptr<CNewForum> list;
  std::unique_ptr<CForumReserve> reserve;
  // The handle page's callback needs the sheet, which is declared after it. The callback captures
  // this pointer by reference and runs only inside DoModal, when the pointer has been set.
  CWizardSheet* running = nullptr;
  CNewUserHandleName handle(app, [&] {
    // The images may be missing; the pages then get null and are made all the same.
    const ImageLists* images = app.m_images.get();
    list = std::make_unique<CNewForum>(*app.Document(), app.GetProgramFolder(), images ? &images->placeTree : nullptr);
    reserve = std::make_unique<CForumReserve>(*app.Document(), images ? &images->reservationState : nullptr, true,
                                              order.forumListIndex);
    running->AddPage(list.get());
    running->AddPage(reserve.get());
    // The finish page is added last and its number is passed on, so the add-forum page can skip
    // the list and reservation pages.
    addForum.SetFinishPage(running->AddPage(&finish));
  });
  // After the pages: the sheet lets them go before they end.
  CWizardSheet sheet(QString(), app.MainFrame());
  running = &sheet;
  for (qvdialogs::NewUserPage page : order.pages) {
    switch (page) {
      case qvdialogs::NewUserPage::welcome: sheet.AddPage(&welcome); break;
      case qvdialogs::NewUserPage::dataFolder: sheet.AddPage(&base); break;
      case qvdialogs::NewUserPage::userId: sheet.AddPage(&id); break;
      case qvdialogs::NewUserPage::handleName: sheet.AddPage(&handle); break;
      case qvdialogs::NewUserPage::addForums: sheet.AddPage(&addForum); break;
      default: break;  // the rest joins with the store
    }
  }
  sheet.SetCommitPage(&handle, true);
  const int answer = sheet.DoModal();
  // Accepted is reported as kIdFinish, and only then is handleName written. Every other answer,
  // such as 324 for existing data, goes back as it is and leaves the caller's string alone.
  if (answer == QDialog::Accepted) {
    handleName = handle.m_strHandleName;
    return CWizardSheet::kIdFinish;
  }
  return answer;
}

void SetNewUserConnectionSheet(CConnectionSettings::SheetRunner sheet) { ConnectionSheet() = std::move(sheet); }

// The application keeps the wizard as a function it can call, and so needs no direct use of these
// pages.
void RegisterNewUserWizard(CQuorvelApp& app) { app.m_newUserWizard = RunNewUserWizard; }
