// The byte-limited edits of the dialogs: CByteLimitValidator lives in the
// GUI base, where the login dialog uses it too.
#pragma once

#include "shell/gui/base/ByteLimitValidator.h"
