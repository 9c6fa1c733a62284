/*
 * Stores and loads a tagged binary stream of strings, counts and objects, over a File or over
 * memory. Loading from a file goes through buf_, where bufPos_ to bufLen_ is unread and fileLeft_
 * counts what the file still holds; loading from memory moves only memPos_. Storing fills buf_ and
 * passes it on when full or flushed. Classes and objects draw on one number sequence, which the
 * storing and loading sides must advance in the same order, since later references are numbers
 * only. Failures found here are thrown as ArchiveError.
 */
#include "platform/Archive.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace qv {
namespace {

constexpr uint16_t kNullTag = 0;

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, const CRuntimeClass*> byName;
};

// The registry is built on first use, so classes can register during static initialisation
// whatever the order of the source files.
Registry& TheRegistry() {
  static Registry r;
  return r;
}

[[noreturn]] void Throw(ArchiveError::Cause cause, const char* what) { throw ArchiveError(cause, what); }

}  // namespace

ArchiveError::ArchiveError(Cause cause, const std::string& what) : std::runtime_error(what), cause_(cause) {}

void RegisterRuntimeClass(const CRuntimeClass* cls) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  // emplace keeps the first class registered under a name and ignores a later one. Only the
  // pointer is held, so the class must stay alive while it can be looked up.
  r.byName.emplace(cls->name, cls);
}

const CRuntimeClass* FindRuntimeClass(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.byName.find(std::string(name));
  return it == r.byName.end() ? nullptr : it->second;
}

CArchive::CArchive(File& file, Mode mode, size_t bufferSize)
    : mode_(mode), file_(&file), buf_(bufferSize ? bufferSize : kDefaultBuffer) {
  if (mode_ == Mode::load) {
    uint64_t len = file.GetLength();
    uint64_t pos = file.GetPosition();
    // Counting starts at the file's current position; a position past the end gives 0 instead of
    // wrapping round.
    fileLeft_ = len > pos ? len - pos : 0;
  }
}

CArchive::CArchive(std::string_view bytes) : mode_(Mode::load), memIn_(bytes) {}

CArchive::CArchive(std::string* out) : mode_(Mode::store), memOut_(out), buf_(kDefaultBuffer) {}

const CRuntimeClass* CArchive::LoadedClass(uint32_t number) const {
  // Binary search works because entries are appended with ever larger numbers from TakeLoadNumber.
  auto it = std::lower_bound(loadedClasses_.begin(), loadedClasses_.end(), number,
                             [](const auto& entry, uint32_t n) { return entry.first < n; });
  return it != loadedClasses_.end() && it->first == number ? it->second : nullptr;
}

void CArchive::NoteLastClass(uint32_t number, const CRuntimeClass* cls) {
  if (number < kBigObjectTag) {
    lastClass_ = cls;
    lastClassNumber_ = number;
  } else {
    // Such a number does not fit the short tag. Clearing the pointer keeps the older
    // lastClassNumber_ from being paired with this class.
    lastClass_ = nullptr;
  }
}

uint32_t CArchive::TakeLoadNumber() {
  if (loadedNumbers_ > kMaxNumber) Throw(ArchiveError::Cause::generic, "too many objects");
  return loadedNumbers_++;
}

// Nothing is flushed here: a storing archive needs Flush or Close first, or the bytes still in
// buf_ are lost.
CArchive::~CArchive() = default;

void CArchive::ThrowEndOfFile() { Throw(ArchiveError::Cause::endOfFile, "unexpected end of archive"); }

void CArchive::FillTo(size_t n) {
  // Makes at least n bytes available in the buffer (n <= buffer size).
  if (bufLen_ - bufPos_ >= n) return;
  // The unread rest moves to the front so that n bytes fit behind one another. With an 8-byte
  // buffer and 2 bytes unread, up to 6 more are then read. Views handed out earlier into buf_ no
  // longer hold their bytes.
  std::memmove(buf_.data(), buf_.data() + bufPos_, bufLen_ - bufPos_);
  bufLen_ -= bufPos_;
  bufPos_ = 0;
  while (bufLen_ < n && fileLeft_ > 0) {
    size_t want = buf_.size() - bufLen_;
    if (want > fileLeft_) want = static_cast<size_t>(fileLeft_);
    size_t got = file_->Read(buf_.data() + bufLen_, want);
    // The file ended before the length measured at the start, so nothing more is expected from it.
    if (got == 0) {
      fileLeft_ = 0;
      break;
    }
    bufLen_ += got;
    fileLeft_ -= got;
  }
  if (bufLen_ < n) Throw(ArchiveError::Cause::endOfFile, "unexpected end of archive");
}

