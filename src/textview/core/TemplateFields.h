// The field values of one application of a message template and the
// expansion of a template line's field tags (0x01 name [blank format] 0x02)
// into them. It knows nothing of the store: the caller fills the record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Win32Types.h"

// The fields by index; their names are the strings 8192 + index.
enum TEMPLATE_FIELD : int {
  FIELD_CREATION_DATE = 0,
  FIELD_CREATION_TIME = 1,
  FIELD_THEIR_NAME = 2,
  FIELD_THEIR_ID = 3,
  FIELD_THEIR_TITLE = 4,
  FIELD_THEIR_DATE = 5,
  FIELD_THEIR_TIME = 6,
  FIELD_THEIR_NUMBER = 7,
  FIELD_MY_NAME = 8,
  FIELD_MY_ID = 9,
  FIELD_TITLE = 10,
  FIELD_FILE_PATH = 11,
  FIELD_FILE_NAME = 12,
  FIELD_FILE_NAME_UPPER = 13,
  FIELD_FILE_NAME_83 = 14,
  FIELD_SEARCH_KEY = 15,
  FIELD_FILE_SIZE = 16,
  FIELD_VERSION = 17,
  TEMPLATE_FIELD_COUNT = 18,
};

inline constexpr UINT IDS_FIELD_NAME_FIRST = 8192;
inline constexpr const char* kProgramVersion = "1.03";
// An expanded line is cut to this many bytes on a character boundary.
inline constexpr size_t kMaxExpandedLine = 3999;

struct CTemplateFields {
  std::string m_strTheirName;
  std::string m_strTheirID;
  std::string m_strTheirTitle;
  FILETIME m_timeCreated{};
  FILETIME m_timeTheirs{};
  int32_t m_nTheirNumber = 0;
  int32_t m_nSplitRow = 0;  // the template row at which the body goes
  std::string m_strMyName;
  std::string m_strMyID;
  std::string m_strTitle;
  std::string m_strFilePath;
  std::string m_strFileName;
  std::string m_strFileNameUpper;
  std::string m_strFileName83;
  std::string m_strSearchKey;
  int64_t m_nFileSize = 0;
};

// The value of one field with a tag's format (dates and times; null: the
// default), control bytes removed. "" for an index outside the table.
std::string GetTemplateFieldValue(const CTemplateFields& fields, int index, const char* format);

// Appends line to out with every closed tag replaced by its field's value
// (an unknown name by nothing, every tag by nothing without fields); a 0x02
// outside a tag stays, a tag still open at the end is dropped. The result is
// cut to 3,999 bytes without splitting a character.
void ExpandTemplateFields(std::string& out, std::string_view line, const CTemplateFields* fields);

// The text with its control bytes (0x00-0x1F, 0x7F) removed; a lead byte
// that loses its trail byte so goes too.
std::string DropControlBytes(std::string_view text);
// ASCII letters in capitals; the bytes of double-byte characters stay.
std::string ToUpperDbcs(std::string_view text);
