/*
 * Gives a new access point its default texts and keeps its own copy of the device configuration.
 */
#include "patrol/AccessPoint.h"

#include <cstring>

CAccessPoint::CAccessPoint()
    : m_strModemName(kAccessPointModemName),
      m_strInit1(kAccessPointInit1),
      m_strInit2(kAccessPointInit2),
      m_strInit3(kAccessPointInit3),
      m_strTelnetPort(kAccessPointTelnetPort),
      m_strCountryName(kAccessPointCountryName) {}

void CAccessPoint::SetDeviceConfig(const void* data, uint32_t size) {
  m_deviceConfig.clear();
  m_dwTAPISizeDeviceConfig = 0;
  if (!data || size == 0) return;
  // Three bytes of data make a four-byte vector ending in 0, while the recorded size stays 3.
  m_deviceConfig.assign(static_cast<size_t>(size) + 1, 0);
  std::memcpy(m_deviceConfig.data(), data, size);
  m_dwTAPISizeDeviceConfig = size;
}
