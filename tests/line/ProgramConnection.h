// The connection a test of the whole program dials: the program's settings
// given one Telnet access point to a host on this machine.
#pragma once

#include <string>

namespace linetest {

// Loads the connection settings (with the modem file's defaults), adds a
// Telnet access point to 127.0.0.1:port and saves them to the program's
// settings; false when they cannot be saved.
bool SaveLocalTelnetConnection(const std::string& modemFile, int port);

}  // namespace linetest
