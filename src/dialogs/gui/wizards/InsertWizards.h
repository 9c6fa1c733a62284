// The insert-forum wizard and the patio and home-party wizard: each builds
// its sheet, runs it and, on Finish, inserts the place as chosen.
#pragma once

#include <string>

#include "platform/Win32Types.h"

class CNifDoc;
class QWidget;
struct ImageLists;

struct InsertWizardResources {
  std::string programFolder;           // where FORUM.LST is shipped
  const ImageLists* images = nullptr;  // the place-tree and reservation-state images
};

// The running program's folder and images.
InsertWizardResources ProgramWizardResources();

// The new place's tree index, or -1 when the wizard did not end with Finish.
int RunInsertForumWizard(CNifDoc& doc, int parent, QWidget* owner, const InsertWizardResources& resources);
int RunInsertPatioWizard(CNifDoc& doc, int parent, BOOL homeParty, QWidget* owner,
                         const InsertWizardResources& resources);

// Gives the shell's insert commands these wizards (with the program's resources).
void RegisterInsertWizards();
