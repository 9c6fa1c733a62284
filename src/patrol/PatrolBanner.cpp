/*
 * Sorts banner lines by ordered substring tests and cuts the date text out of a log-out line for
 * the date parser.
 */
#include "patrol/PatrolBanner.h"

#include "store/Dates.h"

namespace {

bool Contains(std::string_view line, std::string_view text) { return line.find(text) != std::string_view::npos; }

}  // namespace

BannerRule ClassifyBannerLine(std::string_view line, bool* unread) {
  if (unread) *unread = false;
  if (Contains(line, kBannerPasswordError)) return BannerRule::passwordError;
  if (Contains(line, kBannerDoubleLogin)) return BannerRule::doubleLogin;
  if (Contains(line, kBannerCrowded)) return BannerRule::crowded;
  if (Contains(line, kBannerMail)) {
    // The unread text begins with the mail text, so it need only be looked for here; for every
    // other rule the flag stays false.
    if (unread) *unread = Contains(line, kBannerUnreadMail);
    return BannerRule::mail;
  }
  if (Contains(line, kBannerWelcome)) return BannerRule::welcome;
  if (Contains(line, kBannerLastLogout)) return BannerRule::lastLogout;
  // Compared as a whole line: one extra byte before or after the text gives none.
  if (line == kBannerWeeklyNotices) return BannerRule::weeklyNotices;
  return BannerRule::none;
}

bool ParseLastLogoutLine(std::string_view line, FILETIME* time) {
  *time = GetZeroFileTime();
  // A line that ends at or before the date's first byte has no date.
  if (line.size() <= kLastLogoutDateOffset) return false;
  *time = ParseDateText(line.substr(kLastLogoutDateOffset), 0);
  return IsFileTimeSet(*time) != FALSE;
}

FILETIME ParseLogoutDate(std::string_view text) { return ParseDateText(text, 0); }
