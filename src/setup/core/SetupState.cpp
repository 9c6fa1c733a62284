/*
 * Defines the run-wide state and its reset; a variable added here needs the same starting value in
 * ResetSetupState, or a second run inherits the old one.
 */
#include "setup/core/SetupState.h"

namespace qv::setup {

std::string g_szSourceFolder;
std::string g_szDestFolder;
bool g_bCopyDone = false;
bool g_bRunNow = false;
bool g_bCopyFailed = false;
int g_nNextFile = 0;
int g_nPendingCommand = kRunWizardCommand;

void ResetSetupState() {
  g_szSourceFolder.clear();
  g_szDestFolder.clear();
  g_bCopyDone = false;
  g_bRunNow = false;
  g_bCopyFailed = false;
  g_nNextFile = 0;
  g_nPendingCommand = kRunWizardCommand;
}

}  // namespace qv::setup