void CArchive::ReadSlow(void* data, size_t size) {
  if (mode_ != Mode::load) Throw(ArchiveError::Cause::generic, "read from a storing archive");
  char* out = static_cast<char*>(data);
  if (!file_) {
    if (memIn_.size() - memPos_ < size) Throw(ArchiveError::Cause::endOfFile, "unexpected end of archive");
    if (size) std::memcpy(out, memIn_.data() + memPos_, size);
    memPos_ += size;
    return;
  }
  Require(size);
  while (size > 0) {
    // FillTo can supply no more than the buffer holds, so longer reads go in pieces: 20 bytes
    // through an 8-byte buffer take 8, 8 and 4.
    size_t chunk = size < buf_.size() ? size : buf_.size();
    FillTo(chunk);
    std::memcpy(out, buf_.data() + bufPos_, chunk);
    bufPos_ += chunk;
    out += chunk;
    size -= chunk;
  }
}

// Shows the bytes ahead without consuming them. The request is cut to what is left and to the
// buffer size, so the view can be shorter than want and callers must check its length. From memory
// it is the whole rest.
std::string_view CArchive::BufferedSlow(size_t want) {
  if (mode_ != Mode::load) return {};
  if (!file_) return memIn_.substr(memPos_);
  if (bufLen_ - bufPos_ < want && fileLeft_ > 0) {
    const uint64_t left = BytesLeft();
    FillTo(static_cast<size_t>(std::min<uint64_t>({want, left, buf_.size()})));
  }
  return std::string_view(buf_.data() + bufPos_, bufLen_ - bufPos_);
}

void CArchive::SkipSlow(uint64_t n) {
  if (mode_ != Mode::load) Throw(ArchiveError::Cause::generic, "skip in a storing archive");
  Require(n);
  if (!file_) {
    memPos_ += static_cast<size_t>(n);
    return;
  }
  uint64_t inBuffer = bufLen_ - bufPos_;
  if (n <= inBuffer) {
    bufPos_ += static_cast<size_t>(n);
    return;
  }
  // The file already stands behind the buffered bytes, so only the remainder is sought over.
  // Skipping 25 with 10 buffered drops those 10 and seeks 15 onward.
  n -= inBuffer;
  bufPos_ = bufLen_ = 0;
  file_->Seek(static_cast<int64_t>(n), File::Whence::current);
  fileLeft_ -= n;
}

void CArchive::FlushBuffer() {
  if (bufLen_ == 0) return;
  if (memOut_) memOut_->append(buf_.data(), bufLen_);
  else file_->Write(buf_.data(), bufLen_);
  bufLen_ = 0;
}

void CArchive::WriteSlow(const void* data, size_t size) {
  if (mode_ != Mode::store) Throw(ArchiveError::Cause::generic, "write to a loading archive");
  const char* in = static_cast<const char*>(data);
  while (size > 0) {
    // A full buffer is passed on only when more bytes arrive, so the last ones wait for a flush.
    if (bufLen_ == buf_.size()) FlushBuffer();
    size_t chunk = buf_.size() - bufLen_;
    if (chunk > size) chunk = size;
    std::memcpy(buf_.data() + bufLen_, in, chunk);
    bufLen_ += chunk;
    in += chunk;
    size -= chunk;
  }
}

void CArchive::WriteString(std::string_view s) {
  size_t n = s.size();
  // The length takes the shortest of three forms: 254 fits one byte, 300 is 0xFF and a 16-bit 300,
  // and 0xFFFE or more is 0xFF, 0xFFFF and 32 bits. 0xFFFE never goes out as a 16-bit length
  // because ReadStringLength refuses that value.
  if (n < 255) {
    WriteU8(static_cast<uint8_t>(n));
  } else if (n < 0xFFFE) {
    WriteU8(0xFF);
    WriteU16(static_cast<uint16_t>(n));
  } else {
    if (n > 0xFFFFFFFFu) Throw(ArchiveError::Cause::generic, "string too long");
    WriteU8(0xFF);
    WriteU16(0xFFFF);
    WriteU32(static_cast<uint32_t>(n));
  }
  Write(s.data(), n);
}

