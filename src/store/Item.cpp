/*
 * Holds one entry of the index and moves it to and from the index file's bytes. Saving writes the
 * current layout only. Loading first tries to take the whole record from the archive's buffer and
 * otherwise reads it value by value, in the current or the older layout as the first integer
 * tells. Each load path sets the integers before it calls TakeKey, which needs the kind to know
 * how the key is kept. Shown texts are cut on character boundaries, the key by bytes. Flags are
 * read and changed atomically once the item is loaded; the other fields have no locking here.
 */
#include "store/Item.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "platform/FileTime.h"
#include "store/Dates.h"
#include "store/DbcsText.h"
#include "store/IndexLayout.h"
#include "store/KeyScramble.h"

using namespace index_layout;

namespace {

[[noreturn]] void BadRecord(const char* why) { throw qv::ArchiveError(qv::ArchiveError::Cause::generic, why); }

std::unique_ptr<qv::CObject> CreateItem() { return std::make_unique<CItem>(); }

const qv::CRuntimeClass kItemClass{"CItem", 1, &CreateItem};

// A string read into a record takes a kept buffer before one is made.
void AssignText(std::string& field, std::string_view text) {
  if (text.empty()) {
    // Clearing leaves the field its buffer, so an empty text needs neither the pool nor an
    // allocation.
    field.clear();
    return;
  }
  if (text.size() > field.capacity()) item_pool::ReuseText(field, text.size());
  field.assign(text);
}

// Texts shown to the user are cut without leaving half a pair. A text that
// fits and does not end in a lead byte is copied as it is.
void CopyText(char* dest, const char* src, size_t size) {
  if (!src) src = "";
  const size_t n = std::strlen(src);
  // The short path needs a byte to spare: with size 8, a text of six bytes can be copied here,
  // while one of seven goes to CopyTextDbcsSafe.
  if (n + 1 < size && (n == 0 || GetDbcsByteClass(n - 1, std::string_view(src, n)) != 1)) {
    std::memcpy(dest, src, n + 1);
    return;
  }
  CopyTextDbcsSafe(dest, src, size);
}

// The key is a secret compared byte for byte with the host, not shown text:
// it is cut by bytes so that every byte value survives at every position.
void CopyKey(char* dest, std::string_view src) {
  // Stops at the first NUL, at the end of src or at ITEM_KEY_SIZE - 1 bytes, whichever comes
  // first, so src needs no terminator and dest still gets one.
  size_t n = 0;
  while (n < ITEM_KEY_SIZE - 1 && n < src.size() && src[n]) ++n;
  if (n > 0) std::memcpy(dest, src.data(), n);
  dest[n] = '\0';
}

void CopyKey(char* dest, const char* src) { CopyKey(dest, src ? std::string_view(src) : std::string_view()); }

FILETIME ReadTime(qv::CArchive& ar) {
  FILETIME t;
  t.dwLowDateTime = ar.ReadU32();
  t.dwHighDateTime = ar.ReadU32();
  return t;
}

void WriteTime(qv::CArchive& ar, const FILETIME& t) {
  ar.WriteU32(t.dwLowDateTime);
  ar.WriteU32(t.dwHighDateTime);
}

// The status stands before the days in the file, so the two reads must stay in this order and
// apart from the call that uses them.
FILETIME ReadOleDate(qv::CArchive& ar) {
  int32_t status = ar.ReadI32();
  double days = ar.ReadDouble();
  return OleDateToFileTime(days, status);
}

// A count of further values (each `unit` bytes) that must fit in what is left.
void SkipValues(qv::CArchive& ar, int64_t count, uint64_t unit) {
  if (count <= 0) return;
  // Multiplied in 64 bits, so that a large 32-bit count from the file cannot wrap to a small skip.
  uint64_t bytes = static_cast<uint64_t>(count) * unit;
  ar.Skip(bytes);
}

// Strings differ in length, so they are passed one at a time, unlike the fixed-size values above.
void SkipStrings(qv::CArchive& ar, int64_t count) {
  for (int64_t i = 0; i < count; ++i) ar.SkipString();
}

}  // namespace

