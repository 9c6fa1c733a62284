// The setup program's run: its start checks, the backdrop, the wizard
// started once the event loop is idle, and what follows the wizard (the
// settings value, the install record, starting Quorvel).
#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "setup/core/Install.h"
#include "setup/core/Manifest.h"
#include "setup/core/RunningLock.h"

namespace qv::setup {

class Backdrop;
class QtPrompts;
class SetupWizard;

// The icons built into the program.
IconFiles BuiltInIcons();
// Maps the wizard's font to an installed Japanese Gothic face.
void SubstituteJapaneseFonts();
// Where CenterWindow puts a window of this size on a screen of that size.
struct Point {
  int x, y;
};
Point CenterPosition(int screenWidth, int screenHeight, int width, int height);

class SetupApp : public QObject {
 public:
  // sourceFolder: the folder that holds the payload and its manifest, with
  // a trailing "/" (the program's own folder when it runs for real).
  explicit SetupApp(std::string sourceFolder);
  ~SetupApp() override;

  // The start checks; FALSE (after telling the user) ends the program.
  bool InitSetup();
  // TRUE once the wizard has ended and the backdrop is closed.
  bool finished() const { return finished_; }
  SetupWizard* wizard() const { return wizard_; }
  Backdrop* backdrop() const { return backdrop_.get(); }
  // Starts Quorvel when the finish page asked for it; the answer says
  // whether it was started.
  bool RunQuorvelIfAsked();

 private:
  void RunWizard();
  void WizardEnded();

  RunningLock lock_;
  std::vector<PayloadFile> manifest_;
  std::optional<InstallRecord> previous_;
  std::unique_ptr<QtPrompts> prompts_;
  std::unique_ptr<Backdrop> backdrop_;
  SetupWizard* wizard_ = nullptr;
  bool finished_ = false;
};

}  // namespace qv::setup
