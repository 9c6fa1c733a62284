// The compose-demo command: in a fresh first-run user store, a reply to the
// built-in mail is reserved by hand, its template applied, a line typed,
// undone and redone, and the composition saved; the rows, the file and the
// undo and redo counts are printed.
#pragma once

#include <ostream>

int RunComposeDemo(std::ostream& out);
