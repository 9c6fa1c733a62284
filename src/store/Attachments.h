// Attachments found in a shown message: saving one to a file of the user's
// choice, and opening one with the desktop's program for its type through a
// file in the program's private folder.
#pragma once

#include <string>
#include <string_view>

#include "platform/Win32Types.h"

inline constexpr int ENCLOSURE_UUENCODE = 1;  // uuencode or xxencode
inline constexpr int ENCLOSURE_BASE64 = 2;

inline constexpr UINT IDS_ALL_FILES_FILTER = 1078;
inline constexpr UINT IDS_SAVE_ATTACHMENT_TITLE = 1103;
inline constexpr UINT IDS_CANNOT_OPEN_FILE = 1105;
inline constexpr UINT IDS_ATTACHMENT_BROKEN = 1148;
inline constexpr UINT IDS_ATTACHMENT_RUNNABLE = 50160;

// One attachment of the shown message.
struct CEnclosure {
  std::string m_strData;  // coding 1: the lines after "begin" up to "end", each with CR LF; 2: the Base 64 text
  std::string m_strName;  // CP932, as the message announces it
  int m_nEncoding = 0;    // ENCLOSURE_UUENCODE or ENCLOSURE_BASE64
};

// Decodes an attachment's text into bytes. Coding 1: lines up to "end", each
// of them decodable; coding 2: Base 64. False (bytes empty) when broken.
bool DecodeAttachment(std::string_view text, int coding, std::string* bytes);

// Decodes and, only when that succeeded, replaces target (a native path) by
// the bytes in one atomic step. A failure leaves target as it was.
BOOL SaveAttachment(const std::string& target, std::string_view text, int coding);

// Asks for the file to save an attachment to, starting in *saveFolder (the
// user's SaveEnclosurePath); on OK *saveFolder becomes the chosen folder.
// defaultName is CP932. Returns the native path, or "" when cancelled.
std::string SaveAttachmentAs(std::string_view defaultName, std::string* saveFolder);

// Decodes into a new file of the private folder and hands it to the desktop
// opener: 1148 when the attachment is broken, 50160 when the file would run
// as a program, 1105 when the opener fails. Opened files are listed in the
// launched-files list.
void OpenAttachment(const CEnclosure& record);

// An attachment's CP932 name as a native file name: cleaned for a file
// name, then converted; bytes without a UTF-8 form become '_'.
std::string AttachmentNativeName(std::string_view cp932Name);
