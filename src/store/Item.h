// One record of the local store: a node of the place tree or an entry of a
// place's message list, linked to its neighbours by array index. The record
// knows its fields, masked copies and compares, and its archive form; the
// links are kept consistent by the list that owns it, never by the record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Archive.h"
#include "platform/Win32Types.h"
#include "store/ItemPool.h"

// Kinds of host places (each has an index file and a body file).
enum ITEM_KIND : int32_t {
  KIND_HOME_PARTY = 0,
  KIND_PATIO = 1,
  KIND_CONFERENCE_FOLDER = 2,
  KIND_LIBRARY_FOLDER = 3,
  KIND_FORUM_NOTICES = 4,
  KIND_FORUM_BOARD = 5,
  KIND_CONFERENCE = 6,
  KIND_LIBRARY = 7,
  KIND_PATIO_CONFERENCE = 8,
  KIND_RECEIVED_MAIL_PLACE = 9,
  KIND_OUTGOING_MAIL_PLACE = 10,
  KIND_TEMPLATE_PLACE = 11,
  KIND_BILLING = 12,
  KIND_SERVICE_NOTICES = 13,
  KIND_MAIL_FOLDER = 14,
  KIND_MAIL_SEND_LOG = 15,
  KIND_CLIP_SERVICE = 16,
  KIND_CLIP_FOLDER = 17,
};

// Kinds of local items (-5, -11 and -12 are not used).
enum ITEM_KIND_LOCAL : int32_t {
  KIND_FOLDER = -1,
  KIND_SUBFOLDER = -2,
  KIND_MESSAGE = -3,
  KIND_FORUM = -4,
  KIND_MAIL_TO_SEND = -6,
  KIND_LIB_JPEG = -7,
  KIND_LIB_NAPLPS = -8,
  KIND_LIB_TEXT = -9,
  KIND_LIB_BINARY = -10,
  KIND_SENT_MAIL = -13,
  KIND_POST_TO_SEND = -14,
  KIND_ROOT = -15,
  KIND_TEMPLATE = -16,
  KIND_RECEIVED_MAIL = -17,
  KIND_ABSENCE_NOTICE = -18,
  KIND_MAIL_TO_FORWARD = -19,
  KIND_FORWARDED_MAIL = -20,
  KIND_BINARY_MAIL_TO_SEND = -21,
  KIND_SENT_BINARY_MAIL = -22,
  KIND_UPLOAD = -23,
  KIND_FAVORITES = -24,
  KIND_SHORTCUT = -25,
  KIND_MESSAGE_SHORTCUT = -26,
  KIND_SEND_STATUS = -27,
};

// Reservation state of an entry (its m_nReserve). The texts of states 1 to 7
// are strings IDS_ENTRY_RESERVATION_FIRST + state - 1.
enum ENTRY_RESERVATION : int32_t {
  ENTRY_RSV_NO_STATE = -1,
  ENTRY_RSV_NONE = 1,
  ENTRY_RSV_READ = 2,
  ENTRY_RSV_READ_COMMENTS = 3,
  ENTRY_RSV_DOWNLOAD = 4,
  ENTRY_RSV_MAIL = 5,
  ENTRY_RSV_POST = 6,
  ENTRY_RSV_DELETE = 7,
};
inline constexpr UINT IDS_ENTRY_RESERVATION_FIRST = 17623;

