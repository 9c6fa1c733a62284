// Whether the desktop would run a file as a program instead of showing it:
// executables and shared libraries, scripts (shell, Python, Perl and the
// like), desktop launchers and Windows programs. Judged by the file's first
// bytes and by its name through the shared MIME database.
#pragma once

#include <string>

namespace qv {

bool IsRunnableType(const std::string& path);

}  // namespace qv
