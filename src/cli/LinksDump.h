// quorvel-cli links: the runs and links the message pane finds in each line
// of a Shift-JIS text, printed in UTF-8.
#pragma once

#include <ostream>
#include <string>

// Default link options; wordsPath (may be empty) names a Shift-JIS file of
// highlight words, one a line. Returns the exit code: 2 when a file cannot be read.
int DumpLinks(std::ostream& out, const std::string& path, const std::string& wordsPath);
