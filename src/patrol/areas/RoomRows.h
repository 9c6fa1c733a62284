// The column rules of the room and library lists, the title lists and the
// two header lines of a message the room read commands print. Pure text work
// on captured host text: nothing here talks to the host or the store, and
// no rule reads past the text it is given.
#pragma once

#include <string>
#include <string_view>

#include "platform/Win32Types.h"

struct CRoomRows {
  // One row of a room or library list.
  struct Row {
    int number = 0;
    int count = 0;    // the first count (messages, files)
    int fresh = 0;    // the second count (new ones)
    FILETIME time{};  // the list date, the year worked out; 0 when it does not parse
    std::string name;
  };

  // The tens of a room number from the byte before a room row's units digit:
  // ' ' 0, '1' 10, '2' 20 (any other digit its tens; anything else 0).
  static int RoomTens(char tens);
  // A room row given from its units digit on (the bytes after the tens
  // digit). False for a row without a units digit.
  static bool ParseRoomRow(std::string_view columns, char tens, Row* out);
  // A library row given after its mark byte. False when it is shorter than 3
  // bytes or holds no digit at column 2.
  static bool ParseLibraryRow(std::string_view columns, Row* out);

  // The columns of a title list, from the text between "\n番号" and "題名\r\n".
  // A column the header lacks is -1.
  struct TitleColumns {
    int id = -1;
    int to = -1;
    int co = -1;
    int title = -1;
  };
  static TitleColumns ParseTitleHeader(std::string_view between);
  // One line of a title list.
  struct TitleLine {
    int number = 0;
    std::string id;
    int link = 0;  // the message it comments on
    int comments = 0;
    std::string title;
    bool hasDate = false;
    FILETIME time{};
  };
  // False for a line without a message number.
  static bool ParseTitleLine(std::string_view line, const TitleColumns& columns, TitleLine* out);

  // The first header line of a message ("MRE ROOM:" and "#n"). False when it
  // is shorter than 16 bytes or has neither header form.
  struct MessageHead {
    int number = 0;
    std::string id;
    std::string handle;
    std::string title;
  };
  static bool ParseMessageHead(std::string_view line, MessageHead* out);
  // The second header line: the room number in "(RR)" (-1 without one, or
  // for a line under 5 bytes), the date with its year, the message commented
  // on and the comment count.
  struct MessageInfo {
    int room = -1;
    FILETIME time{};
    int link = 0;
    int comments = 0;
  };
  static void ParseMessageInfo(std::string_view line, MessageInfo* out);

  // The decimal number in [from, to) of text, blanks around it allowed; 0
  // when there is none. Columns past the text are not read.
  static int Decimal(std::string_view text, int from, int to);
};