CItem::CItem() = default;

CItem::CItem(int parent, int prev, int number, int offset, LPCSTR id, LPCSTR title, int kind, int lines, FILETIME time,
             LPCSTR key, LPCSTR name, int extra, int extra2, int uniqueId)
    : m_nParent(parent),
      m_nPrev(prev),
      m_nNumber(number),
      m_nOffset(offset),
      m_nLines(lines),
      m_nKind(kind),
      m_nExtra(extra),
      m_nExtra2(extra2),
      m_time(time),
      m_nUniqueId(uniqueId) {
  // The setters cut texts that are too long and take a null pointer as an empty text.
  SetId(id);
  SetTitle(title);
  SetKey(key);
  SetName(name);
}

// Fields outside the mask stay as in a newly made item.
CItem::CItem(const CItem& source, DWORD mask) { CopyFields(source, mask); }

CItem::~CItem() {
  // The two growing strings give their buffers to the pool from which AssignText takes them when
  // the next records are loaded.
  item_pool::KeepText(m_strUserID);
  item_pool::KeepText(m_strFilePath);
}

const qv::CRuntimeClass* CItem::RuntimeClass() {
  static const bool registered = (qv::RegisterRuntimeClass(&kItemClass), true);
  (void)registered;
  return &kItemClass;
}

const qv::CRuntimeClass* CItem::GetRuntimeClass() const { return RuntimeClass(); }

void CItem::CopyFields(const CItem& s, DWORD mask) {
  if (mask & ITEM_FIELD_PARENT) m_nParent = s.m_nParent;
  if (mask & ITEM_FIELD_NEXT) m_nNext = s.m_nNext;
  if (mask & ITEM_FIELD_PREV) m_nPrev = s.m_nPrev;
  if (mask & ITEM_FIELD_FIRST_CHILD) m_nFirstChild = s.m_nFirstChild;
  if (mask & ITEM_FIELD_NUMBER) m_nNumber = s.m_nNumber;
  if (mask & ITEM_FIELD_OFFSET) m_nOffset = s.m_nOffset;
  if (mask & ITEM_FIELD_SIZE) m_nSize = s.m_nSize;
  if (mask & ITEM_FIELD_LINES) m_nLines = s.m_nLines;
  if (mask & ITEM_FIELD_KIND) m_nKind = s.m_nKind;
  if (mask & ITEM_FIELD_RESERVE) m_nReserve = s.m_nReserve;
  if (mask & ITEM_FIELD_EXTRA) m_nExtra = s.m_nExtra;
  if (mask & ITEM_FIELD_EXTRA2) m_nExtra2 = s.m_nExtra2;
  if (mask & ITEM_FIELD_TEMPLATE) m_nTemplate = s.m_nTemplate;
  // The source is loaded and the target stored atomically, but as two steps: the whole flag word
  // is replaced, and a change made to the source in between is not seen.
  if (mask & ITEM_FIELD_FLAGS) std::atomic_ref<DWORD>(m_dwFlags).store(s.GetFlags());
  if (mask & ITEM_FIELD_LINK) m_nLink = s.m_nLink;
  if (mask & ITEM_FIELD_TIME) m_time = s.m_time;
  if (mask & ITEM_FIELD_TIME2) m_time2 = s.m_time2;
  // Both arrays have the same size and the source text was already cut to it, so the whole array
  // is copied with its terminator and no new cut.
  if (mask & ITEM_FIELD_ID) std::memcpy(m_szId, s.m_szId, sizeof m_szId);
  if (mask & ITEM_FIELD_TITLE) std::memcpy(m_szTitle, s.m_szTitle, sizeof m_szTitle);
  if (mask & ITEM_FIELD_KEY) std::memcpy(m_szKey, s.m_szKey, sizeof m_szKey);
  if (mask & ITEM_FIELD_NAME) std::memcpy(m_szName, s.m_szName, sizeof m_szName);
  if (mask & ITEM_FIELD_USER_ID) m_strUserID = s.m_strUserID;
  if (mask & ITEM_FIELD_PATROL) m_nPatrol = s.m_nPatrol;
  if (mask & ITEM_FIELD_FILE_PATH) m_strFilePath = s.m_strFilePath;
  if (mask & ITEM_FIELD_UNIQUE_ID) m_nUniqueId = s.m_nUniqueId;
  if (mask & ITEM_FIELD_PLACE_TEMPLATE) m_nPlaceTemplate = s.m_nPlaceTemplate;
  if (mask & ITEM_FIELD_SPARE) m_nSpare = s.m_nSpare;
}

