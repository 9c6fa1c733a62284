// The item pages of the properties window, registered with its sheet: the
// pages of places of the tree, of stored entries and of the terminal and
// event log, and the reservation and template pages that follow them.
#pragma once

#include <functional>

class CNifLine;
struct ImageLists;

void RegisterPlacePages();
void RegisterEntryPages();
void RegisterReservePages();
// All three.
void RegisterItemPages();

// The line whose terminal the terminal page sizes (the main frame's by default).
void SetTerminalPageLine(std::function<CNifLine*()> line);
// The image lists of the reservation lists (the program's by default).
void SetReservePageImages(const ImageLists* images);
