/*
 * Makes one load, add and save pass over the application's settings store, so that the program
 * under test finds the access point there when it reads its settings.
 */
#include "ProgramConnection.h"

#include "line/ConnectionSettings.h"
#include "patrol/AccessPoint.h"
#include "platform/Settings.h"

namespace linetest {

bool SaveLocalTelnetConnection(const std::string& modemFile, int port) {
  CConnectionSettings connections;
  connections.LoadConnectionSettings(qv::Settings::App(), modemFile);
  // Starts from the settings' own new access point, so a field not set below keeps the value it
  // got there.
  CAccessPoint ap = connections.NewAccessPoint();
  ap.m_nLine = ACCESS_LINE_TELNET;
  ap.m_nRoute = ROUTE_TELNET;
  ap.m_strTelnetName = "127.0.0.1";
  ap.m_strTelnetPort = std::to_string(port);
  connections.Add(ap);
  return connections.SaveConnectionSettings(qv::Settings::App()) != FALSE;
}

}  // namespace linetest