// Each chosen field must be equal, except that ITEM_FIELD_OTHER_PATROL asks for a different patrol
// value. Mask bits without a test here, such as the key or the parent, are ignored, and an empty
// mask matches any item.
BOOL CItem::MatchFields(const CItem& o, DWORD mask) const {
  if ((mask & ITEM_FIELD_OTHER_PATROL) && m_nPatrol == o.m_nPatrol) return FALSE;
  if ((mask & ITEM_FIELD_NUMBER) && m_nNumber != o.m_nNumber) return FALSE;
  if ((mask & ITEM_FIELD_OFFSET) && m_nOffset != o.m_nOffset) return FALSE;
  if ((mask & ITEM_FIELD_LINES) && m_nLines != o.m_nLines) return FALSE;
  if ((mask & ITEM_FIELD_KIND) && m_nKind != o.m_nKind) return FALSE;
  if ((mask & ITEM_FIELD_LINK) && m_nLink != o.m_nLink) return FALSE;
  if ((mask & ITEM_FIELD_SIZE) && m_nSize != o.m_nSize) return FALSE;
  if ((mask & ITEM_FIELD_ID) && std::strcmp(m_szId, o.m_szId) != 0) return FALSE;
  if ((mask & ITEM_FIELD_TITLE) && std::strcmp(m_szTitle, o.m_szTitle) != 0) return FALSE;
  if ((mask & ITEM_FIELD_NAME) && std::strcmp(m_szName, o.m_szName) != 0) return FALSE;
  if ((mask & ITEM_FIELD_USER_ID) && m_strUserID != o.m_strUserID) return FALSE;
  if ((mask & ITEM_FIELD_TIME) && qv::CompareFileTime(m_time, o.m_time) != 0) return FALSE;
  return TRUE;
}

// Replaces the bits under mask by bits and keeps the others, even while another thread changes
// them. With flags 0x5, mask 0x6 and bits 0x2, the new value is 0x2 | 0x1 = 0x3. The bits must lie
// within mask: one outside it would be set too, and the test for nothing to do could never
// succeed.
DWORD CItem::SetFlagBits(DWORD bits, DWORD mask) {
  std::atomic_ref<DWORD> flags(m_dwFlags);
  DWORD old = flags.load();
  for (;;) {
    if ((old & mask) == bits) return old & mask;
    DWORD now = bits | (old & ~mask);
    // On failure old is reloaded with the present value, so the next round tests and builds from
    // what another thread has just stored.
    if (flags.compare_exchange_weak(old, now)) return now;
  }
}

// atomic_ref needs a non-const object; the cast is only for a load and nothing is written.
DWORD CItem::GetFlags() const { return std::atomic_ref<DWORD>(const_cast<DWORD&>(m_dwFlags)).load(); }

void CItem::ClearTexts() {
  m_szId[0] = m_szTitle[0] = m_szKey[0] = m_szName[0] = '\0';
  m_strUserID.clear();
  m_strFilePath.clear();
}

// Links are positions in the list, so those behind the removed entry move down by one: after
// removing 5, a link to 7 becomes 6. Negative links stay, and so does a link to 5 itself, which
// the caller has to redirect. m_nLink is not adjusted here.
void CItem::FixLinksAfterRemoval(int removed) {
  if (m_nParent > removed) --m_nParent;
  if (m_nNext > removed) --m_nNext;
  if (m_nPrev > removed) --m_nPrev;
  if (m_nFirstChild > removed) --m_nFirstChild;
}

