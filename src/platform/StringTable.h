// The program's string table: Japanese texts entered in resources/strings as
// UTF-8 and turned into CP932 bytes at build time.
#pragma once

#include <string>

#include "platform/Win32Types.h"

namespace qv {

struct StringEntry {
  UINT id;
  const char* bytes;
  UINT size;
};

// The CP932 bytes of a string; empty when the id is unknown.
std::string LoadString(UINT id);
bool HasString(UINT id);

}  // namespace qv