uint32_t CArchive::ReadStringLength() {
  uint32_t n = ReadU8();
  if (n == 0xFF) {
    n = ReadU16();
    if (n == 0xFFFE) Throw(ArchiveError::Cause::generic, "unsupported string form");
    if (n == 0xFFFF) n = ReadU32();
  }
  // The length is checked here because callers go on to size a string by it.
  Require(n);
  return n;
}

std::string CArchive::ReadString() {
  std::string s;
  ReadString(s);
  return s;
}

void CArchive::ReadString(std::string& out) {
  uint32_t n = ReadStringLength();
  out.resize(n);
  if (n) Read(out.data(), n);
}

// Avoids a copy when the whole string already lies in the buffer or in memory; otherwise it is
// read into spill. The view must be used before the next read, which can move the buffer, and
// before spill changes.
std::string_view CArchive::ReadStringViewSlow(std::string& spill) {
  const uint32_t n = ReadStringLength();
  if (mode_ == Mode::load && file_ && bufLen_ - bufPos_ >= n) {
    const std::string_view view(buf_.data() + bufPos_, n);
    bufPos_ += n;
    return view;
  }
  if (mode_ == Mode::load && !file_ && memIn_.size() - memPos_ >= n) {
    const std::string_view view(memIn_.data() + memPos_, n);
    memPos_ += n;
    return view;
  }
  spill.resize(n);
  if (n) Read(spill.data(), n);
  return spill;
}

void CArchive::SkipString() { Skip(ReadStringLength()); }

void CArchive::WriteCount(uint32_t n) {
  // 0xFFFF marks the long form, so a count of 65535 is itself written as the mark and 32 bits.
  if (n < 0xFFFF) {
    WriteU16(static_cast<uint16_t>(n));
  } else {
    WriteU16(0xFFFF);
    WriteU32(n);
  }
}

uint32_t CArchive::ReadCount() {
  uint16_t w = ReadU16();
  if (w != 0xFFFF) return w;
  return ReadU32();
}

void CArchive::WriteTag(uint32_t number, bool isClass) {
  if (number < kBigObjectTag) {
    WriteU16(static_cast<uint16_t>(isClass ? (kClassTag | number) : number));
  } else {
    WriteU16(kBigObjectTag);
    WriteU32(isClass ? (kBigClassTag | number) : number);
  }
}

// The first use of a class writes schema and name and takes a number; later uses write only that
// number with the class bit set.
void CArchive::WriteClassRef(const CRuntimeClass* cls) {
  auto it = storedClasses_.find(cls);
  if (it != storedClasses_.end()) {
    WriteTag(it->second, true);
    return;
  }
  WriteU16(kNewClassTag);
  WriteU16(cls->schema);
  size_t len = std::strlen(cls->name);
  WriteU16(static_cast<uint16_t>(len));
  Write(cls->name, len);
  if (nextNumber_ > kMaxNumber) Throw(ArchiveError::Cause::generic, "too many objects");
  storedClasses_[cls] = nextNumber_++;
}

size_t CArchive::ObjectNumbers::Slot(const CObject* obj) const {
  uint64_t h = reinterpret_cast<uintptr_t>(obj) * 0x9E3779B97F4A7C15ull;
  // The mask works only while the slot count is a power of two, which Insert keeps by starting at
  // 64 and doubling.
  return static_cast<size_t>(h >> 32) & (slots_.size() - 1);
}

uint32_t CArchive::ObjectNumbers::Find(const CObject* obj) const {
  if (slots_.empty()) return 0;
  // The probe ends because Insert leaves at least half of the slots empty. 0 can mean "not
  // stored", as it is also the tag of a null object.
  for (size_t i = Slot(obj);; i = (i + 1) & (slots_.size() - 1)) {
    if (slots_[i].first == obj) return slots_[i].second;
    if (!slots_[i].first) return 0;
  }
}

void CArchive::ObjectNumbers::Insert(const CObject* obj, uint32_t number) {
  // Growth comes before the table passes half full: the 33rd object in 64 slots moves it to 128.
  // Slots depend on the size, so the old entries are inserted anew, and used_ starts again from 0
  // to count them.
  if ((used_ + 1) * 2 > slots_.size()) {
    std::vector<std::pair<const CObject*, uint32_t>> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    for (const auto& e : old)
      if (e.first) Insert(e.first, e.second);
  }
  size_t i = Slot(obj);
  while (slots_[i].first) i = (i + 1) & (slots_.size() - 1);
  slots_[i] = {obj, number};
  ++used_;
}

