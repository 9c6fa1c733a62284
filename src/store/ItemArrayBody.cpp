// The body file of a place list: appending, reading back, the compaction of
// DeleteItem and the repairs of sizes that a list load or an append needs.
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/File.h"
#include "platform/ServedRequest.h"
#include "store/DisplayText.h"
#include "store/ItemArray.h"
#include "store/KindMaps.h"
#include "store/StoreDocument.h"
#include "store/StoreEvents.h"

namespace {

using qv::CriticalSectionLock;
using qv::File;

constexpr int64_t kMaxBodyFile = std::numeric_limits<int32_t>::max();
// Compaction copies through blocks of this size, never the whole tail at once.
constexpr size_t kCopyBlock = 1 << 20;
// A body up to this size is read without asking the file's length first.
constexpr int64_t kDirectRead = 64 * 1024;

constexpr const char* kNewSuffix = ".new";

bool HasBody(const CItem& r) { return r.m_nKind != KIND_MESSAGE_SHORTCUT && r.m_nSize > 0 && r.m_nOffset >= 0; }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

void Report(UINT id, const std::string& argument) {
  if (StoreDocument* doc = GetOpenDocument()) doc->PostEventToMainFrame(id, &argument);
}

// Copies [from, to) of source to the end of target.
void CopyRange(qv::StdioFile& source, File& target, int64_t from, int64_t to, std::vector<char>& block) {
  source.Seek(from, File::Whence::begin);
  while (from < to) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(to - from, static_cast<int64_t>(block.size())));
    const size_t got = source.Read(block.data(), n);
    if (got != n) throw qv::FileError(qv::FileCause::endOfFile, 0, source.GetFilePath());
    target.Write(block.data(), n);
    from += static_cast<int64_t>(n);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Names and holders

std::string CItemArray::GetIndexPath() const {
  std::lock_guard lock(m_pathMutex);
  return m_strIndexPath;
}

void CItemArray::SetIndexPath(const std::string& path) {
  std::lock_guard lock(m_pathMutex);
  m_strIndexPath = path;
}

std::string CItemArray::GetIndexFileName() const {
  const std::string path = GetIndexPath();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CItemArray::BodyPathOf(std::string_view indexPath) {
  // The name ends in '.', the kind letter, the number letter and digit.
  const size_t n = indexPath.size();
  if (n < 4 || indexPath[n - 4] != '.' || (n > 4 && indexPath[n - 5] == '/')) return {};
  std::string body(indexPath);
  body[n - 3] = static_cast<char>(body[n - 3] + 1);
  return body;
}

std::string CItemArray::GetDataFilePath() const { return BodyPathOf(GetIndexPath()); }

namespace {
uint64_t ThisThread() { return qv::CurrentThreadKey(); }
}  // namespace

// A slot whose count is above 0 is written only by the thread it names (a
// free one is taken under the cache lock), so its owner changes the count
// with a plain store; the acquire load of the count orders the read of the
// slot's thread after the store that named it.
void CItemArray::AddHolder() {
  const uint64_t self = ThisThread();
  for (Holder& h : m_holders) {
    const int32_t count = h.count.load(std::memory_order_acquire);
    if (count > 0 && h.thread.load(std::memory_order_relaxed) == self) {
      h.count.store(count + 1, std::memory_order_release);
      return;
    }
  }
  for (Holder& h : m_holders)
    if (h.count.load(std::memory_order_relaxed) == 0) {
      h.thread.store(self, std::memory_order_relaxed);
      h.count.store(1, std::memory_order_release);
      return;
    }
  m_nUnnamedHolds.fetch_add(1, std::memory_order_release);
}

void CItemArray::RemoveHolder() {
  const uint64_t self = ThisThread();
  for (Holder& h : m_holders) {
    const int32_t count = h.count.load(std::memory_order_acquire);
    if (count > 0 && h.thread.load(std::memory_order_relaxed) == self) {
      h.count.store(count - 1, std::memory_order_release);
      return;
    }
  }
  int32_t unnamed = m_nUnnamedHolds.load(std::memory_order_relaxed);
  while (unnamed > 0 && !m_nUnnamedHolds.compare_exchange_weak(unnamed, unnamed - 1, std::memory_order_release)) {}
}

bool CItemArray::IsHeldByAnotherThread() const {
  // Holds beyond the slots belong to threads that could not be named: they
  // count as another thread's.
  if (m_nUnnamedHolds.load(std::memory_order_acquire) > 0) return true;
  const uint64_t self = ThisThread();
  // A request served here for a waiting sender acts as that sender.
  const uint64_t served = qv::ServedSenderThread();
  for (const Holder& h : m_holders) {
    if (h.count.load(std::memory_order_acquire) <= 0) continue;
    const uint64_t holder = h.thread.load(std::memory_order_relaxed);
    if (holder != self && (served == 0 || holder != served)) return true;
  }
  return false;
}

bool CItemArray::RefuseIfHeldElsewhere() const {
  if (!IsHeldByAnotherThread()) return false;
  if (StoreDocument* doc = GetOpenDocument()) doc->RefuseWhileHeldElsewhere();
  return true;
}

// ---------------------------------------------------------------------------
// Writer

bool CItemArray::OpenWriterLocked(const std::string& path, bool* tooLong) {
  *tooLong = false;
  if (m_fileWriter.IsOpen()) return true;
  if (path.empty()) return false;
  if (!m_fileWriter.Open(path, File::modeCreate | File::modeNoTruncate | File::modeReadWrite | File::shareDenyWrite))
    return false;
  try {
    if (static_cast<int64_t>(m_fileWriter.SeekToEnd()) > kMaxBodyFile) {
      *tooLong = true;
      m_fileWriter.Abort();
      return false;
    }
  } catch (const qv::FileError&) {
    m_fileWriter.Abort();
    return false;
  }
  // A reader opened before may name a file that has been replaced since.
  m_fileReader.Abort();
  return true;
}

int CItemArray::RepairBodiesBeyond(int64_t length) {
  int repaired = 0;
  for (auto& item : m_items) {
    CItem& r = *item;
    if (!HasBody(r) || static_cast<int64_t>(r.m_nOffset) + r.m_nSize <= length) continue;
    r.m_nSize = 0;
    r.m_nLines = 0;
    ++repaired;
  }
  if (repaired) m_bDirty = TRUE;
  return repaired;
}

void CItemArray::ReportTooLong() const { Report(IDS_BODY_FILE_FULL, GetDataFilePath()); }

int CItemArray::OpenDataFile() {
  const std::string path = GetDataFilePath();
  bool opened, tooLong;
  int repaired = 0;
  {
    CriticalSectionLock items(m_csItems);
    CriticalSectionLock body(m_csBody);
    const bool wasOpen = m_fileWriter.IsOpen();
    opened = OpenWriterLocked(path, &tooLong);
    // New bodies go to the end of the file: no record may still claim bytes there.
    if (opened && !wasOpen) {
      try {
        repaired = RepairBodiesBeyond(static_cast<int64_t>(m_fileWriter.GetLength()));
      } catch (const qv::FileError&) {
        m_fileWriter.Abort();
        opened = false;
      }
    }
  }
  if (!opened) {
    if (tooLong) {
      ReportTooLong();
    } else if (StoreDocument* doc = GetOpenDocument()) {
      doc->AlertUser(IDS_CANNOT_OPEN, path);
    }
    return -3;
  }
  if (repaired) Report(IDS_BODIES_BEYOND_END, path);
  return 0;
}

void CItemArray::CloseDataFile() {
  CriticalSectionLock body(m_csBody);
  if (m_fileWriter.IsOpen()) m_fileWriter.Close();
}

int CItemArray::GetDataPosition() {
  CriticalSectionLock body(m_csBody);
  if (!m_fileWriter.IsOpen()) return -1;
  return static_cast<int>(m_fileWriter.GetPosition());
}

int CItemArray::WriteData(const void* bytes, size_t count) {
  {
    CriticalSectionLock body(m_csBody);
    if (!m_fileWriter.IsOpen()) return -3;
    const uint64_t position = m_fileWriter.GetPosition();
    if (static_cast<int64_t>(position + count) <= kMaxBodyFile) {
      const bool atEnd = position == m_fileWriter.GetLength();
      try {
        m_fileWriter.Write(bytes, count);
      } catch (const qv::FileError&) {
        // Leave no half body at the end of the file.
        if (atEnd) {
          try {
            m_fileWriter.SetLength(position);
            m_fileWriter.Seek(static_cast<int64_t>(position), File::Whence::begin);
          } catch (const qv::FileError&) {}
        }
        throw;
      }
      return static_cast<int>(count);
    }
  }
  ReportTooLong();
  return -3;
}

int CItemArray::WriteDataString(std::string_view text) { return WriteData(text.data(), text.size()); }

int CItemArray::WriteDataLines(const std::vector<std::string>& lines) {
  size_t total = 0;
  for (const auto& line : lines) total += line.size() + 2;
  std::string block;
  block.reserve(total);
  for (const auto& line : lines) {
    block += line;
    block += "\r\n";
  }
  return WriteDataString(block);
}

int CItemArray::ReadData(void* bytes, int count) {
  CriticalSectionLock body(m_csBody);
  if (!m_fileWriter.IsOpen() || count <= 0) return 0;
  return static_cast<int>(m_fileWriter.Read(bytes, static_cast<size_t>(count)));
}

char* CItemArray::ReadDataLine(char* buffer, int size) {
  CriticalSectionLock body(m_csBody);
  if (!m_fileWriter.IsOpen() || size <= 0) return nullptr;
  return m_fileWriter.ReadString(buffer, static_cast<size_t>(size));
}

void CItemArray::SeekData(int offset) {
  CriticalSectionLock body(m_csBody);
  if (m_fileWriter.IsOpen()) m_fileWriter.Seek(offset, File::Whence::begin);
}

void CItemArray::SeekDataToEnd() {
  CriticalSectionLock body(m_csBody);
  if (m_fileWriter.IsOpen()) m_fileWriter.SeekToEnd();
}

int CItemArray::GetDataLength() {
  CriticalSectionLock body(m_csBody);
  if (!m_fileWriter.IsOpen()) return -1;
  return static_cast<int>(std::min<uint64_t>(m_fileWriter.GetLength(), kMaxBodyFile));
}

void CItemArray::SetDataLength(int length) {
  CriticalSectionLock body(m_csBody);
  if (m_fileWriter.IsOpen() && length >= 0) m_fileWriter.SetLength(static_cast<uint64_t>(length));
}

// ---------------------------------------------------------------------------
// Reader

bool CItemArray::OpenReaderLocked(const std::string& path) {
  // Writes go straight to the file, so the reader sees every appended body;
  // the flush only gives back the writer's read-ahead.
  if (m_fileWriter.IsOpen()) m_fileWriter.Flush();
  if (m_fileReader.IsOpen()) return true;
  return !path.empty() && m_fileReader.Open(path, File::modeRead | File::shareDenyNone);
}

int CItemArray::OpenDataReader(int offset) {
  const std::string path = GetDataFilePath();
  {
    CriticalSectionLock body(m_csBody);
    if (OpenReaderLocked(path)) {
      try {
        m_fileReader.Seek(std::max(offset, 0), File::Whence::begin);
        return 0;
      } catch (const qv::FileError&) {
        m_fileReader.Abort();
      }
    }
  }
  Report(IDS_CANNOT_OPEN, path);
  return -3;
}

void CItemArray::CloseDataReader() {
  CriticalSectionLock body(m_csBody);
  m_fileReader.Abort();
}

void CItemArray::GetBodyText(std::string* out, int index) {
  out->clear();
  int64_t offset, size;
  {
    CriticalSectionLock items(m_csItems);
    const CItem* r = Rec(index);
    if (!r) return;
    offset = r->m_nOffset;
    size = r->m_nSize;
  }
  if (size <= 0 || offset < 0) return;
  const std::string path = GetDataFilePath();
  {
    CriticalSectionLock body(m_csBody);
    if (OpenReaderLocked(path)) {
      // The reader stays open between bodies; it is let go when the writer
      // opens, when the file is compacted and with the list.
      try {
        if (size > kDirectRead) {
          const int64_t length = static_cast<int64_t>(m_fileReader.GetLength());
          size = std::min(size, std::max<int64_t>(length - offset, 0));
        }
        if (size > 0) {
          out->resize(static_cast<size_t>(size));
          out->resize(m_fileReader.ReadAt(out->data(), static_cast<size_t>(size), static_cast<uint64_t>(offset)));
        }
      } catch (const qv::FileError&) {
        out->clear();
        m_fileReader.Abort();
      }
      return;
    }
  }
  Report(IDS_CANNOT_OPEN, path);
}

void CItemArray::GetDisplayText(std::string* out, int index) {
  DWORD flags;
  std::string filePath;
  {
    CriticalSectionLock items(m_csItems);
    const CItem* r = Rec(index);
    if (!r) {
      out->clear();
      return;
    }
    flags = r->GetFlags();
    if (flags & ITEM_HAS_MIME) filePath = r->m_strFilePath;
  }
  std::string raw;
  GetBodyText(&raw, index);
  *out = MakeDisplayText(raw, flags, filePath);
}

// ---------------------------------------------------------------------------
// Sizes

void CItemArray::RepairUnknownSizes() {
  bool unknown = false;
  for (const auto& item : m_items)
    if (item->m_nSize == -1) {
      unknown = true;
      break;
    }
  if (!unknown) return;
  File body;
  const std::string path = GetDataFilePath();
  if (path.empty() || !body.Open(path, File::modeRead | File::shareDenyNone)) return;
  int64_t length;
  try {
    length = static_cast<int64_t>(body.GetLength());
  } catch (const qv::FileError&) {
    return;
  }
  body.Abort();
  // A body reaches to the next larger offset of any record, or to the end of
  // the file: one sort and a binary search each instead of a scan each.
  std::vector<int32_t> offsets;
  offsets.reserve(m_items.size());
  for (const auto& item : m_items)
    if (item->m_nKind != KIND_MESSAGE_SHORTCUT) offsets.push_back(item->m_nOffset);
  std::sort(offsets.begin(), offsets.end());
  for (auto& item : m_items) {
    CItem& r = *item;
    if (r.m_nSize != -1) continue;
    if (r.m_nLines <= 0 || r.m_nOffset < 0 || r.m_nOffset >= length || r.m_nKind == KIND_MESSAGE_SHORTCUT) {
      r.m_nSize = 0;
    } else {
      auto next = std::upper_bound(offsets.begin(), offsets.end(), r.m_nOffset);
      const int64_t end = next != offsets.end() ? std::min<int64_t>(*next, length) : length;
      r.m_nSize = static_cast<int32_t>(end - r.m_nOffset);
    }
    m_bDirty = TRUE;
  }
}

// ---------------------------------------------------------------------------
// Compaction
//
// A deleted body is cut out by writing the compacted body file beside the old
// one ("<body>.new"), then the index file as it is after the delete
// ("<index>.new", which exists only once complete), and only then moving
// both over the old files. A load that finds "<index>.new" finishes the
// moves; one that finds only "<body>.new" removes it. A crash at any point
// therefore leaves either the old or the new pair.

void CItemArray::RecoverInterruptedCompaction(const std::string& indexPath) {
  const std::string body = BodyPathOf(indexPath);
  if (body.empty()) return;
  const std::string indexNew = indexPath + kNewSuffix, bodyNew = body + kNewSuffix;
  if (File::Exists(indexNew)) {
    if (File::Exists(bodyNew)) File::Replace(bodyNew, body);
    File::Replace(indexNew, indexPath);
    File::SyncFolder(FolderOf(indexPath));
  } else if (File::Exists(bodyNew)) {
    File::Remove(bodyNew);
  }
}

CItemArray::BodyCut CItemArray::PlanBodyCut(int index) const {
  BodyCut cut;
  const CItem& gone = *m_items[index];
  if (!HasBody(gone)) return cut;
  cut.offset = gone.m_nOffset;
  cut.end = cut.offset + gone.m_nSize;
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (static_cast<int>(i) == index) continue;
    CItem& r = *m_items[i];
    if (r.m_nKind == KIND_MESSAGE_SHORTCUT || r.m_nOffset < 0) continue;
    const int64_t start = r.m_nOffset;
    // A damaged index may hold bodies that overlap: then nothing is cut, so
    // that no other body is damaged or shifted into a neighbour.
    if (r.m_nSize > 0 && start < cut.end && start + r.m_nSize > cut.offset) return BodyCut{};
    if (start >= cut.end) cut.later.push_back(&r);
  }
  cut.active = true;
  return cut;
}

void CItemArray::ApplyBodyCut(const BodyCut& cut) {
  RunCompaction([&](int64_t length, Moves& moved) {
    const int64_t end = std::min(cut.end, length);
    if (cut.offset >= length) return;
    const int32_t shift = static_cast<int32_t>(end - cut.offset);
    moved.reserve(cut.later.size());
    for (CItem* r : cut.later) {
      moved.emplace_back(r, r->m_nOffset);
      r->m_nOffset -= shift;
    }
    if (end == length) {
      // The last body: the index file goes first, then the file is cut.
      // A crash in between leaves only unused bytes at the end.
      const std::string indexPath = GetIndexPath();
      if (Save(indexPath) != 1) throw qv::FileError(qv::FileCause::generic, 0, indexPath);
      qv::FilePoint("compaction.last.index-saved");
      m_fileWriter.SetLength(static_cast<uint64_t>(cut.offset));
      m_fileWriter.SeekToEnd();
      return;
    }
    WriteCompactedPair({{cut.offset, end}}, length, "compaction");
  });
}

// Callers hold m_csBody with the writer open.
void CItemArray::WriteCompactedPair(const std::vector<std::pair<int64_t, int64_t>>& ranges, int64_t length,
                                    const std::string& points) {
  const std::string path = GetDataFilePath(), indexPath = GetIndexPath();
  const std::string bodyNew = path + kNewSuffix, indexNew = indexPath + kNewSuffix;
  auto point = [&](const char* name) { qv::FilePoint((points + "." + name).c_str()); };
  File::Remove(bodyNew);
  File compacted;
  qv::FileError error(qv::FileCause::none, 0, bodyNew);
  if (!compacted.Open(bodyNew, File::modeCreate | File::modeReadWrite | File::shareExclusive, &error)) throw error;
  int64_t largest = 0, from = 0;
  for (const auto& range : ranges) {
    largest = std::max(largest, range.first - from);
    from = range.second;
  }
  largest = std::max(largest, length - from);
  std::vector<char> block(static_cast<size_t>(std::clamp<int64_t>(largest, 1, kCopyBlock)));
  from = 0;
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].first > from) CopyRange(m_fileWriter, compacted, from, ranges[i].first, block);
    if (i == 0) point("body-head-copied");
    from = ranges[i].second;
  }
  if (length > from) CopyRange(m_fileWriter, compacted, from, length, block);
  compacted.Flush();
  compacted.Close();
  point("body-written");
  File::Remove(indexNew);
  if (Save(indexNew) != 1 || !File::Exists(indexNew)) throw qv::FileError(qv::FileCause::generic, 0, indexNew);
  point("index-written");
  if (!File::Replace(bodyNew, path)) throw qv::FileError(qv::FileCause::generic, errno, path);
  point("body-replaced");
  File::Replace(indexNew, indexPath);
  File::SyncFolder(FolderOf(indexPath));
  point("index-replaced");
  // The handles still name the old file.
  m_fileReader.Abort();
  m_fileWriter.Abort();
  bool tooLong = false;
  OpenWriterLocked(path, &tooLong);
}

