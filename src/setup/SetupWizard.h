// The four wizard pages: welcome, destination folder, copy, finish. The
// pages work on the run-wide state (SetupState.h); the copy page copies one
// manifest file per 100 ms tick and makes the menu entries after the last.
#pragma once

#include <QWizard>
#include <QWizardPage>
#include <optional>
#include <vector>

#include "setup/core/Install.h"
#include "setup/core/Manifest.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;

namespace qv::setup {

class CopyPage;

class SetupWizard : public QWizard {
 public:
  SetupWizard(std::vector<PayloadFile> manifest, std::optional<InstallRecord> previous, IconFiles icons,
              QWidget* owner);

  const std::vector<PayloadFile>& manifest() const { return manifest_; }
  const std::optional<InstallRecord>& previous() const { return previous_; }
  const IconFiles& icons() const { return icons_; }
  // Cancels without the question (a failed copy).
  void CancelAfterFailure();

  void reject() override;

 private:
  std::vector<PayloadFile> manifest_;
  std::optional<InstallRecord> previous_;
  IconFiles icons_;
  CopyPage* copyPage_ = nullptr;
};

class WelcomePage : public QWizardPage {
 public:
  WelcomePage();
};

class FolderPage : public QWizardPage {
 public:
  FolderPage();
  void initializePage() override;
  bool validatePage() override;
  QLineEdit* edit() const { return edit_; }

 private:
  QLineEdit* edit_;
  bool proposed_ = false;
};

class CopyPage : public QWizardPage {
 public:
  explicit CopyPage(SetupWizard* wizard);
  void initializePage() override;
  bool isComplete() const override { return false; }
  void PauseForQuestion();
  void ResumeAfterQuestion();
  QLabel* fileName() const { return fileName_; }
  QProgressBar* progress() const { return progress_; }

 private:
  void Tick();

  SetupWizard* wizard_;
  QLabel* fileName_;
  QProgressBar* progress_;
  QTimer* timer_;
};

class FinishPage : public QWizardPage {
 public:
  FinishPage();
  void initializePage() override;
  bool validatePage() override;
  QCheckBox* runNow() const { return runNow_; }

 private:
  QCheckBox* runNow_;
};

}  // namespace qv::setup