void CItem::SetId(const char* text) { CopyText(m_szId, text, sizeof m_szId); }
void CItem::SetTitle(const char* text) { CopyText(m_szTitle, text, sizeof m_szTitle); }
void CItem::SetKey(const char* text) { CopyKey(m_szKey, text); }
void CItem::SetName(const char* text) { CopyText(m_szName, text, sizeof m_szName); }

void CItem::Serialize(qv::CArchive& ar) {
  if (ar.IsStoring()) {
    // For these two kinds the key goes into the two integers and its text is written empty; for
    // the others the integers stay 0. TakeKey relies on this split when loading.
    bool keyInParts = m_nKind == KIND_HOME_PARTY || m_nKind == KIND_PATIO;
    DWORD part1 = 0, part2 = 0;
    if (keyInParts) ScrambleKey(m_szKey, &part1, &part2);
    // Three heading values and the 21 integers make 24 values, or 96 bytes, which go out in one
    // write.
    int32_t ints[3 + kIntCount] = {kCurrentMarker, kLayoutVersion, kIntCount};
    int32_t* v = ints + 3;
    v[kKeyPart1] = static_cast<int32_t>(part1);
    v[kKeyPart2] = static_cast<int32_t>(part2);
    v[kParent] = m_nParent;
    v[kNext] = m_nNext;
    v[kPrev] = m_nPrev;
    v[kFirstChild] = m_nFirstChild;
    v[kNumber] = m_nNumber;
    v[kBodyOffset] = m_nOffset;
    v[kLines] = m_nLines;
    v[kKind] = m_nKind;
    v[kReservation] = m_nReserve;
    v[kFlags] = static_cast<int32_t>(GetFlags());
    v[kExtra] = m_nExtra;
    v[kExtra2] = m_nExtra2;
    v[kTemplate] = m_nTemplate;
    v[kLink] = m_nLink;
    v[kPatrol] = m_nPatrol;
    v[kUniqueId] = m_nUniqueId;
    v[kPlaceTemplate] = m_nPlaceTemplate;
    v[kSpare] = m_nSpare;
    v[kSize] = m_nSize;
    uint8_t bytes[sizeof ints];
    // Written byte by byte, lowest first, so the file is the same on every machine: 100 becomes 64
    // 00 00 00 in hex. The unsigned cast makes -1 come out as four FF bytes.
    for (size_t i = 0; i < std::size(ints); ++i)
      for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(static_cast<uint32_t>(ints[i]) >> (8 * b));
    ar.Write(bytes, sizeof bytes);
    ar.WriteI32(kStringCount);
    // The strings must follow the order of RecordString, since the readers know them by position
    // alone.
    ar.WriteString(m_szId);
    ar.WriteString(m_szTitle);
    ar.WriteString(m_szName);
    ar.WriteString(m_strUserID);
    ar.WriteString(m_strFilePath);
    ar.WriteString(keyInParts ? "" : m_szKey);
    ar.WriteI32(kTimeCount);
    WriteTime(ar, m_time);
    WriteTime(ar, m_time2);
    return;
  }
  // When this returns false it has consumed nothing, so the reads below start at the record's
  // first byte.
  if (LoadBufferedRecord(ar)) return;
  int32_t first = ar.ReadI32();
  // The first integer tells the layouts apart: 100 marks the current one, 13 to 99 is the older
  // record's own count of integers, and anything else is refused.
  if (first == kCurrentMarker) LoadCurrentLayout(ar);
  else if (first >= kOlderFixedInts && first < kCurrentMarker) LoadOlderLayout(ar, first);
  else BadRecord("unknown record layout");
}

// Sets the key from its scrambled halves or, when both are 0, from the text. m_nKind must already
// hold the loaded value.
void CItem::TakeKey(DWORD part1, DWORD part2, std::string_view keyText) {
  if (!part1 && !part2 && (m_nKind == KIND_HOME_PARTY || m_nKind == KIND_PATIO) && !keyText.empty()) {
    // A home party's or patio's key is kept only in its scrambled form: a key
    // found in the text field is taken as that form will give it back, so the
    // record is the same after the next save.
    CopyKey(m_szKey, keyText);
    // The halves made here run through the block below, which turns them back into the key that is
    // kept.
    ScrambleKey(m_szKey, &part1, &part2);
  }
  if (part1 || part2) {
    char key[ITEM_KEY_SIZE] = {};
    UnscrambleKey(part1, part2, key);
    key[ITEM_KEY_SIZE - 1] = '\0';
    CopyKey(m_szKey, key);
  } else {
    CopyKey(m_szKey, keyText);
  }
}

