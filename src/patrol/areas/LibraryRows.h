// The column rules of a library's file list (the answer of "SEA", "DIR" and
// "SCA"), the labels of a file's data header (the answer of "DOW"), the
// date a listing of new files asks for and the upload type word. Pure text
// work: nothing here talks to the host or the store, and no rule reads past
// the text it is given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Win32Types.h"

struct CLibraryRows {
  // One line of a file list.
  struct FileLine {
    int number = 0;
    bool star = false;  // '*' at column 4
    std::string id;     // the uploader
    FILETIME time{};    // 0 for "  /  /  " or a date that does not parse
    int size = 0;
    int references = 0;
    int kind = 0;  // KIND_LIB_TEXT, _JPEG, _NAPLPS or _BINARY from the type letter
    std::string name;
  };
  // False for a line that is not a file line: under 39 bytes, or without a
  // number of 1 or more in columns 0-3 (blank lines, footers).
  static bool ParseFileLine(std::string_view line, FileLine* out);
  // The entry kind of a file list's type letter.
  static int KindOfLetter(char letter);

  // The fields of a data header. Only the fields whose line is present and
  // readable change; the others keep what the caller put in.
  struct DataHeader {
    std::string title;  // at most 63 bytes
    std::string id;     // at most 12 bytes
    FILETIME time{};
    int kind = 0;
    int64_t size = 0;
    int references = 0;
  };
  static void ParseDataHeader(std::string_view text, DataHeader* header);

  // The "yymmdd" a listing of new files asks from: the last listing minus
  // three days; "" without a last listing.
  static std::string SinceDate(const FILETIME& lastListing);

  // The "UPL TYPE:" word of an upload entry's content flags.
  static const char* UploadType(DWORD flags);
};
