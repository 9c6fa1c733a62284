// The setup program's run-wide state, read and written by the wizard pages
// and the steps after the wizard.
#pragma once

#include <string>

namespace qv::setup {

inline constexpr int kRunWizardCommand = 403;
inline constexpr int kMakeShortcutsCommand = 401;

extern std::string g_szSourceFolder;  // the setup's resolved folder, ending in "/"
extern std::string g_szDestFolder;    // the destination, ending in "/" once accepted
extern bool g_bCopyDone;              // every file of the manifest was handled
extern bool g_bRunNow;                // start Quorvel when setup ends
extern bool g_bCopyFailed;            // the copy page failed: cancel without asking
extern int g_nNextFile;               // index of the next file to copy
extern int g_nPendingCommand;         // kRunWizardCommand until the wizard starts, else 0

// Back to the state of a fresh start (tests run the wizard more than once).
void ResetSetupState();

}  // namespace qv::setup
