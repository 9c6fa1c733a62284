// One patrol-action definition of a place kind: what the patrol does in a
// place that chose it (its action bits), at which priority, with which image
// and title, and its archive form. The table of its kind gives it its id;
// the host dialogue that reads the bits lives elsewhere.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Archive.h"
#include "platform/Win32Types.h"

// Action bits (m_dwActions), by place kind.
// Conference rooms and patio conferences (kinds 6 and 8).
inline constexpr DWORD RESERVE_ROOM_READ_NEW = 0x10;         // read the new messages
inline constexpr DWORD RESERVE_ROOM_TITLES = 0x20;           // fetch the titles
inline constexpr DWORD RESERVE_ROOM_TITLES_COMMENTS = 0x40;  // fetch the titles with comments
// Libraries (kind 7).
inline constexpr DWORD RESERVE_LIBRARY_SEARCH = 0x10;
inline constexpr DWORD RESERVE_LIBRARY_DIRECTORY = 0x20;
inline constexpr DWORD RESERVE_LIBRARY_NEW_ONLY = 0x40;
// Received mail (kind 9).
inline constexpr DWORD RESERVE_MAIL_READ_UNREAD = 0x10;
inline constexpr DWORD RESERVE_MAIL_LIST = 0x20;
inline constexpr DWORD RESERVE_MAIL_DELETE_NEXT = 0x40;  // delete at the next patrol
inline constexpr DWORD RESERVE_MAIL_ALWAYS_LIST = 0x80;
// Clipping folders (kind 17).
inline constexpr DWORD RESERVE_CLIP_LIST = 0x1;
inline constexpr DWORD RESERVE_CLIP_READ_ALL = 0x2;
// The other kinds.
inline constexpr DWORD RESERVE_FETCH_LIST = 0x1;
inline constexpr DWORD RESERVE_FETCH_LIBRARY_LIST = 0x2;  // a forum's library folder
inline constexpr DWORD RESERVE_READ_EVERY_TIME = 0x10;

// Priorities A to E.
inline constexpr int32_t RESERVE_PRIORITY_A = 0;
inline constexpr int32_t RESERVE_PRIORITY_E = 4;

class CReserve : public qv::CObject {
 public:
  CReserve() = default;
  CReserve(std::string title, int32_t image, int32_t priority, DWORD actions, int32_t id);
  CReserve(const CReserve&) = default;
  CReserve& operator=(const CReserve&) = default;

  static const qv::CRuntimeClass* RuntimeClass();  // "CReserve", schema 1
  const qv::CRuntimeClass* GetRuntimeClass() const override { return RuntimeClass(); }
  // 1, the title; 4, image, priority, actions, id; 0. Loading passes over the
  // strings and integers a newer writer appended.
  void Serialize(qv::CArchive& ar) override;

  void ClearTitle() { m_strTitle.clear(); }

  std::string m_strTitle;   // CP932
  int32_t m_nImage = 0;     // 0 to 12
  int32_t m_nPriority = 0;  // 0 to 4 = A to E
  DWORD m_dwActions = 0;
  int32_t m_nId = 0;  // never 0 or -1 once in a table
};
