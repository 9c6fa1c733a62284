// The one folder checker of the settings pages, the document and the new-user
// wizard: a folder name is checked, environment variables in it expanded,
// and by the mode the folder is created. The user is asked and told through
// the UI services.
#pragma once

#include <string>

#include "platform/Win32Types.h"

enum CHECK_PATH_MODE : int {
  CHECK_PATH_CREATE = 0,  // create a missing folder without asking
  CHECK_PATH_ASK = 1,     // ask before creating
  CHECK_PATH_QUIET = 2,   // no message and no creation
};

// TRUE when the folder exists (or was made); path then ends with '/' (one is
// appended when it had none; its environment variables stay as typed).
// Paths are OS paths and must be absolute once expanded; the root passes as
// it is.
BOOL CheckAndCreatePath(std::string& path, int mode);
