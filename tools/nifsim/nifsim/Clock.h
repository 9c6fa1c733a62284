// The host's settable clock: every date the host prints comes from here, so a
// test can fix the log-out stamps it compares. It stands still unless set or
// advanced; it never reads the machine's time zone.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace nifsim {

struct DateTime {
  int year = 1997, month = 5, day = 1, hour = 21, minute = 0, second = 0;
  bool operator==(const DateTime&) const = default;
};

// How the host prints a date: "yyyy/MM/dd HH:mm:ss" or "yy/MM/dd HH:mm".
enum class DateStyle { Long, Short };

class Clock {
 public:
  DateTime now() const;
  void set(const DateTime& t);
  void advance(long seconds);

  static std::string Format(const DateTime& t, DateStyle style);
  // Reads "yyyy/MM/dd HH:mm:ss" (seconds optional); nullopt when malformed.
  static std::optional<DateTime> Parse(std::string_view text);
  static DateTime AddSeconds(const DateTime& t, long seconds);
  static long SecondsBetween(const DateTime& from, const DateTime& to);

 private:
  mutable std::mutex mutex_;
  DateTime now_;
};

}  // namespace nifsim
