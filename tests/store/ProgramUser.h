// The data a test of the whole program starts from: the program's settings
// pointed at a fresh data folder with the telephony layer off, and users made
// there by the store's own open, as a first log-in makes them.
#pragma once

#include <string>

namespace qvtest {

// The store's first-run user id with its password, made and closed under
// dataFolder; false when the open fails. An idleTime of 0 or more is saved
// as the user's idle time (false when the save fails).
bool MakeUserStore(const std::string& dataFolder, const std::string& id, const std::string& password,
                   int idleTime = -1);

// Creates dataFolder, makes it the settings' BasePath, turns the telephony
// layer off and makes the user there.
bool PrepareProgramUser(const std::string& dataFolder, const std::string& id, const std::string& password);

}  // namespace qvtest
