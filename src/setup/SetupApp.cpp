/*
 * Runs the setup from start checks to exit. InitSetup takes the lock, reads the manifest and the
 * earlier install record, shows the backdrop and queues RunWizard for the event loop. The wizard's
 * finished signal leads to WizardEnded, which records a completed copy, releases the lock and
 * quits the loop. RunQuorvelIfAsked belongs after that, since it does nothing until the wizard has
 * ended. The pages report back through the shared g_ variables, not through return values.
 */
#include "setup/SetupApp.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include "setup/Backdrop.h"
#include "setup/QtPrompts.h"
#include "setup/SetupWizard.h"
#include "setup/core/InstallLog.h"
#include "setup/core/SetupState.h"
#include "setup/core/SetupStrings.h"

namespace qv::setup {
namespace {

// A resource that cannot be opened gives an empty string, with no error reported.
std::string ReadResource(const char* name) {
  QFile f(QString::fromUtf8(name));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

}  // namespace

IconFiles BuiltInIcons() { return {ReadResource(":/setup/quorvel-48.png"), ReadResource(":/setup/quorvel.svg")}; }

void SubstituteJapaneseFonts() {
  const QStringList faces = {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                             QStringLiteral("Noto Sans CJK JP")};
  QFont::insertSubstitutions(QString::fromUtf8("ＭＳ Ｐゴシック"), faces);
  QFont::insertSubstitutions(QString::fromUtf8("ＭＳ ゴシック"), faces);
}

Point CenterPosition(int screenWidth, int screenHeight, int width, int height) {
  // Rounds x to the nearest multiple of 8: a 500 wide window on a 1920 wide screen gives 710, then
  // 714, then 712. y is not rounded.
  int x = ((screenWidth - width) / 2 + 4) & ~7;
  return {x, (screenHeight - height) / 2};
}

SetupApp::SetupApp(std::string sourceFolder) {
  ResetSetupState();
  g_installLog.Clear();
  g_szSourceFolder = std::move(sourceFolder);
  prompts_ = std::make_unique<QtPrompts>();
  InstallPrompts(prompts_.get());
}

SetupApp::~SetupApp() {
  // The wizard is a child of the backdrop. Deleting it here, before the members are destroyed,
  // detaches it, so the backdrop does not delete it again.
  delete wizard_;
  // The installed pointer is withdrawn while prompts_ still exists, as members are destroyed after
  // this body.
  InstallPrompts(nullptr);
}

bool SetupApp::InitSetup() {
  // Taken before anything is read or shown, and held until WizardEnded releases it.
  if (!lock_.TryExclusive()) {
    Ask(IDS_QUORVEL_RUNNING, SetupString(IDS_QUORVEL_RUNNING), Buttons::ok, BoxIcon::stop, Answer::ok);
    return false;
  }
  std::string error;
  std::string manifestPath = g_szSourceFolder + kManifestName;
  auto manifest = ReadManifest(manifestPath, &error);
  if (!manifest) {
    AskFormatted(IDS_MANIFEST_UNREADABLE, manifestPath + "\n(" + error + ")", Buttons::ok, BoxIcon::stop, Answer::ok);
    return false;
  }
  manifest_ = std::move(*manifest);
  previous_ = LoadInstallRecord();
  SubstituteJapaneseFonts();
  backdrop_ = std::make_unique<Backdrop>();
  backdrop_->showFullScreen();
  prompts_->SetParent(backdrop_.get());
  // The wizard starts once the event loop has nothing else to do.
  QTimer::singleShot(0, this, [this] {
    if (g_nPendingCommand == kRunWizardCommand) RunWizard();
  });
  return true;
}

void SetupApp::RunWizard() {
  g_nPendingCommand = 0;
  wizard_ = new SetupWizard(manifest_, previous_, BuiltInIcons(), backdrop_.get());
  wizard_->setFont(QFont(QString::fromUtf8("ＭＳ Ｐゴシック"), 9));
  wizard_->setWindowModality(Qt::ApplicationModal);
  prompts_->SetParent(wizard_);
  // QWizard emits finished for both completion and cancelling, so WizardEnded has to tell them
  // apart by g_bCopyDone.
  connect(wizard_, &QWizard::finished, this, [this] { WizardEnded(); });
  wizard_->show();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QSize s = screen->geometry().size();
    QSize w = wizard_->frameGeometry().size();
    Point p = CenterPosition(s.width(), s.height(), w.width(), w.height());
    wizard_->move(p.x, p.y);
  }
}

void SetupApp::WizardEnded() {
  // Later prompts must not use the wizard that is ending as their parent.
  prompts_->SetParent(backdrop_.get());
  // Depends on the copy, not on the Finish button: cancelling on the last page still records the
  // installed files.
  if (g_bCopyDone) WriteModulePathAndRecord(g_szDestFolder, previous_);
  backdrop_->close();
  lock_.Release();
  finished_ = true;
  QCoreApplication::quit();
}

bool SetupApp::RunQuorvelIfAsked() {
  // finished_ is set after the lock is released, so the program is not started while the setup
  // still holds it.
  if (!finished_ || !g_bCopyDone || !g_bRunNow) return false;
  // Exactly that file, no shell and no command line to split.
  return QProcess::startDetached(QString::fromStdString(g_szDestFolder + "quorvel"), {});
}

}  // namespace qv::setup
