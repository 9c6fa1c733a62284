// One way into the service: a number dialled through a modem (on a serial
// port or through the telephony API) or a Telnet host, with its log-in route
// and modem commands. A value type with a deep copy; reading it from and
// writing it to the settings store is the access-point list's job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Win32Types.h"

// ACCESS_LINE: the kinds of line.
enum AccessLine : int32_t {
  ACCESS_LINE_TAPI = 0,
  ACCESS_LINE_SERIAL = 1,
  ACCESS_LINE_TELNET = 2,  // as is every other value
};

// ACCESS_ROUTE: the log-in routes.
enum AccessRoute : int32_t {
  ROUTE_FENICS_1 = 0,
  ROUTE_FENICS_2 = 1,
  ROUTE_FENICS_3_5 = 2,
  ROUTE_NIFTY_ROAD_7 = 3,
  ROUTE_CIS = 4,
  ROUTE_TELNET = 5,
  ROUTE_SCRIPT_MODEM = 6,
  ROUTE_SCRIPT_TELNET = 7,
  ROUTE_RELOGIN = 8,  // set in the working copy when the line is already up
};

class CAccessPoint {
 public:
  CAccessPoint();
  CAccessPoint(const CAccessPoint&) = default;
  CAccessPoint& operator=(const CAccessPoint&) = default;
  CAccessPoint(CAccessPoint&&) noexcept = default;
  CAccessPoint& operator=(CAccessPoint&&) noexcept = default;

  bool IsTelnet() const { return m_nLine != ACCESS_LINE_TAPI && m_nLine != ACCESS_LINE_SERIAL; }
  // The TAPI device configuration: size bytes, none when empty.
  void SetDeviceConfig(const void* data, uint32_t size);

  int32_t m_nLine = ACCESS_LINE_TAPI;
  int32_t m_nDialType = 0;    // 0 tone "T", 1 pulse "P", else neither
  int32_t m_nCdAlwaysOn = 0;  // connect and hang-up are declared without the carrier line
  int32_t m_nPort = 0;        // COM port 1..9
  int32_t m_nFlow = 1;        // 1 CTS/RTS, 2 XON/XOFF, else none
  int32_t m_nBaudRate = 38400;
  std::string m_strModemName;
  std::string m_strInit1;
  std::string m_strInit2;
  std::string m_strInit3;
  std::string m_strV42;
  std::string m_strMNP;
  std::string m_strCompress;
  std::string m_strNoCompress;
  uint32_t m_dwTAPIPermanentLineID = 0;
  uint32_t m_dwTAPISizeDeviceConfig = 0;
  // The device configuration with one byte more than its size (a NUL), as the
  // record has always held it; empty when there is none. Copied with the record.
  std::vector<uint8_t> m_deviceConfig;
  std::string m_strAreaCode;
  std::string m_strPhoneNumber;
  std::string m_strAPName;
  int32_t m_nRoute = ROUTE_FENICS_3_5;
  int32_t m_nEnable = 1;
  // The service's Telnet host is a setting; the access-point list fills it in
  // when it makes a record.
  std::string m_strTelnetName;
  std::string m_strTelnetPort;
  std::string m_strScript;
  std::string m_strCountryName;
  int32_t m_nDisconnectAfterLogout = 1;
};

// The defaults' texts (CP932).
inline constexpr char kAccessPointModemName[] = "Others";
inline constexpr char kAccessPointInit1[] = "ATZ";
inline constexpr char kAccessPointInit2[] = "ATE1Q0V1&C1&D2&S1S0=0";
inline constexpr char kAccessPointInit3[] = "AT";
inline constexpr char kAccessPointTelnetPort[] = "telnet";
// "日本 (81)"
inline constexpr char kAccessPointCountryName[] = "\x93\xfa\x96\x7b (81)";
