/*
 * Runs the insert commands, each of which puts a new place into the folder fixed by its id.
 * Updating and running both ask CanRun, so a greyed command also does nothing when sent.
 */
#include "shell/gui/InsertCommandTarget.h"

#include "shell/gui/InsertWizardHooks.h"
#include "store/NifDoc.h"

bool InsertCommandTarget::HasCommand(UINT id) const { return InsertCommandFolder(id) >= 0; }

// Writes doc in every case, null included; it is usable once this returns true.
bool InsertCommandTarget::CanRun(UINT id, CNifDoc** doc) const {
  *doc = document_ ? document_() : nullptr;
  const InsertWizardHooks& hooks = GetInsertWizardHooks();
  const bool hasWizard =
      id == kCmdInsertForum ? static_cast<bool>(hooks.forum) : static_cast<bool>(hooks.patioOrHomeParty);
  // The fixed folder must still take places (never during an auto patrol).
  return *doc && hasWizard && (*doc)->m_bInsertAtDefaultPosition && (*doc)->CanInsertPlaceAt(InsertCommandFolder(id));
}

bool InsertCommandTarget::OnUpdateCommand(gui::CmdUI& ui) {
  if (!HasCommand(ui.id)) return false;
  CNifDoc* doc = nullptr;
  ui.Enable(CanRun(ui.id, &doc));
  return true;
}

void InsertCommandTarget::OnCommand(UINT id) {
  CNifDoc* doc = nullptr;
  if (!HasCommand(id) || !CanRun(id, &doc)) return;
  const int place = RunInsertWizard(id, *doc, InsertCommandFolder(id), owner_);
  // A negative place means there is nothing to show.
  if (place >= 0) doc->ShowItem(place, -1, FALSE);
}
