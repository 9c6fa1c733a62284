// The file libraries of a forum: a library's file list, by a search at the
// library folder ("SEA LIB:") or a listing inside the library ("DIR", or
// "SCA DT:" for the files since a date), kept in the library's list. It
// talks to the host only through the session's waits and moves it only
// through the navigator; it keeps no state between calls.
#pragma once

#include "platform/Win32Types.h"

class CItemArray;

inline constexpr UINT IDS_LIBRARY_DOWNLOAD_FAILED = 64240;  // "'%1' をダウンロードできませんでした。..."
inline constexpr UINT IDS_LIBRARY_UPLOAD_FAILED = 64241;  // "'%1' をアップロードできませんでした。..."
inline constexpr UINT IDS_LIBRARY_UPLOAD_MISSING = 64242;  // "アップロードするファイル '%1' が見つかりません"

class CPatrolSession;
class PatrolDocument;
struct CItemRecord;

class CLibraryArea {
 public:
  // Library action bits.
  static constexpr DWORD kActionSearch = 0x10;
  static constexpr DWORD kActionDirectory = 0x20;
  static constexpr DWORD kActionNewOnly = 0x40;

  CLibraryArea(CPatrolSession& session, PatrolDocument& document);

  // Fetches the library's file list and adds the files the list lacks; the
  // last-listing stamp moves only after a listing the host gave.
  void SearchLibrary(CItemRecord* library, DWORD actions);
  // Carries out the library's reservations: description reads and B Plus
  // downloads. A download that did not end well keeps its reservation.
  void DoLibraryTransfers(CItemRecord* library);

 private:
  // One "DOW"; false when the walk must end.
  // One "UPL"; false when the walk must end. *entry steps back when the entry was deleted.
  bool Upload(CItemRecord* library, CItemArray* list, int* entry, int* firstPending);
  bool Fetch(CItemRecord* library, CItemArray* list, int entry, int state, bool* bodyOpen, int* firstPending);
  CPatrolSession& s_;
  PatrolDocument& doc_;
};
