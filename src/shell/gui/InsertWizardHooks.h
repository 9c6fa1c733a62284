// Where the insert commands (forum, home party, patio) reach their wizards:
// the dialogs library registers them at start, so the shell runs them
// without depending on it. Each answers the new place's tree index or -1.
#pragma once

#include <functional>

#include "platform/Win32Types.h"

class CNifDoc;
class QWidget;

struct InsertWizardHooks {
  std::function<int(CNifDoc& doc, int parent, QWidget* owner)> forum;
  std::function<int(CNifDoc& doc, int parent, BOOL homeParty, QWidget* owner)> patioOrHomeParty;
};

void SetInsertWizardHooks(InsertWizardHooks hooks);
const InsertWizardHooks& GetInsertWizardHooks();

// The insert commands and their place kinds' fixed folders.
inline constexpr UINT kCmdInsertForum = 32835;
inline constexpr UINT kCmdInsertHomeParty = 32838;
inline constexpr UINT kCmdInsertPatio = 32840;
// The folder an insert command puts its place in: 5 forums, 7 home parties, 6 patios.
int InsertCommandFolder(UINT command);
// Runs the command's wizard below parent; -1 without a wizard or when cancelled.
int RunInsertWizard(UINT command, CNifDoc& doc, int parent, QWidget* owner);
