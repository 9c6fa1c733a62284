/*
 * Reads and writes the user archive as one sequential stream, without seeking or an index, so each
 * read must take exactly the bytes its counterpart writes. Loading calls ReadHeader,
 * ReadThroughPassword and ReadRest in that order on the same archive, each starting where the one
 * before stopped. Write produces the same groups in one pass. Plain values travel through
 * UserArchiveValues, while the stored objects are read into and written from the caller's own
 * collections. A change to the order or width of a field has to be made on both sides.
 */
#include "store/UserArchive.h"

#include <algorithm>

#include "store/ArchiveForms.h"
#include "store/DocumentShell.h"
#include "store/TerminalRing.h"

using namespace user_archive;

namespace {

constexpr size_t kColumns = UserArchiveValues::kTerminalColumns;
// A browser record with fewer layout values than this loads with an empty layout; values beyond it
// are skipped.
constexpr uint32_t kBrowserLayoutValues = 22;

// The low half goes first, as ReadTime expects.
void WriteTime(qv::CArchive& ar, const FILETIME& ft) {
  ar.WriteU32(ft.dwLowDateTime);
  ar.WriteU32(ft.dwHighDateTime);
}

FILETIME ReadTime(qv::CArchive& ar) {
  FILETIME ft;
  ft.dwLowDateTime = ar.ReadU32();
  ft.dwHighDateTime = ar.ReadU32();
  return ft;
}

// Takes a fixed size: five 32-bit integers, eight single bytes, then LF_FACESIZE bytes of face
// name however short the name is.
void WriteFont(qv::CArchive& ar, const LOGFONT& lf) {
  ar.WriteI32(lf.lfHeight);
  ar.WriteI32(lf.lfWidth);
  ar.WriteI32(lf.lfEscapement);
  ar.WriteI32(lf.lfOrientation);
  ar.WriteI32(lf.lfWeight);
  // ReadFont picks these bytes out by position, so their order is part of the format.
  const BYTE bytes[8] = {lf.lfItalic,       lf.lfUnderline,     lf.lfStrikeOut, lf.lfCharSet,
                         lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality,   lf.lfPitchAndFamily};
  ar.Write(bytes, sizeof bytes);
  ar.Write(lf.lfFaceName, LF_FACESIZE);
}

LOGFONT ReadFont(qv::CArchive& ar) {
  LOGFONT lf;
  lf.lfHeight = ar.ReadI32();
  lf.lfWidth = ar.ReadI32();
  lf.lfEscapement = ar.ReadI32();
  lf.lfOrientation = ar.ReadI32();
  lf.lfWeight = ar.ReadI32();
  BYTE bytes[8];
  ar.Read(bytes, sizeof bytes);
  lf.lfItalic = bytes[0];
  lf.lfUnderline = bytes[1];
  lf.lfStrikeOut = bytes[2];
  lf.lfCharSet = bytes[3];
  lf.lfOutPrecision = bytes[4];
  lf.lfClipPrecision = bytes[5];
  lf.lfQuality = bytes[6];
  lf.lfPitchAndFamily = bytes[7];
  ar.Read(lf.lfFaceName, LF_FACESIZE);
  lf.lfFaceName[LF_FACESIZE - 1] = '\0';  // a face without its terminator
  return lf;
}

// Writes eleven 32-bit values, 44 bytes, one member at a time, so the structure's layout in memory
// does not matter.
void WritePlacement(qv::CArchive& ar, const WINDOWPLACEMENT& wp) {
  ar.WriteU32(wp.length);
  ar.WriteU32(wp.flags);
  ar.WriteU32(wp.showCmd);
  ar.WriteI32(wp.ptMinPosition.x);
  ar.WriteI32(wp.ptMinPosition.y);
  ar.WriteI32(wp.ptMaxPosition.x);
  ar.WriteI32(wp.ptMaxPosition.y);
  ar.WriteI32(wp.rcNormalPosition.left);
  ar.WriteI32(wp.rcNormalPosition.top);
  ar.WriteI32(wp.rcNormalPosition.right);
  ar.WriteI32(wp.rcNormalPosition.bottom);
}

// Takes the length as stored, without judging it; ReadWindows compares it once the whole record
// has been consumed.
WINDOWPLACEMENT ReadPlacement(qv::CArchive& ar) {
  WINDOWPLACEMENT wp;
  wp.length = ar.ReadU32();
  wp.flags = ar.ReadU32();
  wp.showCmd = ar.ReadU32();
  wp.ptMinPosition.x = ar.ReadI32();
  wp.ptMinPosition.y = ar.ReadI32();
  wp.ptMaxPosition.x = ar.ReadI32();
  wp.ptMaxPosition.y = ar.ReadI32();
  wp.rcNormalPosition.left = ar.ReadI32();
  wp.rcNormalPosition.top = ar.ReadI32();
  wp.rcNormalPosition.right = ar.ReadI32();
  wp.rcNormalPosition.bottom = ar.ReadI32();
  return wp;
}

// A count, then that many values of bytesEach bytes, all kept.
template <typename T, typename ReadOne>
void ReadCounted(qv::CArchive& ar, uint64_t bytesEach, std::vector<T>* out, ReadOne readOne) {
  const uint32_t count = ar.ReadU32();
  // The count comes from the file, so it is held against the archive before it sizes the
  // reservation. The product is 64-bit: 0x20000000 values of 8 bytes would wrap to 0 in 32 bits.
  ar.Require(static_cast<uint64_t>(count) * bytesEach);
  out->clear();
  out->reserve(count);
  for (uint32_t i = 0; i < count; ++i) out->push_back(readOne());
}

void ReadIntegers(qv::CArchive& ar, std::vector<DWORD>* out) {
  ReadCounted(ar, 4, out, [&] { return static_cast<DWORD>(ar.ReadU32()); });
}

void ReadTimes(qv::CArchive& ar, std::vector<FILETIME>* out) {
  ReadCounted(ar, 8, out, [&] { return ReadTime(ar); });
}

void WriteIntegers(qv::CArchive& ar, const std::vector<DWORD>& values) {
  ar.WriteU32(static_cast<uint32_t>(values.size()));
  for (DWORD v : values) ar.WriteU32(v);
}

void WriteTimes(qv::CArchive& ar, const std::vector<FILETIME>& values) {
  ar.WriteU32(static_cast<uint32_t>(values.size()));
  for (const FILETIME& ft : values) WriteTime(ar, ft);
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading

bool UserArchive::ReadHeader(UserArchiveValues* values) {
  // On a wrong magic word values is left untouched, though the archive has already moved on by
  // four bytes.
  if (ar_.ReadU32() != kMagic) return false;
  values->version = ar_.ReadI32();
  return true;
}

void UserArchive::ReadThroughPassword(UserArchiveValues* values) {
  ReadTimes(ar_, &values->times);
  ReadIntegers(ar_, &values->settingSlots);
  // No count precedes the password, so the size of PasswordBlock is itself part of the format.
  for (DWORD& v : values->password) v = ar_.ReadU32();
}

void UserArchive::ReadRest(UserArchiveValues* values, const UserArchiveObjects& objects) {
  // Group 6: the strings; those past the known ones and the unused sixth are skipped.
  {
    const uint32_t count = ar_.ReadU32();
    // Each string takes at least one byte, so the count alone is a lower bound for what must
    // follow.
    ar_.Require(count);
    // With a count of 9, seven strings are made, index 5 stays empty, and indexes 5, 7 and 8 are
    // skipped in the file. With a count of 3 only three exist.
    values->strings.assign(std::min(count, kStringCount), std::string());
    for (uint32_t i = 0; i < count; ++i) {
      if (i < kStringCount && i != 5) ar_.ReadString(values->strings[i]);
      else ar_.SkipString();
    }
  }

  // Group 7: the terminal and the fonts.
  ar_.ReadU32();
  // Write puts 0 and the magic word here; loading steps over both without comparing them.
  ar_.ReadU32();
  {
    const uint32_t lines = ar_.ReadU32();
    // The line limit is tested before the count is multiplied and used to size the buffer.
    if (lines > static_cast<uint32_t>(CTerminalRing::kMaxLines)) qvstore::BadArchive("too many terminal lines");
    ar_.Require(static_cast<uint64_t>(lines) * kColumns);
    values->terminal.resize(static_cast<size_t>(lines) * kColumns);
    ar_.Read(values->terminal.data(), values->terminal.size());
  }
  ar_.ReadU32();
  values->textFont = ReadFont(ar_);
  values->printFont = ReadFont(ar_);
  values->treeFont = ReadFont(ar_);

  // Group 8: template slots, browser defaults, patrol times.
  ar_.ReadU32();
  ReadCounted(ar_, 8, &values->templates, [&] {
    UserArchiveValues::TemplateSlot slot;
    slot.number = ar_.ReadI32();
    slot.openProperties = ar_.ReadI32();
    return slot;
  });
  ReadIntegers(ar_, &values->browserDefaults);
  ReadTimes(ar_, &values->patrolTimes);

  // This also consumes the magic word that ends the window list, so the next word is the
  // properties flag.
  ReadWindows(values);

  // Group 10: the properties window.
  values->propertiesShown = ar_.ReadU32() != 0;
  values->propertiesPosition.x = ar_.ReadI32();
  values->propertiesPosition.y = ar_.ReadI32();
  ar_.ReadU32();
  ar_.ReadU32();

  // Group 11: the key table.
  ReadCounted(ar_, 12, &values->keys, [&] {
    // Each member is stored as a full 32-bit word, hence 12 bytes an entry; the casts keep just
    // the low bits that fit ACCEL.
    ACCEL a;
    a.fVirt = static_cast<BYTE>(ar_.ReadU32());
    a.key = static_cast<WORD>(ar_.ReadU32());
    a.cmd = static_cast<WORD>(ar_.ReadU32());
    return a;
  });

  // Group 12: the event log; an image other than the error one is information.
  values->events.clear();
  // A version 32 archive has no event count at this point; reading one would swallow the start of
  // the face marks. The events then stay empty.
  if (values->version >= kEventLogVersion) {
    // 13 is the least an entry can take: one byte of text, 8 of time and 4 of image.
    ReadCounted(ar_, 13, &values->events, [&] {
      CEventEntry entry;
      ar_.ReadString(entry.m_strText);
      entry.m_time = ReadTime(ar_);
      const int32_t image = ar_.ReadI32();
      entry.m_nImage = image == CEventEntry::kImageError ? CEventEntry::kImageError : CEventEntry::kImageInformation;
      return entry;
    });
  }

  // Group 13: the lists.
  qvstore::ReadStrings(ar_, &values->faceMarks);
  qvstore::ReadStrings(ar_, &values->highlightWords);
  qvstore::ReadObjects<CIDInfo>(ar_, &objects.addressBook);
  values->addressBookShown = ar_.ReadU32() != 0;
  values->addressBookPosition.x = ar_.ReadI32();
  values->addressBookPosition.y = ar_.ReadI32();
  qvstore::ReadStrings(ar_, &values->searchHistory);
  ReadCounted(ar_, 8, &values->queryHits, [&] {
    CQueryHit hit;
    hit.m_nPlaceUniqueId = ar_.ReadI32();
    hit.m_nEntryUniqueId = ar_.ReadI32();
    return hit;
  });
  values->queryResultsRect.left = ar_.ReadI32();
  values->queryResultsRect.top = ar_.ReadI32();
  values->queryResultsRect.right = ar_.ReadI32();
  values->queryResultsRect.bottom = ar_.ReadI32();

  // Groups 14 to 17: the stored objects.
  objects.placeTree.Serialize(ar_);
  // No table count is stored. The span's length decides how many are read, so it must match the
  // length used when the archive was written.
  for (CReserveArray& table : objects.reserveTables) table.Serialize(ar_);
  qvstore::ReadObjects<CAssist>(ar_, &objects.assistRules);
  qvstore::ReadObjects<CRsrvPat>(ar_, &objects.patterns);
}

// The list has no count. Each record opens with its type, and the magic word in that place ends
// the list.
void UserArchive::ReadWindows(UserArchiveValues* values) {
  values->windows.clear();
  for (;;) {
    const uint32_t type = ar_.ReadU32();
    if (type == kMagic) break;
    CWindowRecord record;
    record.m_nType = static_cast<int32_t>(type);
    record.m_placement = ReadPlacement(ar_);
    const uint32_t count = ar_.ReadU32();
    ar_.Require(static_cast<uint64_t>(count) * 4);
    uint32_t used = 0;
    // A browser count of 25 reads 22 values and leaves 3 to skip; a count of 10 reads none and
    // skips all 10. The subtraction below cannot go negative, as used is 22 only when count is at
    // least that.
    if (type == DocumentShell::kBrowserFrame && count >= kBrowserLayoutValues) {
      record.m_layout.resize(kBrowserLayoutValues);
      for (DWORD& v : record.m_layout) v = ar_.ReadU32();
      used = kBrowserLayoutValues;
    }
    // The skip comes before the tests that drop a record, so that even a dropped one leaves the
    // archive at the next type word.
    qvstore::SkipIntegers(ar_, count - used);
    // Unknown kinds and placements of another size are dropped.
    if (type < DocumentShell::kBrowserFrame || type > DocumentShell::kEventLogFrame) continue;
    if (record.m_placement.length != sizeof(WINDOWPLACEMENT)) continue;
    values->windows.push_back(std::move(record));
  }
}

// ---------------------------------------------------------------------------
// Storing

void UserArchive::Write(const UserArchiveValues& values, const UserArchiveObjects& objects) {
  // Counts are taken from the vectors as they stand, so the caller must have brought each group to
  // the length it wants stored.
  ar_.WriteU32(kMagic);
  ar_.WriteI32(kVersion);

  WriteTimes(ar_, values.times);
  WriteIntegers(ar_, values.settingSlots);
  for (DWORD v : values.password) ar_.WriteU32(v);

  ar_.WriteU32(static_cast<uint32_t>(values.strings.size()));
  for (const std::string& s : values.strings) ar_.WriteString(s);

  ar_.WriteU32(0);
  ar_.WriteU32(kMagic);
  // Division drops an incomplete last line: 165 bytes give 2 lines, and 160 bytes are written.
  const size_t lines = values.terminal.size() / kColumns;
  ar_.WriteU32(static_cast<uint32_t>(lines));
  ar_.Write(values.terminal.data(), lines * kColumns);
  ar_.WriteU32(0);
  WriteFont(ar_, values.textFont);
  WriteFont(ar_, values.printFont);
  WriteFont(ar_, values.treeFont);

  ar_.WriteU32(kMagic);
  ar_.WriteU32(static_cast<uint32_t>(values.templates.size()));
  for (const auto& slot : values.templates) {
    ar_.WriteI32(slot.number);
    ar_.WriteI32(slot.openProperties);
  }
  WriteIntegers(ar_, values.browserDefaults);
  WriteTimes(ar_, values.patrolTimes);

  WriteWindows(values);

  ar_.WriteU32(values.propertiesShown ? 1 : 0);
  ar_.WriteI32(values.propertiesPosition.x);
  ar_.WriteI32(values.propertiesPosition.y);
  ar_.WriteU32(0);
  ar_.WriteU32(kMagic);

  ar_.WriteU32(static_cast<uint32_t>(values.keys.size()));
  for (const ACCEL& a : values.keys) {
    ar_.WriteU32(a.fVirt);
    ar_.WriteU32(a.key);
    ar_.WriteU32(a.cmd);
  }

  // The event log is written unconditionally, because kVersion is past the version that introduced
  // it.
  ar_.WriteU32(static_cast<uint32_t>(values.events.size()));
  for (const CEventEntry& e : values.events) {
    ar_.WriteString(e.m_strText);
    WriteTime(ar_, e.m_time);
    ar_.WriteI32(e.m_nImage);
  }

  qvstore::WriteStrings(ar_, values.faceMarks);
  qvstore::WriteStrings(ar_, values.highlightWords);
  qvstore::WriteObjects(ar_, objects.addressBook);
  ar_.WriteU32(values.addressBookShown ? 1 : 0);
  ar_.WriteI32(values.addressBookPosition.x);
  ar_.WriteI32(values.addressBookPosition.y);
  qvstore::WriteStrings(ar_, values.searchHistory);
  ar_.WriteU32(static_cast<uint32_t>(values.queryHits.size()));
  for (const CQueryHit& hit : values.queryHits) {
    ar_.WriteI32(hit.m_nPlaceUniqueId);
    ar_.WriteI32(hit.m_nEntryUniqueId);
  }
  ar_.WriteI32(values.queryResultsRect.left);
  ar_.WriteI32(values.queryResultsRect.top);
  ar_.WriteI32(values.queryResultsRect.right);
  ar_.WriteI32(values.queryResultsRect.bottom);

  // The same Serialize calls serve loading and storing, so the objects must come in the order
  // ReadRest takes them.
  objects.placeTree.Serialize(ar_);
  for (CReserveArray& table : objects.reserveTables) table.Serialize(ar_);
  qvstore::WriteObjects(ar_, objects.assistRules);
  qvstore::WriteObjects(ar_, objects.patterns);
}

void UserArchive::WriteWindows(const UserArchiveValues& values) {
  for (const CWindowRecord& r : values.windows) {
    // Uses the same range of kinds as ReadWindows, which would drop such a record anyway.
    if (r.m_nType < DocumentShell::kBrowserFrame || r.m_nType > DocumentShell::kEventLogFrame) continue;
    ar_.WriteI32(r.m_nType);
    WritePlacement(ar_, r.m_placement);
    if (r.m_nType != DocumentShell::kBrowserFrame) {
      // Other kinds still need a zero count, since the reader expects one in every record.
      ar_.WriteU32(0);
      continue;
    }
    ar_.WriteU32(static_cast<uint32_t>(r.m_layout.size()));
    for (DWORD v : r.m_layout) ar_.WriteU32(v);
  }
  // The end mark is written even when there are no windows; without it the reader would take the
  // properties group for another record.
  ar_.WriteU32(kMagic);
}