// Flag bits of m_dwFlags. One bit may mean different things on places,
// entries and templates.
inline constexpr DWORD ITEM_READ = 0x2;
inline constexpr DWORD ITEM_GONE = 0x4;
inline constexpr DWORD ITEM_LISTED = 0x8;
inline constexpr DWORD ITEM_OPTION = 0x10;
inline constexpr DWORD CONTENT_BINARY = 0x20;
inline constexpr DWORD PATROL_SKIP_ONCE = 0x40;
inline constexpr DWORD ITEM_STAR = 0x80;
inline constexpr DWORD PLACE_HAS_UNREAD = 0x100;
inline constexpr DWORD PLACE_HAS_PENDING = 0x200;
inline constexpr DWORD ITEM_MARKED = 0x400;
inline constexpr DWORD CONTENT_NAPLPS = 0x800;
inline constexpr DWORD PLACE_SPLIT_HANDLE = 0x800;
inline constexpr DWORD TEMPLATE_QUOTE = 0x800;
inline constexpr DWORD CONTENT_JPEG = 0x1000;
inline constexpr DWORD PLACE_SPLIT_HANDLE_POST = 0x1000;
inline constexpr DWORD PLACE_HAS_MARKED = 0x2000;
inline constexpr DWORD ITEM_RENAMED = 0x2000;
inline constexpr DWORD PLACE_HAS_OUTGOING = 0x4000;
inline constexpr DWORD ITEM_HAS_MIME = 0x8000;
inline constexpr DWORD ITEM_HAS_UUENCODE = 0x10000;
inline constexpr DWORD ITEM_CONVERSION = 0x300000;
inline constexpr DWORD ITEM_CONVERSION_NONE = 0x100000;
inline constexpr DWORD ITEM_CONVERSION_BASE64 = 0x300000;
inline constexpr DWORD ROOT_STAY_ONLINE = 0x10000000;
inline constexpr DWORD PLACE_NEW_NOTICES = 0x10000000;
inline constexpr DWORD ROOT_FETCH_FORUM_LIST = 0x20000000;
inline constexpr DWORD PLACE_SET_READ_POINTER = 0x40000000;
inline constexpr DWORD PLACE_DELETE_AFTER_READ = 0x80000000;
inline constexpr DWORD PLACE_COMPACT_AFTER_FETCH = 0x80000000;

// Field-mask bits of the masked copy, the masked compare and the request record.
enum ITEM_FIELD : DWORD {
  ITEM_FIELD_PARENT = 0x2,
  ITEM_FIELD_NEXT = 0x4,
  ITEM_FIELD_PREV = 0x8,
  ITEM_FIELD_FIRST_CHILD = 0x10,
  ITEM_FIELD_NUMBER = 0x20,
  ITEM_FIELD_OFFSET = 0x40,
  ITEM_FIELD_LINES = 0x80,
  ITEM_FIELD_KIND = 0x100,
  ITEM_FIELD_RESERVE = 0x200,
  ITEM_FIELD_EXTRA = 0x400,
  ITEM_FIELD_EXTRA2 = 0x800,
  ITEM_FIELD_TEMPLATE = 0x1000,
  ITEM_FIELD_FLAGS = 0x2000,
  ITEM_FIELD_TIME = 0x4000,
  ITEM_FIELD_TIME2 = 0x8000,
  ITEM_FIELD_ID = 0x10000,
  ITEM_FIELD_TITLE = 0x20000,
  ITEM_FIELD_KEY = 0x40000,
  ITEM_FIELD_NAME = 0x80000,
  ITEM_FIELD_USER_ID = 0x100000,
  ITEM_FIELD_LINK = 0x200000,
  ITEM_FIELD_PATROL = 0x400000,
  ITEM_FIELD_FILE_PATH = 0x800000,
  ITEM_FIELD_UNIQUE_ID = 0x1000000,
  ITEM_FIELD_PLACE_TEMPLATE = 0x2000000,
  ITEM_FIELD_SPARE = 0x4000000,
  ITEM_FIELD_SIZE = 0x8000000,
  // Not fields: the list value of an append, and the other-patrol compare.
  ITEM_FIELD_LIST_VALUE = 0x10000000,
  ITEM_FIELD_OTHER_PATROL = 0x20000000,
};
inline constexpr DWORD ITEM_FIELD_LINKS =
    ITEM_FIELD_PARENT | ITEM_FIELD_NEXT | ITEM_FIELD_PREV | ITEM_FIELD_FIRST_CHILD;

// Widths of the fixed texts, terminator included.
inline constexpr size_t ITEM_ID_SIZE = 13;
inline constexpr size_t ITEM_TITLE_SIZE = 64;
inline constexpr size_t ITEM_KEY_SIZE = 9;
inline constexpr size_t ITEM_NAME_SIZE = 40;

