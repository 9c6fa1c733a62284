// The user archive's bytes both ways (the layout is UserArchiveLayout.h): the
// values of its groups in a plain struct, and the collections of stored
// objects it reads and writes in place. It knows the format only: what the
// values mean for the document (limits, defaults, the password check, the
// questions to the user) is CNifDoc's.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "platform/Win32Types.h"
#include "store/Assist.h"
#include "store/EventEntry.h"
#include "store/IDInfo.h"
#include "store/ItemArray.h"
#include "store/PasswordBlock.h"
#include "store/QueryHit.h"
#include "store/ReserveArray.h"
#include "store/RsrvPat.h"
#include "store/UserArchiveLayout.h"
#include "store/WindowRecord.h"

// Every group's values as stored. Loading fills what the file holds: a
// counted group gets as many values as its count (the strings at most
// kStringCount, the unused sixth left empty), so a caller sees which values
// the count did not reach.
struct UserArchiveValues {
  static constexpr size_t kTerminalColumns = 80;

  int32_t version = user_archive::kVersion;
  std::vector<FILETIME> times;  // saved, line hung up, last log-out, two reserved
  std::vector<DWORD> settingSlots;
  PasswordBlock password{};
  // Prefix, two kinsoku lists, log file, log prefix, unused, last search word.
  std::vector<std::string> strings;
  std::string terminal;  // whole lines of kTerminalColumns bytes, the oldest first
  LOGFONT textFont{};
  LOGFONT printFont{};
  LOGFONT treeFont{};
  struct TemplateSlot {
    int32_t number = 0;
    int32_t openProperties = 0;
  };
  std::vector<TemplateSlot> templates;
  std::vector<DWORD> browserDefaults;
  std::vector<FILETIME> patrolTimes;
  // Loading keeps the known kinds with a placement of the right size, a
  // browser's layout when it has its 22 values; storing writes a browser's
  // layout as it stands and none for the other kinds.
  std::vector<CWindowRecord> windows;
  bool propertiesShown = false;
  POINT propertiesPosition{};
  std::vector<ACCEL> keys;
  std::vector<CEventEntry> events;  // the oldest first
  std::vector<std::string> faceMarks;
  std::vector<std::string> highlightWords;
  bool addressBookShown = false;
  POINT addressBookPosition{};
  std::vector<std::string> searchHistory;
  std::vector<CQueryHit> queryHits;
  RECT queryResultsRect{};
};

// The stored objects, read into and written from where they live.
struct UserArchiveObjects {
  std::vector<std::unique_ptr<CIDInfo>>& addressBook;
  CItemArray& placeTree;
  std::span<CReserveArray> reserveTables;
  std::vector<std::unique_ptr<CAssist>>& assistRules;
  std::vector<std::unique_ptr<CRsrvPat>>& patterns;
};

class UserArchive {
 public:
  explicit UserArchive(qv::CArchive& ar) : ar_(ar) {}

  // Loading runs in three steps, so that the caller can refuse a file after
  // its version or its password without reading further. Each throws
  // ArchiveError (or FileError) on bytes it cannot take.
  // The magic word and the version; false when the magic word is not ours.
  bool ReadHeader(UserArchiveValues* values);
  // The times, the setting slots and the password block.
  void ReadThroughPassword(UserArchiveValues* values);
  // The rest, the objects among it; the event log from its version on.
  void ReadRest(UserArchiveValues* values, const UserArchiveObjects& objects);

  // The whole archive, in the current version whatever values.version says.
  void Write(const UserArchiveValues& values, const UserArchiveObjects& objects);

 private:
  void ReadWindows(UserArchiveValues* values);
  void WriteWindows(const UserArchiveValues& values);

  qv::CArchive& ar_;
};