void CItem::LoadCurrentLayout(qv::CArchive& ar) {
  ar.ReadI32();  // version of the counted layout
  int32_t n = ar.ReadI32();
  // Fewer integers than are known cannot be filled in, so the record is refused; more are passed
  // over below. With 23, the last two are skipped as 8 bytes.
  if (n < kIntCount) BadRecord("record with too few integers");
  ar.Require(static_cast<uint64_t>(n) * 4);
  uint8_t raw[4 * kIntCount];
  ar.Read(raw, sizeof raw);
  int32_t v[kIntCount];
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(v, raw, sizeof v);  // the stored order is the machine's
  } else {
    for (int i = 0; i < kIntCount; ++i)
      v[i] = static_cast<int32_t>(raw[4 * i] | (raw[4 * i + 1] << 8) | (raw[4 * i + 2] << 16) |
                                  (static_cast<uint32_t>(raw[4 * i + 3]) << 24));
  }
  SkipValues(ar, n - kIntCount, 4);
  // Taken before the strings, because TakeKey below looks at the kind.
  TakeInts(v);

  int32_t m = ar.ReadI32();
  if (m < kStringCount) BadRecord("record with too few strings");
  ar.Require(static_cast<uint64_t>(m));  // each string takes at least its length byte
  // The fixed texts are cut straight from the archive's buffer (a string
  // that does not lie there whole goes through one reused one).
  thread_local std::string spill;
  // Each view is used up before the next read, which may overwrite spill. The order of the reads
  // is the file's order.
  CopyTextDbcsSafe(m_szId, ar.ReadStringView(spill), sizeof m_szId);
  CopyTextDbcsSafe(m_szTitle, ar.ReadStringView(spill), sizeof m_szTitle);
  CopyTextDbcsSafe(m_szName, ar.ReadStringView(spill), sizeof m_szName);
  AssignText(m_strUserID, ar.ReadStringView(spill));
  AssignText(m_strFilePath, ar.ReadStringView(spill));
  TakeKey(static_cast<DWORD>(v[kKeyPart1]), static_cast<DWORD>(v[kKeyPart2]), ar.ReadStringView(spill));
  SkipStrings(ar, m - kStringCount);

  int32_t t = ar.ReadI32();
  if (t < kTimeCount) BadRecord("record with too few times");
  // The whole count is checked against the archive before the first time is read, at 8 bytes each.
  ar.Require(static_cast<uint64_t>(t) * 8);
  m_time = ReadTime(ar);
  m_time2 = ReadTime(ar);
  SkipValues(ar, t - kTimeCount, 8);
}

// The most bytes a record read from the buffer can take: its integers and
// counts, six strings of up to 254 bytes with their lengths, the times.
constexpr size_t kRecordHead = 4 * (3 + kIntCount + 1);
constexpr size_t kRecordTail = 4 + 8 * kTimeCount;
// The head is 4 * 25 = 100 bytes, six strings take up to 6 * 255 = 1530 and the tail 4 + 16 = 20,
// which gives 1650.
constexpr size_t kLongestBufferedRecord = kRecordHead + kStringCount * 255 + kRecordTail;

bool CItem::LoadBufferedRecord(qv::CArchive& ar) {
  const std::string_view bytes = ar.Buffered(kLongestBufferedRecord);
  const size_t taken = TakeBufferedRecord(bytes.data(), bytes.size());
  if (taken == 0) return false;
  // The archive moves on only now, after the fields have been copied out of its buffer.
  ar.Skip(taken);
  return true;
}

size_t CItem::LongestBufferedRecord() { return kLongestBufferedRecord; }