class CItem : public qv::CObject {
 public:
  CItem();
  CItem(int parent, int prev, int number, int offset, LPCSTR id, LPCSTR title, int kind, int lines, FILETIME time,
        LPCSTR key, LPCSTR name, int extra, int extra2, int uniqueId);
  // Masked copy: selected fields from source, the others their defaults.
  CItem(const CItem& source, DWORD mask);
  CItem(const CItem&) = default;
  CItem& operator=(const CItem&) = default;
  ~CItem() override;
  // Records come from blocks of many (ItemPool.h).
  static void* operator new(size_t size) { return item_pool::Allocate(size); }
  static void operator delete(void* p, size_t size) noexcept { item_pool::Free(p, size); }

  static const qv::CRuntimeClass* RuntimeClass();  // "CItem", schema 1 (registered on first use)
  const qv::CRuntimeClass* GetRuntimeClass() const override;
  void Serialize(qv::CArchive& ar) override;
  // Serialize's load of a record of the current form with exactly the
  // values this reader knows and strings under 255 bytes, when it lies whole
  // in the size bytes at p: the bytes it took. 0, nothing taken, for any
  // other record (which Serialize reads).
  size_t TakeBufferedRecord(const char* p, size_t size);
  // The most bytes such a record takes.
  static size_t LongestBufferedRecord();
  void AssertValid() const {}

  // Overwrites only the selected fields.
  void CopyFields(const CItem& source, DWORD mask);
  // TRUE when every selected comparable field is equal (see the .cpp).
  BOOL MatchFields(const CItem& other, DWORD mask) const;
  // Sets the bits under mask; returns the new flags when they changed, else
  // the masked part. The flag word is changed atomically.
  DWORD SetFlagBits(DWORD bits, DWORD mask);
  DWORD GetFlags() const;
  void ClearTexts();
  // Lowers each link above the removed index by one.
  void FixLinksAfterRemoval(int removedIndex);
  std::string GetUserID() const { return m_strUserID; }
  std::string GetFilePath() const { return m_strFilePath; }

  // Fixed texts, cut to their widths without leaving half a pair.
  void SetId(const char* text);
  void SetTitle(const char* text);
  void SetKey(const char* text);
  void SetName(const char* text);

  int32_t m_nParent = -1;
  int32_t m_nNext = -1;
  int32_t m_nPrev = -1;
  int32_t m_nFirstChild = -1;
  int32_t m_nNumber = 0;
  int32_t m_nOffset = 0;
  int32_t m_nSize = 0;
  int32_t m_nLines = 0;
  int32_t m_nKind = 0;
  int32_t m_nReserve = -1;
  int32_t m_nExtra = 0;
  int32_t m_nExtra2 = 0;
  int32_t m_nTemplate = 0;
  DWORD m_dwFlags = 0;
  int32_t m_nLink = 0;
  FILETIME m_time{};
  FILETIME m_time2{};
  char m_szId[ITEM_ID_SIZE] = {};
  char m_szTitle[ITEM_TITLE_SIZE] = {};
  char m_szKey[ITEM_KEY_SIZE] = {};
  char m_szName[ITEM_NAME_SIZE] = {};
  std::string m_strUserID;
  int32_t m_nPatrol = 0;
  std::string m_strFilePath;
  int32_t m_nUniqueId = 0;
  int32_t m_nPlaceTemplate = 0;
  int32_t m_nSpare = 0;

 private:
  void LoadCurrentLayout(qv::CArchive& ar);
  // A current record that lies whole in the archive's buffer, read from
  // there in one pass; FALSE (nothing taken) for any other.
  bool LoadBufferedRecord(qv::CArchive& ar);
  void TakeInts(const int32_t* v);
  void LoadOlderLayout(qv::CArchive& ar, int32_t count);
  void TakeKey(DWORD part1, DWORD part2, std::string_view keyText);
};
