// String ids of the user document's own texts: messages of the folder check,
// the reservation patterns, the user archive and opening a user, the
// editor's default kinsoku sets, the default templates, and the texts of the first-run store (place and
// definition titles, built-in mails, font faces, rule descriptions).
// The texts are in resources/strings/store.txt.
#pragma once

#include "platform/Win32Types.h"

inline constexpr UINT IDS_FOLDER_NOT_CREATED = 1028;  // %1: the folder
inline constexpr UINT IDS_NO_DATA_FOLDER = 1029;      // %1: the data folder
inline constexpr UINT IDS_NO_USER_FILES = 1030;       // %1: the user ID
inline constexpr UINT IDS_WRONG_PASSWORD = 1036;
inline constexpr UINT IDS_ARCHIVE_NEWER = 1068;      // Yes/No, No preselected
inline constexpr UINT IDS_PATTERN_NOT_FOUND = 1115;  // %1: the pattern's name
inline constexpr UINT IDS_ARCHIVE_NOT_OURS = 1135;
inline constexpr UINT IDS_ARCHIVE_TOO_OLD = 1145;
inline constexpr UINT IDS_USER_OPENED = 16857;  // %1: the user ID
inline constexpr UINT IDS_KINSOKU_BEGIN = 16865;
inline constexpr UINT IDS_KINSOKU_END = 16866;
inline constexpr UINT IDS_PATH_INVALID = 18212;  // %1: the path
inline constexpr UINT IDS_PATH_CREATE = 18213;   // %1: the path; Yes/No
inline constexpr UINT IDS_PATH_EMPTY = 18214;
// The default template texts 1 to 7: 24576 + n - 1. '(' and ')' enclose field names.
inline constexpr UINT IDS_DEFAULT_TEMPLATE_FIRST = 24576;

// Project ids 50300-50399.
inline constexpr UINT IDS_HOME_PARTY_SEPARATORS = 50300;
inline constexpr UINT IDS_NEW_MAIL_FOLDER = 50301;
inline constexpr UINT IDS_MAKER_NAME = 50302;     // the sender name of built-in mails
inline constexpr UINT IDS_MAKER_USER_ID = 50303;  // their sender ID
inline constexpr UINT IDS_WELCOME_TITLE = 50304;
inline constexpr UINT IDS_THANKS_TITLE = 50305;
inline constexpr UINT IDS_NEW_YEAR_TITLE = 50306;
inline constexpr UINT IDS_WELCOME_TEXT = 50307;
inline constexpr UINT IDS_THANKS_TEXT = 50308;
inline constexpr UINT IDS_NEW_YEAR_TEXT = 50309;  // %1: the year
// Pieces of a mail-sorting rule's description.
inline constexpr UINT IDS_ASSIST_MOVE_TO = 50310;
inline constexpr UINT IDS_ASSIST_NO_CHANGE = 50311;
inline constexpr UINT IDS_ASSIST_IF = 50312;
inline constexpr UINT IDS_ASSIST_TITLE_HAS = 50313;
inline constexpr UINT IDS_ASSIST_NAME_HAS = 50314;
inline constexpr UINT IDS_ASSIST_ID_HAS = 50315;
inline constexpr UINT IDS_ASSIST_CONTAINED = 50316;
inline constexpr UINT IDS_ASSIST_END = 50317;
// Titles of the first-run patrol-action definitions.
inline constexpr UINT IDS_RSV_ROOM_LIST = 50320;  // conference folders and patios
inline constexpr UINT IDS_RSV_LIBRARY_LIST = 50321;
inline constexpr UINT IDS_RSV_READ_EVERY_TIME = 50322;
inline constexpr UINT IDS_RSV_TITLES_ONLY = 50323;
inline constexpr UINT IDS_RSV_THIS_LIBRARY_LIST = 50324;
inline constexpr UINT IDS_RSV_READ_UNREAD_MAIL = 50325;
inline constexpr UINT IDS_RSV_MAIL_LIST = 50326;
inline constexpr UINT IDS_RSV_NOTICE_LIST = 50327;
inline constexpr UINT IDS_RSV_BOARD_LIST = 50328;
inline constexpr UINT IDS_RSV_STATEMENT = 50329;
inline constexpr UINT IDS_RSV_SEND_LOG = 50330;
inline constexpr UINT IDS_RSV_LIST = 50331;
// Titles of the fourteen first-run places, by tree index.
inline constexpr UINT IDS_FIRST_PLACE_TITLE = 50340;
// Titles of the seven first-run templates.
inline constexpr UINT IDS_FIRST_TEMPLATE_TITLE = 50360;
inline constexpr UINT IDS_STANDARD_PATTERN = 50367;
// Default font faces.
inline constexpr UINT IDS_FONT_MINCHO = 50370;
inline constexpr UINT IDS_FONT_PGOTHIC = 50371;