// Takes one record from raw bytes and returns how many it used, or 0 if they do not hold a whole
// record of the plain form. Every check comes before the first assignment, so a result of 0 leaves
// the item untouched and the caller can read the record the slower way.
size_t CItem::TakeBufferedRecord(const char* p, size_t size) {
  // The bytes of a current record with exactly the values this reader knows
  // and short strings: its heading, the integers, the string count.
  if constexpr (std::endian::native != std::endian::little) return 0;
  // Six empty strings make the shortest record, 100 + 6 + 20 = 126 bytes. This also keeps the
  // reads at fixed places below within the bytes.
  if (size < kRecordHead + kStringCount + kRecordTail) return 0;
  // The next records' bytes are fetched ahead: the lengths of the strings
  // are read one after the other, each waiting on the one before.
  for (size_t ahead = 256; ahead < 448 && ahead < size; ahead += 64) __builtin_prefetch(p + ahead);
  // Copied by memcpy because a record can start at any address, aligned or not.
  auto i32 = [p](size_t at) {
    int32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
  };
  // Marker, count of integers and count of strings lie at bytes 0, 8 and 96. The counts must match
  // exactly, since extra values are passed over only in LoadCurrentLayout.
  if (i32(0) != kCurrentMarker || i32(8) != kIntCount || i32(kRecordHead - 4) != kStringCount) return 0;
  // Every string is checked to lie whole in the bytes before anything is taken.
  const char* s = p + kRecordHead;
  const char* const last = p + size;
  const char* starts[kStringCount];
  uint8_t lengths[kStringCount];
  for (int k = 0; k < kStringCount; ++k) {
    if (s >= last) return 0;
    const uint8_t length = static_cast<uint8_t>(*s);
    // 0xFF is no length here but sends the record to the slower path, as does a string that runs
    // past the bytes at hand.
    if (length == 0xFF || static_cast<size_t>(last - s - 1) < length) return 0;
    lengths[k] = length;
    starts[k] = s + 1;
    s += 1 + length;
  }
  const size_t at = static_cast<size_t>(s - p);
  // The strings decide where the tail starts: at byte 106 when all six are empty, later by one for
  // each byte of text.
  if (size - at < kRecordTail || i32(at) != kTimeCount) return 0;
  auto text = [&](int k) { return std::string_view(starts[k], lengths[k]); };
  int32_t v[kIntCount];
  std::memcpy(v, p + 12, sizeof v);  // the stored order is the machine's
  // From here on nothing is refused; the bytes have passed every check.
  TakeInts(v);
  // The three fixed texts lie one after the other, with the length bytes of
  // the second and third between them: one search finds that none holds a
  // NUL (a zero length byte only sends them through their own searches).
  static_assert(kTitle == kId + 1 && kName == kTitle + 1);
  const bool mayHoldNul =
      std::memchr(starts[kId], '\0', static_cast<size_t>(starts[kName] + lengths[kName] - starts[kId])) != nullptr;
  auto cut = [mayHoldNul](char* dest, std::string_view src, size_t size) {
    if (mayHoldNul) CopyTextDbcsSafe(dest, src, size);
    else CopyNulFreeTextDbcsSafe(dest, src, size);
  };
  cut(m_szId, text(kId), sizeof m_szId);
  cut(m_szTitle, text(kTitle), sizeof m_szTitle);
  cut(m_szName, text(kName), sizeof m_szName);
  AssignText(m_strUserID, text(kUserId));
  AssignText(m_strFilePath, text(kFilePath));
  TakeKey(static_cast<DWORD>(v[kKeyPart1]), static_cast<DWORD>(v[kKeyPart2]), text(kKeyText));
  // Each time is stored low half first, so the four values are low and high of m_time, then low
  // and high of m_time2.
  uint32_t halves[2 * kTimeCount];
  std::memcpy(halves, p + at + 4, sizeof halves);
  m_time = FILETIME{halves[0], halves[1]};
  m_time2 = FILETIME{halves[2], halves[3]};
  return at + kRecordTail;
}

