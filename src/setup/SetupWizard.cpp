/*
 * Leads the user through the pages and does the copying between them. FolderPage turns the typed
 * text into an existing folder and stores it in g_szDestFolder. CopyPage then copies from
 * g_szSourceFolder, one file per timer tick, with g_nNextFile as its position, and moves on to the
 * finish page by itself. FinishPage stores the start choice in g_bRunNow. Cancelling goes through
 * SetupWizard::reject, which stops the timer while it asks, and g_bCopyFailed lets a failed copy
 * close the wizard without that question.
 */
#include "setup/SetupWizard.h"

#include <unistd.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "setup/core/FileCopy.h"
#include "setup/core/FolderPath.h"
#include "setup/core/InstallLog.h"
#include "setup/core/SetupState.h"
#include "setup/core/SetupStrings.h"

namespace qv::setup {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QLabel* Text(const char* utf8) {
  auto* label = new QLabel(U(utf8));
  label->setWordWrap(true);
  return label;
}

QLabel* IconLabel() {
  auto* label = new QLabel;
  label->setPixmap(QPixmap(QStringLiteral(":/setup/quorvel-48.png")));
  return label;
}

}  // namespace

SetupWizard::SetupWizard(std::vector<PayloadFile> manifest, std::optional<InstallRecord> previous, IconFiles icons,
                         QWidget* owner)
    : QWizard(owner), manifest_(std::move(manifest)), previous_(std::move(previous)), icons_(std::move(icons)) {
  setWindowTitle(U(kSetupCaption));
  setWizardStyle(QWizard::ClassicStyle);
  setOption(QWizard::NoBackButtonOnStartPage, false);
  setButtonText(QWizard::BackButton, U("< 戻る(&B)"));
  setButtonText(QWizard::NextButton, U("次へ(&N) >"));
  // Qt shows the commit button in place of Next on a commit page. Giving both the same text hides
  // the difference from the user.
  setButtonText(QWizard::CommitButton, U("次へ(&N) >"));
  setButtonText(QWizard::FinishButton, U("完了"));
  setButtonText(QWizard::CancelButton, U("ｷｬﾝｾﾙ"));
  setWindowIcon(QIcon(QStringLiteral(":/setup/quorvel-48.png")));
  // Pages are visited in the order they are added, since none of them overrides nextId.
  addPage(new WelcomePage);
  addPage(new FolderPage);
  copyPage_ = new CopyPage(this);
  addPage(copyPage_);
  addPage(new FinishPage);
}

void SetupWizard::CancelAfterFailure() {
  // Set first, so that any later reject() also skips the question, and a copy is not resumed.
  g_bCopyFailed = true;
  QWizard::reject();
}

// Handles the Cancel button, Escape and closing the window. Answering No returns without calling
// the base class, which keeps the wizard open.
void SetupWizard::reject() {
  if (g_bCopyFailed) {
    QWizard::reject();
    return;
  }
  bool onCopy = currentPage() == copyPage_;
  // The question runs its own event loop, in which the timer would otherwise go on copying files
  // behind it.
  if (onCopy) copyPage_->PauseForQuestion();
  if (Ask(IDS_CANCEL_SETUP, SetupString(IDS_CANCEL_SETUP), Buttons::yesNo, BoxIcon::warning, Answer::no) ==
      Answer::yes) {
    QWizard::reject();
    return;
  }
  if (onCopy) copyPage_->ResumeAfterQuestion();
}

