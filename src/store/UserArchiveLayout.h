// The byte layout of the user archive (<ID>.NIF), stated once: its groups in
// file order, what each holds and the versions that changed it. Integers are
// 32-bit little-endian, strings the archive's counted strings, times FILETIME
// pairs of 32-bit halves. A counted group is read as far as its count goes:
// values past what this program knows are skipped, values the count does not
// reach keep their defaults. UserArchive reads and writes the bytes; CNifDoc
// writes the current version and reads versions kOldestVersion to kVersion (a
// newer one only after the user says yes); the bytes it writes never change.
#pragma once

#include <cstdint>

namespace user_archive {

// Versions 32 to 35. 33 added the event log (group 12); 34 and 35 changed
// no bytes, only the welcome and thanks messages an older store gets once
// after its load.
inline constexpr int32_t kOldestVersion = 32;
inline constexpr int32_t kEventLogVersion = 33;
inline constexpr int32_t kVersion = 35;

// The word the archive opens with, and that ends some of its groups.
inline constexpr uint32_t kMagic = 0xAAAAAAAA;

// The groups in file order.
enum Group : int {
  kMagicWord = 1,  // kMagic
  kVersionWord,    // the version the archive was written with
  kTimes,          // count, then saved, line hung up, last log-out, two reserved
  kSettingSlots,   // count, then the user's setting slots (CNifDoc::kSettingSlots)
  kPassword,       // the scrambled password block (fixed size, no count)
  kStrings,        // count, then prefix, two kinsoku lists, log file, log prefix, unused, last search word
  kTerminal,       // 0, magic, the terminal's line count and lines of CNifDoc::kTermColumns bytes,
                   //   0, the text, print and tree fonts
  kDefaults,       // magic, count of template pairs (number, open properties), count of browser
                   //   defaults, count of patrol times
  kWindows,        // per window: type, placement, count and layout values; ends with the magic word
  kProperties,     // properties window shown, x, y, 0, magic
  kKeys,           // count, then (flags, key, command) per accelerator
  kEventLog,       // from kEventLogVersion: count, then (text, time, image) per entry
  kLists,          // face marks, highlight words, the address book, its window (shown, x, y),
                   //   the search history, the query hits (place id, entry id) and their rectangle
  kPlaceTree,      // the place tree as an index list (see IndexLayout.h)
  kReserveTables,  // the reservation definitions, one table per place kind
  kAssistRules,    // the mail-sorting rules
  kPatterns,       // the reservation patterns
};

// Counts of the counted groups as this version writes them.
inline constexpr uint32_t kTimeCount = 5;
inline constexpr uint32_t kStringCount = 7;
inline constexpr uint32_t kPatrolTimeCount = 8;

}  // namespace user_archive
