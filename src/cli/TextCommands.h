// The text model from the command line: line breaking of a file, and a small
// script of edits run on an empty composition.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// wrap [--margin N] [--quote N] [--tab N] FILE: every line of a CP932 file
// broken into rows, printed numbered as UTF-8. Returns the exit code.
int RunWrap(const std::vector<std::string>& args, std::ostream& out);
// compose SCRIPT: the paragraphs, the hints and the undo record after each step.
int RunCompose(const std::string& scriptPath, std::ostream& out);
