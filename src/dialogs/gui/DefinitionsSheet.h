// The definitions sheet "定義": the reservation page, the template page and
// the keyboard page over the document's working copy. OK keeps the copy's
// changes for the document to take back; Cancel drops them.
#pragma once

class QWidget;
struct DefinitionsCopy;
struct ImageLists;

// Opens at page (0 reservations, 1 templates, 2 keys); page becomes the page
// active when the sheet ended. True on OK.
bool RunDefinitionsSheet(DefinitionsCopy& copy, int& page, const ImageLists* images, QWidget* parent);
// The open document's EditDefinitions runs this sheet over the program's
// main window and image lists, and the message pane's insert-field chooser
// is the insert-field dialog.
void RegisterDefinitionsSheet();
