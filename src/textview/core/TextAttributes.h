// The colour states of the runs a text view draws. The message pane's link
// recognizer produces them and the Qt view maps each to its colours and font;
// both use these values.
#pragma once

enum TEXT_ATTRIBUTE : int {
  ATTR_END = 0,     // ends a run list
  ATTR_NORMAL = 1,  // the line's base attribute (normal, or dimmed)
  ATTR_SELECTION = 2,
  ATTR_URL = 3,        // link
  ATTR_HIGHLIGHT = 4,  // highlighted word
  ATTR_DIMMED = 5,
  ATTR_FIELD_TAG = 6,       // template field tag 0x01 ... 0x02
  ATTR_MAIL_ADDRESS = 7,    // link: a user ID or a mail address
  ATTR_MESSAGE_NUMBER = 8,  // link: "#" and digits
  ATTR_LIBRARY_FILE = 9,    // link: "DL#" or "LIB#" library and file number
  ATTR_QUERY_HIT = 10,
};

// The attributes drawn underlined in blue, which a click follows.
constexpr bool IsLinkAttribute(int attribute) {
  return attribute == ATTR_URL || attribute == ATTR_MAIL_ADDRESS || attribute == ATTR_MESSAGE_NUMBER ||
         attribute == ATTR_LIBRARY_FILE;
}
