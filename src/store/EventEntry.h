// One line of the event log: the finished text, its local time and its image
// in the event-log window (15 error, 14 information). The document keeps the
// lines; the user archive stores them, an entry never stores itself.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Win32Types.h"

class CEventEntry {
 public:
  static constexpr int32_t kImageInformation = 14;
  static constexpr int32_t kImageError = 15;

  CEventEntry() = default;
  CEventEntry(std::string text, FILETIME time, int32_t image)
      : m_strText(std::move(text)), m_time(time), m_nImage(image) {}

  std::string m_strText;  // CP932
  FILETIME m_time{};      // local time
  int32_t m_nImage = kImageInformation;
};