WelcomePage::WelcomePage() {
  setObjectName(QStringLiteral("page200"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(IconLabel());
  layout->addWidget(Text("Quorvel ｾｯﾄｱｯﾌﾟにようこそ。"));
  layout->addWidget(Text("[次へ] を押すと、ｾｯﾄｱｯﾌﾟが継続します。"));
  layout->addStretch();
}

FolderPage::FolderPage() {
  setObjectName(QStringLiteral("page118"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      Text("Quorvel をﾊｰﾄﾞ ﾃﾞｨｽｸにｾｯﾄｱｯﾌﾟします。ｺﾋﾟｰ先ﾊﾟｽを変更したい場合は、新しいﾊﾟｽを入力してください。"));
  auto* label = Text("ﾌﾟﾛｸﾞﾗﾑのｺﾋﾟｰ先ﾊﾟｽ(&P):");
  edit_ = new QLineEdit;
  edit_->setObjectName(QStringLiteral("edit100"));
  // The buddy makes the label's Alt+P shortcut move the focus to the edit field.
  label->setBuddy(edit_);
  layout->addWidget(label);
  layout->addWidget(edit_);
  layout->addStretch();
  setCommitPage(true);  // no way back once the copy has begun
}

void FolderPage::initializePage() {
  // QWizard calls this on each forward entry. The flag keeps a path the user typed before going
  // back to the welcome page.
  if (proposed_) return;
  proposed_ = true;
  edit_->setText(QString::fromStdString(ProposedFolder()));
}

bool FolderPage::validatePage() {
  std::string typed = edit_->text().toStdString();
  // MakeFolderPath rewrites its argument, so the typed text is kept apart for the error message.
  std::string folder = typed;
  std::vector<std::string> made;
  if (!MakeFolderPath(folder, &made)) {
    AskFormatted(IDS_FOLDER_UNUSABLE, typed, Buttons::ok, BoxIcon::warning, Answer::ok);
    return false;
  }
  if (SameFolder(folder, g_szSourceFolder)) {
    // Even the source folder can be reached through new levels: with source "/a/", the text
    // "/a/new/.." creates "/a/new" on the way. They are removed deepest first, because rmdir takes
    // only empty folders.
    for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
    Ask(IDS_SAME_AS_SOURCE, SetupString(IDS_SAME_AS_SOURCE), Buttons::ok, BoxIcon::warning, Answer::ok);
    return false;
  }
  // Logged only once the folder is accepted, so the log does not list levels that were just
  // removed.
  for (auto& level : made) g_installLog.AddFolder(level);
  edit_->setText(QString::fromStdString(folder));
  g_szDestFolder = folder;
  return true;
}

CopyPage::CopyPage(SetupWizard* wizard) : wizard_(wizard) {
  setObjectName(QStringLiteral("page102"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Text("ｺﾋﾟｰ中..."));
  fileName_ = new QLabel;
  fileName_->setObjectName(QStringLiteral("text1033"));
  progress_ = new QProgressBar;
  progress_->setObjectName(QStringLiteral("progress1034"));
  layout->addWidget(fileName_);
  layout->addWidget(progress_);
  layout->addStretch();
  setCommitPage(true);  // and none from the finish page
  timer_ = new QTimer(this);
  timer_->setInterval(100);
  // Each tick has to start the next one. A slow copy or an open prompt therefore cannot overlap
  // with another Tick.
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
}

void CopyPage::initializePage() {
  progress_->setRange(0, static_cast<int>(wizard_->manifest().size()));
  progress_->setValue(g_nNextFile);
  timer_->start();
}

void CopyPage::PauseForQuestion() { timer_->stop(); }
void CopyPage::ResumeAfterQuestion() {
  // After the last file or a failure there is nothing to resume.
  if (!g_bCopyDone && !g_bCopyFailed) timer_->start();
}

// Copies the file at g_nNextFile, then either restarts the timer or, after the last file, checks
// the result, makes the shortcuts and advances the wizard. An abort or a missing required file
// ends in CancelAfterFailure.
void CopyPage::Tick() {
  const auto& files = wizard_->manifest();
  if (g_nNextFile >= static_cast<int>(files.size())) return;
  const PayloadFile& file = files[static_cast<size_t>(g_nNextFile)];
  fileName_->setText(QString::fromStdString(file.name));
  // Looked up by full target path, so a record of an install in another folder does not count.
  std::string version = RecordedVersion(wizard_->previous(), g_szDestFolder + file.name);
  if (!CopyOneFile(file, g_szSourceFolder, g_szDestFolder, version)) {
    wizard_->CancelAfterFailure();
    return;
  }
  // CopyOneFile also returns true for a file the user chose to skip, so this counts files dealt
  // with, not files copied.
  ++g_nNextFile;
  progress_->setValue(g_nNextFile);
  if (g_nNextFile < static_cast<int>(files.size())) {
    timer_->start();
    return;
  }
  // Quorvel must be able to start from the folder before anything names it.
  auto missing = MissingRequiredFiles(files, g_szDestFolder);
  // Skipped files can leave a required one absent. Only the first is named, and the setup ends
  // without shortcuts.
  if (!missing.empty()) {
    AskFormatted(IDS_REQUIRED_MISSING, missing.front(), Buttons::ok, BoxIcon::stop, Answer::ok);
    wizard_->CancelAfterFailure();
    return;
  }
  g_nPendingCommand = 0;
  MakeShortcuts(g_szDestFolder, wizard_->icons());
  // Set before next(), so that WizardEnded writes the record however the finish page is left.
  g_bCopyDone = true;
  // The page never reports itself complete, which keeps its button disabled, so this call is the
  // way forward.
  wizard_->next();
}

FinishPage::FinishPage() {
  setObjectName(QStringLiteral("page103"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(IconLabel());
  layout->addWidget(Text("Quorvel のｾｯﾄｱｯﾌﾟが終了しました。"));
  layout->addWidget(
      Text("ﾃﾞｽｸﾄｯﾌﾟに、「Quorvel」と書かれたｱｲｺﾝが追加されています。これをﾀﾞﾌﾞﾙ ｸﾘｯｸすると、Quorvelが起動します。"));
  layout->addWidget(
      Text("このまま [完了] ﾎﾞﾀﾝを押すと、Quorvelを今すぐに起動します。すぐに起動したくない場合は、"
           "下のﾁｪｯｸﾎﾞｯｸｽをのﾁｪｯｸをはずしてください。"));
  runNow_ = new QCheckBox(U("今すぐにQuorvelを起動する(&R)"));
  runNow_->setObjectName(QStringLiteral("check1037"));
  layout->addWidget(runNow_);
  layout->addStretch();
}

void FinishPage::initializePage() { runNow_->setChecked(true); }

bool FinishPage::validatePage() {
  // Runs when Finish is pressed. Cancelling does not come through here and leaves g_bRunNow as it
  // was.
  g_bRunNow = runNow_->isChecked();
  return true;
}

}  // namespace qv::setup