// v must hold all kIntCount values. The two key halves are left to TakeKey. The flags are stored
// plainly, so no other thread may use the item while it is loading.
void CItem::TakeInts(const int32_t* v) {
  m_nParent = v[kParent];
  m_nNext = v[kNext];
  m_nPrev = v[kPrev];
  m_nFirstChild = v[kFirstChild];
  m_nNumber = v[kNumber];
  m_nOffset = v[kBodyOffset];
  m_nLines = v[kLines];
  m_nKind = v[kKind];
  m_nReserve = v[kReservation];
  m_dwFlags = static_cast<DWORD>(v[kFlags]);
  m_nExtra = v[kExtra];
  m_nExtra2 = v[kExtra2];
  m_nTemplate = v[kTemplate];
  m_nLink = v[kLink];
  m_nPatrol = v[kPatrol];
  m_nUniqueId = v[kUniqueId];
  m_nPlaceTemplate = v[kPlaceTemplate];
  m_nSpare = v[kSpare];
  m_nSize = v[kSize];
}

// Reads a record whose first integer, the count c, has already been taken by Serialize. The key
// halves and the time come before the counted integers here.
void CItem::LoadOlderLayout(qv::CArchive& ar, int32_t c) {
  DWORD part1 = ar.ReadU32();
  DWORD part2 = ar.ReadU32();
  m_time = ReadOleDate(ar);
  ar.Require(static_cast<uint64_t>(c) * 4);
  m_nParent = ar.ReadI32();
  m_nNext = ar.ReadI32();
  m_nPrev = ar.ReadI32();
  m_nFirstChild = ar.ReadI32();
  m_nNumber = ar.ReadI32();
  m_nOffset = ar.ReadI32();
  m_nLines = ar.ReadI32();
  m_nKind = ar.ReadI32();
  m_nReserve = ar.ReadI32();
  m_dwFlags = ar.ReadU32();
  m_nExtra = ar.ReadI32();
  m_nExtra2 = ar.ReadI32();
  m_nTemplate = ar.ReadI32();
  // These values may be absent from the record, so they get their defaults first and the loop
  // overwrites those that c reaches.
  m_nLink = -1;
  m_nPatrol = 0;
  m_nUniqueId = 0;
  m_nPlaceTemplate = 0;
  m_nSpare = 0;
  m_nSize = -1;
  // With c = 15, positions 13 and 14 are read and set the link and the patrol value. Positions
  // past 18 are read and dropped, to stay in step with the file.
  for (int32_t pos = kOlderFixedInts; pos < c; ++pos) {
    int32_t x = ar.ReadI32();
    switch (pos) {
      case OlderPosition(kLink): m_nLink = x; break;
      case OlderPosition(kPatrol): m_nPatrol = x; break;
      case OlderPosition(kUniqueId): m_nUniqueId = x; break;
      case OlderPosition(kPlaceTemplate): m_nPlaceTemplate = x; break;
      case OlderPosition(kSpare): m_nSpare = x; break;
      case OlderPosition(kSize): m_nSize = x; break;
      default: break;
    }
  }

  int32_t m = ar.ReadI32();
  if (m < kOlderFixedStrings) BadRecord("older record with too few strings");
  ar.Require(static_cast<uint64_t>(m));
  std::string id = ar.ReadString();
  std::string title = ar.ReadString();
  std::string name = ar.ReadString();
  m_strUserID = ar.ReadString();
  // The path is optional in this layout; cleared so that an item loaded again does not keep its
  // old one.
  m_strFilePath.clear();
  std::string key;
  for (int32_t pos = kOlderFixedStrings; pos < m; ++pos) {
    // Position 4 is the file path and 5 the key text; further strings are passed over.
    if (pos == kFilePath) m_strFilePath = ar.ReadString();
    else if (pos == kKeyText) key = ar.ReadString();
    else ar.SkipString();
  }
  SetId(id.c_str());
  SetTitle(title.c_str());
  SetName(name.c_str());
  TakeKey(part1, part2, key);

  ar.ReadI32();  // not used
  // Only a send status entry has a second date in this layout. Reading one for another kind would
  // take bytes of whatever follows the record.
  m_time2 = m_nKind == KIND_SEND_STATUS ? ReadOleDate(ar) : FILETIME{};
}
