// The demo command: a user document in a fresh user folder opens places
// through its list cache, appends bodies and reads them back, deletes a
// middle entry with compaction, renumbers a room and prints the event log.
#pragma once

#include <ostream>

int RunDemo(std::ostream& out);
