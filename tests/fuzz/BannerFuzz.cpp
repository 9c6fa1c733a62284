// The banner-line rules and the two log-out date parses on arbitrary bytes:
// no read past the line, a rule for every line, a host time only from a line
// longer than twelve bytes, and the first rule in rule order winning.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "patrol/PatrolBanner.h"
#include "store/Dates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The line in a buffer of its own size, so that a read past it is caught.
  const std::string line(reinterpret_cast<const char*>(data), size);
  bool unread = false;
  const BannerRule rule = ClassifyBannerLine(line, &unread);
  if (unread && rule != BannerRule::mail) std::abort();
  if (rule != BannerRule::passwordError && line.find(kBannerPasswordError) != std::string::npos) std::abort();
  if (rule == BannerRule::weeklyNotices && line != kBannerWeeklyNotices) std::abort();
  FILETIME host{};
  if (ParseLastLogoutLine(line, &host)) {
    if (line.size() <= kLastLogoutDateOffset || !IsFileTimeSet(host)) std::abort();
    if (FormatFileTime(host, 0).empty()) std::abort();
  } else if (IsFileTimeSet(host)) {
    std::abort();
  }
  const FILETIME logout = ParseLogoutDate(line);
  if (IsFileTimeSet(logout) && FormatFileTime(logout, 0).empty()) std::abort();
  return 0;
}