void CItemArray::RunCompaction(const std::function<void(int64_t length, Moves& moved)>& work) {
  const std::string path = GetDataFilePath();
  const std::string indexPath = GetIndexPath();
  if (path.empty()) return;
  bool failed = false;
  {
    CriticalSectionLock body(m_csBody);
    const bool writerWasOpen = m_fileWriter.IsOpen();
    bool tooLong = false;
    if (!OpenWriterLocked(path, &tooLong)) {
      // Skipped as when the writer cannot be opened: the body stays as a gap.
      if (StoreDocument* doc = GetOpenDocument()) doc->AlertUser(IDS_CANNOT_OPEN, path);
      return;
    }
    Moves moved;
    try {
      work(static_cast<int64_t>(m_fileWriter.GetLength()), moved);
    } catch (const qv::FileError&) {
      failed = true;
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    if (failed) {
      for (auto& [record, offset] : moved) record->m_nOffset = offset;
      File::Remove(indexPath + kNewSuffix);
      File::Remove(path + kNewSuffix);
      try {
        if (m_fileWriter.IsOpen()) m_fileWriter.SeekToEnd();
      } catch (const qv::FileError&) {
        m_fileWriter.Abort();
      }
    }
    if (!writerWasOpen && m_fileWriter.IsOpen()) m_fileWriter.Abort();
  }
  if (failed) Report(IDS_WRITE_FAILED, path);
}

// ---------------------------------------------------------------------------
// Delete batches

void CItemArray::BeginDeleteBatch() {
  CriticalSectionLock lock(m_csItems);
  ++m_nDeleteBatch;
}

void CItemArray::EndDeleteBatch() {
  CriticalSectionLock lock(m_csItems);
  if (m_nDeleteBatch == 0 || --m_nDeleteBatch > 0) return;
  std::vector<std::pair<int64_t, int64_t>> cuts;
  cuts.swap(m_batchCuts);
  if (!cuts.empty()) ApplyBatchCuts(std::move(cuts));
}

// Callers hold m_csItems.
void CItemArray::ApplyBatchCuts(std::vector<std::pair<int64_t, int64_t>> cuts) {
  if (GetDataFilePath().empty()) return;
  // The gone bodies as sorted ranges, neighbours joined.
  std::sort(cuts.begin(), cuts.end());
  std::vector<std::pair<int64_t, int64_t>> merged;
  for (const auto& c : cuts) {
    if (c.second <= c.first) continue;
    if (!merged.empty() && c.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, c.second);
    else merged.push_back(c);
  }
  // A damaged index may hold bodies that overlap a gone one: that range is
  // left as a gap, so that no kept body is damaged or shifted.
  auto rangeOf = [&](int64_t offset) {
    auto it = std::upper_bound(merged.begin(), merged.end(), std::make_pair(offset, INT64_MAX));
    return it == merged.begin() ? merged.end() : std::prev(it);
  };
  std::vector<bool> keep(merged.size(), false);
  for (const auto& item : m_items) {
    const CItem& r = *item;
    if (!HasBody(r)) continue;
    const int64_t start = r.m_nOffset, end = start + r.m_nSize;
    auto it = rangeOf(end - 1);
    while (it != merged.end() && it->second > start) {
      keep[static_cast<size_t>(it - merged.begin())] = true;
      if (it == merged.begin()) break;
      --it;
    }
  }
  std::vector<std::pair<int64_t, int64_t>> ranges;
  for (size_t i = 0; i < merged.size(); ++i)
    if (!keep[i]) ranges.push_back(merged[i]);
  if (ranges.empty()) return;

  RunCompaction([&](int64_t length, Moves& moved) {
    while (!ranges.empty() && ranges.back().first >= length) ranges.pop_back();
    if (ranges.empty()) return;
    ranges.back().second = std::min(ranges.back().second, length);
    // Each kept body moves down by the cut bytes before it.
    std::vector<int64_t> before(ranges.size() + 1, 0);
    for (size_t i = 0; i < ranges.size(); ++i) before[i + 1] = before[i] + (ranges[i].second - ranges[i].first);
    for (auto& item : m_items) {
      CItem& r = *item;
      if (r.m_nKind == KIND_MESSAGE_SHORTCUT || r.m_nOffset < 0) continue;
      auto it =
          std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(static_cast<int64_t>(r.m_nOffset), INT64_MAX));
      size_t wholly = static_cast<size_t>(it - ranges.begin());
      // Only ranges that end before the record move it (an empty body may lie inside one).
      if (wholly > 0 && ranges[wholly - 1].second > r.m_nOffset) --wholly;
      const int64_t shift = before[wholly];
      if (shift == 0) continue;
      moved.emplace_back(&r, r.m_nOffset);
      r.m_nOffset = static_cast<int32_t>(r.m_nOffset - shift);
    }
    WriteCompactedPair(ranges, length, "batch");
  });
}
