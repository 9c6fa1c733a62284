// The column rules of a forum's announcement and board title lists, the
// header line of a home-party message and the subject line a home-party
// post sends. Pure text work on the host's CP932 bytes, by fixed columns.
#pragma once

#include <string>
#include <string_view>

#include "platform/Win32Types.h"

class CBoardLines {
 public:
  struct Title {
    int number = 0;
    FILETIME time{};  // 0 when the date does not parse
    std::string id;   // the poster (board only)
    std::string title;
  };
  // Where an announcement's title starts: after the list's header, and after
  // the menu choice (a category of four bytes comes first).
  static constexpr int kNoticeTitleColumn = 18;
  static constexpr int kNoticeMenuTitleColumn = 22;
  static constexpr int kBoardTitleColumn = 30;

  // An announcement title line: number in 0-2, "YY/MM/DD" in 6-13, the
  // title from titleColumn. False for a line that is not one (too short, the
  // number column not decimal).
  static bool ParseNoticeTitle(std::string_view line, int titleColumn, Title* out);
  // A board title line: number in 0-2, poster ID in 6-13, "MM/DD" in 16-20
  // (this year, or the last when the month lies ahead), title from 30.
  static bool ParseBoardTitle(std::string_view line, Title* out);

  struct HomePartyHeader {
    int number = 0;
    FILETIME time{};
    std::string id;
    std::string subject;  // trimmed at both ends
    std::string title;
    std::string handle;
    int answered = 0;  // the number the message answers, 0 for none
  };
  // The fields of a header line (CPatrolSession::IsMessageHeaderLine holds):
  // number in 0-4, "YY/MM/DD HH:MM" from 6, ID in 23-30, subject from 37;
  // the subject is split with separators when splitHandle is set.
  static void SplitHomePartyHeader(std::string_view line, bool splitHandle, std::string_view separators,
                                   HomePartyHeader* out);

  // The subject line of a home-party post, "\r" included: with a handle
  // name and putHandle the handle and the separator come first; a comment
  // (parentNumber > 0) carries "RE:n ". Line ends inside become blanks.
  static std::string HomePartySubjectLine(std::string_view handle, std::string_view separator, bool putHandle,
                                          int parentNumber, std::string_view title);
};
