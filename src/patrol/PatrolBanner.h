// The texts of the log-in banner and the log-out that the patrol driver looks
// for, as the CP932 bytes the host sends, and the pure tests on them: which
// rule a banner line meets (the first in rule order wins), the host's last
// log-out time in a banner line, and the date the host prints at log-out.
#pragma once

#include <string_view>

#include "platform/Win32Types.h"

// " Password ERROR"
inline constexpr char kBannerPasswordError[] = " Password ERROR";
// "◆二重ログインです◆"
inline constexpr char kBannerDoubleLogin[] =
    "\x81\x9f\x93\xf1\x8f\x64\x83\x8d\x83\x4f\x83\x43\x83\x93\x82\xc5\x82\xb7\x81\x9f";
// "現在、サービスは大変混雑しています。後ほどのご利用をお願いします。"
inline constexpr char kBannerCrowded[] =
    "\x8c\xbb\x8d\xdd\x81\x41\x83\x54\x81\x5b\x83\x72\x83\x58\x82\xcd\x91\xe5\x95\xcf\x8d\xac\x8e\x47\x82\xb5"
    "\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x42\x8c\xe3\x82\xd9\x82\xc7\x82\xcc\x82\xb2\x97\x98\x97\x70\x82\xf0"
    "\x82\xa8\x8a\xe8\x82\xa2\x82\xb5\x82\xdc\x82\xb7\x81\x42";
// "通届いています"
inline constexpr char kBannerMail[] = "\x92\xca\x93\xcd\x82\xa2\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
// "通届いています（未読分"
inline constexpr char kBannerUnreadMail[] =
    "\x92\xca\x93\xcd\x82\xa2\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x69\x96\xa2\x93\xc7\x95\xaa";
// "ようこそNIFTY-Serveへ"
inline constexpr char kBannerWelcome[] =
    "\x82\xe6\x82\xa4\x82\xb1\x82\xbb"
    "NIFTY-Serve"
    "\x82\xd6";
// "前回LOG OUT"
inline constexpr char kBannerLastLogout[] =
    "\x91\x4f\x89\xf1"
    "LOG OUT";
// "今週のお知らせ    NEW", the whole line
inline constexpr char kBannerWeeklyNotices[] =
    "\x8d\xa1\x8f\x54\x82\xcc\x82\xa8\x92\x6d\x82\xe7\x82\xb9"
    "    NEW";
// "＞", the top menu's prompt
inline constexpr char kPromptTop[] = "\x81\x84";
// "\n＞"
inline constexpr char kPromptTopLine[] = "\n\x81\x84";
// "1. サービスに入る"
inline constexpr char kMenuEnterService[] = "1. \x83\x54\x81\x5b\x83\x72\x83\x58\x82\xc9\x93\xfc\x82\xe9";
// "\n        LOG OUT －－－ "
inline constexpr char kLogoutHead[] = "\n        LOG OUT \x81\x7c\x81\x7c\x81\x7c ";
// "ご利用誠にありがとうございました。"
inline constexpr char kLogoutThanks[] =
    "\x82\xb2\x97\x98\x97\x70\x90\xbd\x82\xc9\x82\xa0\x82\xe8\x82\xaa\x82\xc6\x82\xa4\x82\xb2\x82\xb4\x82\xa2"
    "\x82\xdc\x82\xb5\x82\xbd\x81\x42";
// The access network's prompts after the log-out.
inline constexpr char kAfterLogoutNetwork[] = "\n*";
inline constexpr char kAfterLogoutNetwork01[] = "\n01+";

// The byte of a "前回LOG OUT" line where the host's date begins.
inline constexpr size_t kLastLogoutDateOffset = 12;

enum class BannerRule {
  none,
  passwordError,  // stop: -13
  doubleLogin,    // stop: -14
  crowded,        // stop: -15
  mail,           // mail announced (unread too when *unread is set)
  welcome,        // the host stands at its top menu
  lastLogout,     // the host's last log-out time
  weeklyNotices,  // this week's notices are new
};

// The first rule the line meets, in rule order. *unread (may be null) tells
// a mail line that also announces unread mail.
BannerRule ClassifyBannerLine(std::string_view line, bool* unread);
// The host's last log-out time from a "前回LOG OUT" line: false (and *time 0)
// when the line has no date after its twelfth byte or the date does not parse.
bool ParseLastLogoutLine(std::string_view line, FILETIME* time);
// The date text the host prints after its log-out head; 0 when it does not parse.
FILETIME ParseLogoutDate(std::string_view text);