void CArchive::WriteObject(const CObject* obj) {
  if (!obj) {
    WriteU16(kNullTag);
    return;
  }
  if (uint32_t number = storedObjects_.Find(obj)) {
    WriteTag(number, false);
    return;
  }
  WriteClassRef(obj->GetRuntimeClass());
  if (nextNumber_ > kMaxNumber) Throw(ArchiveError::Cause::generic, "too many objects");
  // The number is given before Serialize, so an object that reaches itself through its members
  // writes a reference instead of recursing. ReadObject numbers in the same order.
  storedObjects_.Insert(obj, nextNumber_++);
  const_cast<CObject*>(obj)->Serialize(*this);
}

void CArchive::WriteObjectOnce(const CObject& obj) {
  WriteClassRef(obj.GetRuntimeClass());
  if (nextNumber_ > kMaxNumber) Throw(ArchiveError::Cause::generic, "too many objects");
  // The number is used up though the object is not remembered, because the loading side counts it
  // as well. Writing the same object again stores it in full.
  ++nextNumber_;
  const_cast<CObject&>(obj).Serialize(*this);
}

std::unique_ptr<CObject> CArchive::ReadObject(const CRuntimeClass* expected, CObject** backRef) {
  if (backRef) *backRef = nullptr;
  uint16_t tag = ReadU16();
  uint32_t obTag;
  // Short tags are widened by moving the class bit up 16 places, so the checks below treat both
  // forms alike.
  if (tag == kBigObjectTag) obTag = ReadU32();
  else obTag = (static_cast<uint32_t>(tag & kClassTag) << 16) | (tag & 0x7FFF);

  const CRuntimeClass* cls = nullptr;
  if (tag == kNewClassTag) {
    uint16_t schema = ReadU16();
    uint16_t len = ReadU16();
    Require(len);
    std::string name(len, '\0');
    if (len) Read(name.data(), len);
    cls = FindRuntimeClass(name);
    if (!cls) Throw(ArchiveError::Cause::badClass, "unknown class in archive");
    if (cls->schema != schema) Throw(ArchiveError::Cause::badSchema, "unknown schema in archive");
    // The class takes its number before the object does: if the next number is 7, the class gets
    // 7, this object 8 and a further object of that class 9.
    const uint32_t number = TakeLoadNumber();
    loadedClasses_.emplace_back(number, cls);
    NoteLastClass(number, cls);
  } else if (obTag & kBigClassTag) {
    uint32_t n = obTag & ~kBigClassTag;
    cls = n == 0 || n >= loadedNumbers_ ? nullptr : LoadedClass(n);
    if (!cls) Throw(ArchiveError::Cause::badIndex, "bad class reference in archive");
    NoteLastClass(n, cls);
  } else {
    if (obTag == 0) return nullptr;
    // Every number below the next one that is not a class is an object's.
    if (obTag >= loadedNumbers_ || LoadedClass(obTag))
      Throw(ArchiveError::Cause::badIndex, "bad object reference in archive");
    if (!allowBackRefs_) Throw(ArchiveError::Cause::badIndex, "object back-reference in archive");
    CObject* earlier = obTag < loadedObjects_.size() ? loadedObjects_[obTag] : nullptr;
    if (!earlier) Throw(ArchiveError::Cause::badIndex, "bad object reference in archive");
    if (expected && earlier->GetRuntimeClass() != expected)
      Throw(ArchiveError::Cause::badClass, "object of another class in archive");
    // Null is returned here as for a stored null object; only backRef tells the two apart. The
    // earlier object stays with its owner.
    if (backRef) *backRef = earlier;
    return nullptr;
  }
  // The class must match exactly; a derived class is refused as well.
  if (expected && cls != expected) Throw(ArchiveError::Cause::badClass, "object of another class in archive");
  std::unique_ptr<CObject> obj = cls->create();
  const uint32_t number = TakeLoadNumber();
  // Objects are remembered only where a later one may refer back to them.
  if (allowBackRefs_) {
    // The table is indexed by number, so the places of classes stay null. Its pointers do not own,
    // and the caller must keep a loaded object alive as long as a later reference to it can be
    // read.
    if (loadedObjects_.size() <= number) loadedObjects_.resize(number + 1, nullptr);
    loadedObjects_[number] = obj.get();
  }
  obj->Serialize(*this);
  return obj;
}

void CArchive::Flush() {
  if (mode_ == Mode::store) FlushBuffer();
}

void CArchive::Close() { Flush(); }

}  // namespace qv
