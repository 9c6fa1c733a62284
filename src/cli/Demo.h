// The demo command: builds a small place list in a fresh user folder, saves
// its index file, loads it back and prints what came back.
#pragma once

#include <ostream>

int RunDemo(std::ostream& out);
