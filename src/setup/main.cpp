// quorvel-setup: installs Quorvel from the folder it runs in.
//   quorvel-setup                      the wizard
//   quorvel-setup --dry-run [--dest DIR]  lists what a run would write, writes nothing
//   quorvel-setup --uninstall          removes what the install record lists
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "setup/SetupApp.h"
#include "setup/core/FolderPath.h"
#include "setup/core/Install.h"
#include "setup/core/SetupStrings.h"

namespace {

// Returns 2, so a caller can tell a wrong command line from a run that failed with 1.
int Usage() {
  std::fprintf(stderr, "usage: quorvel-setup [--dry-run [--dest DIR] | --uninstall]\n");
  return 2;
}

// Checks the manifest, then the folder, then that the folder is not the source itself, and stops
// with 1 at the first failure. Messages go to stderr, so stdout carries nothing but the listing. A
// null destText means the proposed folder is used.
int DryRun(const std::string& source, const std::string* destText) {
  using namespace qv::setup;
  std::string error;
  auto manifest = ReadManifest(source + kManifestName, &error);
  if (!manifest) {
    std::fprintf(stderr, "%s\n(%s)\n", FormatSetupString(IDS_MANIFEST_UNREADABLE, source + kManifestName).c_str(),
                 error.c_str());
    return 1;
  }
  std::string typed = destText ? *destText : ProposedFolder();
  auto dest = FolderFromText(typed);
  if (!dest) {
    std::fprintf(stderr, "%s\n", FormatSetupString(IDS_FOLDER_UNUSABLE, typed).c_str());
    return 1;
  }
  if (SameFolder(*dest, source)) {
    std::fprintf(stderr, "%s\n", SetupString(IDS_SAME_AS_SOURCE).c_str());
    return 1;
  }
  std::cout << DryRunListing(*manifest, source, *dest, BuiltInIcons());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool dryRun = false, uninstall = false;
  std::string dest;
  bool haveDest = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--dry-run")) dryRun = true;
    else if (!std::strcmp(argv[i], "--uninstall")) uninstall = true;
    else if (!std::strcmp(argv[i], "--dest") && i + 1 < argc) {
      // Consumes the next argument as the value, whatever it looks like; a "--dest" at the end of
      // the line has none and ends in Usage.
      dest = argv[++i];
      haveDest = true;
    } else return Usage();
  }
  if ((dryRun && uninstall) || (haveDest && !dryRun)) return Usage();
  // Uninstall and dry run return before QApplication is created, so neither needs a display.
  if (uninstall) return qv::setup::Uninstall(std::cout);
  if (dryRun) return DryRun(qv::setup::OwnFolder(), haveDest ? &dest : nullptr);

  QApplication app(argc, argv);
  qv::setup::SetupApp setup(qv::setup::OwnFolder());
  if (!setup.InitSetup()) return 1;
  int status = app.exec();
  // Runs after the event loop has ended and does not affect the exit status.
  setup.RunQuorvelIfAsked();
  return status;
}
