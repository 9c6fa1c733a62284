// The byte layout of an index file, stated once: the list's count, each
// entry as a CItem object (the current counted record or the older one), and
// the list's tail by version. Integers are 32-bit little-endian, strings the
// archive's counted strings, times FILETIME pairs of 32-bit halves (the older
// forms keep OLE dates: a 32-bit status and a double). CItem and CItemArray
// read and write by these names; the bytes never change.
#pragma once

#include <cstdint>

namespace index_layout {

// ---- The current record: kCurrentMarker, kLayoutVersion, the count of
// integers (kIntCount or more), the integers, the count of strings, the
// strings, the count of times, the times. A reader skips what lies past the
// values it knows.
inline constexpr int32_t kCurrentMarker = 100;
inline constexpr int32_t kLayoutVersion = 1;

// The integers, in file order.
enum RecordInt : int {
  kKeyPart1,  // the scrambled key of a home party or patio, first half (else 0)
  kKeyPart2,  // ... second half
  kParent,
  kNext,
  kPrev,
  kFirstChild,
  kNumber,
  kBodyOffset,
  kLines,
  kKind,
  kReservation,
  kFlags,
  kExtra,
  kExtra2,
  kTemplate,
  kLink,
  kPatrol,
  kUniqueId,
  kPlaceTemplate,
  kSpare,
  kSize,
  kIntCount  // 21
};

// The strings, in file order. The key's text is empty where the key is kept
// scrambled in the integers.
enum RecordString : int { kId, kTitle, kName, kUserId, kFilePath, kKeyText, kStringCount };

// The times, in file order.
enum RecordTime : int { kTime, kTime2, kTimeCount };

// ---- The older record: the count c of its integers (kOlderFixedInts up to
// kCurrentMarker - 1) stands first, then the two key halves, the time as an
// OLE date, the c integers from the parent on (kParent .. kTemplate always,
// then kLink .. kSize as far as c reaches), the count of strings with at
// least kOlderFixedStrings of them (kId, kTitle, kName, kUserId, then
// kFilePath and kKeyText when present), an unused integer and, for a send
// status entry only, the second time as an OLE date.
inline constexpr int32_t kOlderFixedInts = 13;
inline constexpr int32_t kOlderFixedStrings = 4;
// Position of an integer of the older record counted from the parent.
constexpr int OlderPosition(RecordInt value) { return value - kParent; }

// ---- The list's tail after the records. The oldest form is the last number
// alone (any value but kTailMarker). Otherwise kTailMarker, the version, and
// then by version:
//   4 and later: the count of integers (kTailIntCount or more), the integers
//     below, a count of strings (skipped), a count of times (1 or more: the
//     last search time as FILETIME), a closing integer.
//   1 to 3: the count of integers (2 or more; positions past the count are
//     absent and repaired after the load), a count of strings, a count of
//     times (version 2 and 3: OLE dates, the first the last search time), a
//     closing integer.
inline constexpr int32_t kTailMarker = -2;
inline constexpr int32_t kTailVersion = 4;

enum TailInt : int { kLastNumber, kHasUnread, kFirstPending, kNextUniqueId, kMarked, kOutgoing, kTailIntCount };

// The smallest record either layout can hold, with its object tag.
inline constexpr uint64_t kMinRecordBytes = 2 + 4 + 8 + 12 + 13 * 4 + 4 + 4 + 4;

}  // namespace index_layout
