/*
 * Keeps one process-wide set of wizard callbacks and sends the insert commands to them. An unknown
 * command and an unregistered wizard both give -1, so a caller can't tell these from a cancelled
 * wizard.
 */
#include "shell/gui/InsertWizardHooks.h"

namespace {

// Built on first use, so registration doesn't depend on static initialisation order.
InsertWizardHooks& Hooks() {
  static InsertWizardHooks hooks;
  return hooks;
}

}  // namespace

void SetInsertWizardHooks(InsertWizardHooks hooks) { Hooks() = std::move(hooks); }
const InsertWizardHooks& GetInsertWizardHooks() { return Hooks(); }

int InsertCommandFolder(UINT command) {
  switch (command) {
    case kCmdInsertForum: return 5;
    case kCmdInsertHomeParty: return 7;
    case kCmdInsertPatio: return 6;
    default: return -1;
  }
}

int RunInsertWizard(UINT command, CNifDoc& doc, int parent, QWidget* owner) {
  const InsertWizardHooks& hooks = Hooks();
  if (command == kCmdInsertForum) return hooks.forum ? hooks.forum(doc, parent, owner) : -1;
  if (command != kCmdInsertHomeParty && command != kCmdInsertPatio) return -1;
  if (!hooks.patioOrHomeParty) return -1;
  return hooks.patioOrHomeParty(doc, parent, command == kCmdInsertHomeParty ? TRUE : FALSE, owner);
}
