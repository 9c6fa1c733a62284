// String ids of the outgoing reservations, the checks before a patrol and the
// sending of bodies.
#pragma once

#include "platform/Win32Types.h"

inline constexpr UINT IDS_BAD_DESTINATION = 1050;
inline constexpr UINT IDS_DESTINATION_TOO_LONG = 1088;
inline constexpr UINT IDS_FILE_NOT_FOUND = 1106;     // %1: the path
inline constexpr UINT IDS_FORUM_NAME_EMPTY = 1111;   // %1: the place's title
inline constexpr UINT IDS_TITLE_UNCHANGED = 18307;   // %1: the title; Yes/No
inline constexpr UINT IDS_TOO_MANY_LINES = 18308;    // %1: the title
inline constexpr UINT IDS_HOME_PARTY_LINES = 18309;  // %1: the title; Yes/No
inline constexpr UINT IDS_NO_FILE_NAME = 18310;      // %1: the title
inline constexpr UINT IDS_NO_SEARCH_KEYS = 18311;    // %1: the title
inline constexpr UINT IDS_NEW_MAIL_TITLE = 50460;
inline constexpr UINT IDS_NEW_POST_TITLE = 50461;
inline constexpr UINT IDS_NEW_UPLOAD_TITLE = 50462;
inline constexpr UINT IDS_NEW_TEMPLATE_TITLE = 50463;
inline constexpr UINT IDS_POSTER_MAIL_SHORTCUT = 50464;
inline constexpr UINT IDS_REPLY_SHORTCUT = 50465;
inline constexpr UINT IDS_FORWARD_SHORTCUT = 50466;
inline constexpr UINT IDS_RESERVE_FAILED = 50467;       // %1: the source's title
inline constexpr UINT IDS_ATTACHMENT_TOO_LONG = 50468;  // %1: the path

// The properties command the new items post to the main frame.
inline constexpr UINT ID_ITEM_PROPERTIES = 32829;
