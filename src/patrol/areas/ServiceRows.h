// The row rules of the clipping service's category menu and article lists
// and of the weekly notices: pure text work on captured host rows that
// never reads past the text it is given.
#pragma once

#include <string>
#include <string_view>

#include "platform/Win32Types.h"

struct CServiceRows {
  // A row of the category menu, captured from its number on.
  struct Category {
    int number = 0;
    int count = 0;  // the article count; 0 when the row shows none
    std::string name;
  };
  // False when byte 0 is not a digit 1-9 (the row is skipped). The name
  // runs from byte 3; a trailing " (" with digits (and its ")") is the
  // count and is cut from the name.
  static bool ParseCategoryRow(std::string_view row, Category* out);

  // An article line of a category: number in bytes 0-2, "MM/DD HH:MM" in
  // bytes 6-16 (the year the latest that is not in the future by month),
  // the title from byte 18. False for lines of 2 bytes or less.
  struct Article {
    int number = 0;
    FILETIME time{};
    std::string title;
  };
  static bool ParseArticleLine(std::string_view line, Article* out);

  // A weekly notice row: number in bytes 1-2, title from byte 5 without its
  // trailing blanks and line end. False for a row under 3 bytes.
  struct Notice {
    int number = 0;
    std::string title;
  };
  static bool ParseNoticeRow(std::string_view row, Notice* out);

  // The date of a notice's text, "YY/MM/DD" in bytes 6-13; 0 when there is none.
  static FILETIME NoticeTextDate(std::string_view text);
};
