// The line rules by which a captured communication log is read again: which
// lines are the message headers, date lines and prompts of the conference
// rooms, the home parties and the mail area, and the fields of those
// headers. The fields come from the same row readers the patrol reads these
// screens with; this adds the log's own forms and fields. Pure text work on
// CP932 bytes: nothing is read past a line, and no field ends in half a pair.
#pragma once

#include <string>
#include <string_view>

#include "platform/Win32Types.h"

namespace logtext {

// The fixed texts compared with log lines (CP932, from the string table).
enum class Fixed {
  ccsN,
  ccsP,
  patioN,
  patioP,
  conferenceMode,  // "電子会議 (1:発言　改行のみ: 読む) "
  normalMode,
  parentMode,
  reverseMode,
  hpPrompt,
  mailAction,
  mailAfterRead,
  subjectLead,  // "    題名："
  bannerOpen,   // "＜"
  bannerClose,  // "＞    "
  patioIdAsk,
  homePartyIdAsk,
  idColon,            // "："
  hpMove,             // "HP>MOV "
  forumRoomTitle,     // "- %s  MES(%2d):"
  patioRoomTitle,     // "- MES(%2d):"
  roomFallbackTitle,  // "%d番会議室"
  mailId,             // "MAIL"
};
const std::string& Text(Fixed which);

// Where the ID of a room message header stands: 10 in the narrow form, 12 in
// the wide form, 0 when the line is no header.
int GetRoomHeaderIdColumn(std::string_view line);
// "(RR)" with a digit or blank and a digit, three blanks, then a date and
// time at columns 7-20.
bool IsRoomDateLine(std::string_view line);
// The room number of a date line (columns 1-2), 0 without one.
int RoomNumberOf(std::string_view dateLine);
// One of the four room prompts, or a conference mode line exactly.
bool IsRoomPromptLine(std::string_view line);
bool IsHomePartyHeaderLine(std::string_view line);
bool IsHomePartyPromptLine(std::string_view line);
// The mail header's columns; the caller also requires a length of exactly 54.
bool IsMailHeaderLine(std::string_view line);
bool IsMailPromptLine(std::string_view line);

// The fields a header gives a message.
struct Header {
  int number = 0;
  std::string id;    // the poster's ID
  std::string name;  // handle name or sender name
  std::string title;
  std::string userId;  // the listed subject (home parties) or the sender's ID (mail)
  FILETIME time{};
  int extra = 0;
  int link = 0;  // the message answered
  int kind = 0;
  bool internet = false;
};

// A room header and its date line (GetRoomHeaderIdColumn gave a column).
// False for a line that is no header.
bool ParseRoomHeader(std::string_view header, std::string_view date, Header* out);
// A home-party list line; false when its number is below 1 or its time does
// not parse. separators split the subject into title and handle name.
bool ParseHomePartyHeader(std::string_view line, std::string_view separators, Header* out);
// A mail header and the line after it; false when that line does not begin
// with "    題名：".
bool ParseMailHeader(std::string_view header, std::string_view next, Header* out);
// The "From:" line of an Internet mail: the name (at most 39 bytes) and the
// address into the header's name and userId.
void ParseInternetFromLine(std::string_view line, Header* out);

// Field widths as the store keeps them (terminator included).
inline constexpr size_t kTitleBytes = 64;
inline constexpr size_t kNameBytes = 40;
inline constexpr size_t kIdBytes = 9;
inline constexpr size_t kSenderBytes = 13;

}  // namespace logtext
