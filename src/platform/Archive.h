// The framework's archive: a buffered little-endian reader or writer over a
// File or a memory buffer, with counted strings, counts and the object form
// (run-time classes with schemas, one running number per archive).
// Every count and length is checked against the bytes left before anything is
// allocated.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/File.h"

namespace qv {

class ArchiveError : public std::runtime_error {
 public:
  enum class Cause { generic, endOfFile, badClass, badSchema, badIndex };
  ArchiveError(Cause cause, const std::string& what);
  Cause cause() const { return cause_; }

 private:
  Cause cause_;
};

class CArchive;
class CObject;

struct CRuntimeClass {
  const char* name;
  uint16_t schema;
  std::unique_ptr<CObject> (*create)();
};

// Registers a class for reading objects by name (done once per class, at start
// or on first use); a second registration of the same name is ignored.
void RegisterRuntimeClass(const CRuntimeClass* cls);
const CRuntimeClass* FindRuntimeClass(std::string_view name);

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const = 0;
  virtual void Serialize(CArchive& ar) = 0;
};

class CArchive {
 public:
  enum class Mode { load, store };
  static constexpr size_t kDefaultBuffer = 4096;

  // Over an open file, from its current position.
  CArchive(File& file, Mode mode, size_t bufferSize = kDefaultBuffer);
  // Loading from memory (the bytes must outlive the archive).
  explicit CArchive(std::string_view bytes);
  // Storing into memory.
  explicit CArchive(std::string* out);
  ~CArchive();  // does not flush; call Close() for a store
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return mode_ == Mode::load; }
  bool IsStoring() const { return mode_ == Mode::store; }

  // Raw bytes.
  void Write(const void* data, size_t size) {
    if (mode_ == Mode::store && buf_.size() - bufLen_ >= size) {
      std::memcpy(buf_.data() + bufLen_, data, size);
      bufLen_ += size;
      return;
    }
    WriteSlow(data, size);
  }
  void Read(void* data, size_t size) {  // throws endOfFile when short
    if (file_ && mode_ == Mode::load && bufLen_ - bufPos_ >= size) {
      std::memcpy(data, buf_.data() + bufPos_, size);
      bufPos_ += size;
      return;
    }
    ReadSlow(data, size);
  }
  // Bytes not yet read (loading).
  uint64_t BytesLeft() const {
    if (file_) return (bufLen_ - bufPos_) + fileLeft_;
    return memIn_.size() - memPos_;
  }
  // Throws endOfFile unless at least n bytes are left (loading).
  void Require(uint64_t n) const {
    if (BytesLeft() < n) ThrowEndOfFile();
  }
  // Passes over n bytes (loading); throws endOfFile when fewer are left.
  void Skip(uint64_t n) {
    if (file_ && mode_ == Mode::load && bufLen_ - bufPos_ >= n) {
      bufPos_ += static_cast<size_t>(n);
      return;
    }
    SkipSlow(n);
  }
  // Loading: the bytes read ahead and not taken yet, at least want of them
  // (or all that are left) when the buffer can hold them. A reader that
  // parses them itself takes them with Skip.
  std::string_view Buffered(size_t want) {
    if (file_ && mode_ == Mode::load && bufLen_ - bufPos_ >= want)
      return std::string_view(buf_.data() + bufPos_, bufLen_ - bufPos_);
    return BufferedSlow(want);
  }

  void WriteU8(uint8_t v) { Write(&v, 1); }
  void WriteU16(uint16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Write(b, 2);
  }
  void WriteU32(uint32_t v) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    Write(b, 4);
  }
  void WriteU64(uint64_t v) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    Write(b, 8);
  }
  void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
  void WriteI64(int64_t v) { WriteU64(static_cast<uint64_t>(v)); }
  void WriteDouble(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    WriteU64(bits);
  }
  uint8_t ReadU8() {
    uint8_t b;
    Read(&b, 1);
    return b;
  }
  uint16_t ReadU16() {
    uint8_t b[2];
    Read(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  uint32_t ReadU32() {
    uint8_t b[4];
    Read(b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
  }
  uint64_t ReadU64() {
    uint64_t lo = ReadU32();
    uint64_t hi = ReadU32();
    return lo | (hi << 32);
  }
  int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
  int64_t ReadI64() { return static_cast<int64_t>(ReadU64()); }
  double ReadDouble() {
    uint64_t bits = ReadU64();
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }

  // Counted string: a length byte; 0xFF + 16-bit length from 255; 0xFF, 0xFFFF
  // + 32-bit length from 65,534. 0xFFFE (another string form) is refused.
  void WriteString(std::string_view s);
  std::string ReadString();
  // The same into out, reusing its storage.
  void ReadString(std::string& out);
  // The same as a view: into the archive's buffer when the string lies there
  // whole, else into spill. Valid until the next read.
  std::string_view ReadStringView(std::string& spill) {
    // A short string that lies in the buffer whole with its length byte.
    if (file_ && mode_ == Mode::load && bufPos_ < bufLen_) {
      const uint8_t length = static_cast<uint8_t>(buf_[bufPos_]);
      if (length < 0xFF && bufLen_ - bufPos_ - 1 >= length) {
        const std::string_view view(buf_.data() + bufPos_ + 1, length);
        bufPos_ += 1 + static_cast<size_t>(length);
        return view;
      }
    }
    return ReadStringViewSlow(spill);
  }
  // Passes over one counted string without keeping it.
  void SkipString();

  // 16 bits, or 0xFFFF followed by 32 bits.
  void WriteCount(uint32_t n);
  uint32_t ReadCount();

  // Object form. A null pointer is written as 0.
  void WriteObject(const CObject* obj);
  // An object that is never written again in this archive (so no later
  // reference to it can follow): the same bytes as WriteObject, without
  // remembering the object. It still takes its number.
  void WriteObjectOnce(const CObject& obj);
  // Reads one object. A new object is created through its class's factory and
  // returned owned. expected (if not null) must match the class read, else
  // badClass. Null gives nullptr. A back-reference to an earlier object is
  // refused (badIndex) unless AllowBackReferences(true), in which case it is
  // returned through *backRef and the result is nullptr. Only objects read
  // while back-references are allowed can be referred back to.
  std::unique_ptr<CObject> ReadObject(const CRuntimeClass* expected, CObject** backRef = nullptr);
  // Reading many objects of one class without back-references: TRUE when
  // the next object is a new one of cls whose class was read before (its tag
  // is then taken and its number given, and the caller reads its fields at
  // once); FALSE, nothing taken, for anything else, which ReadObject reads.
  bool NextObjectOf(const CRuntimeClass* cls) {
    const uint16_t tag = ShortTagOf(cls);
    if (!tag) return false;
    const char* at;
    if (file_) {
      if (bufLen_ - bufPos_ < 2) return false;
      at = buf_.data() + bufPos_;
    } else {
      if (memIn_.size() - memPos_ < 2) return false;
      at = memIn_.data() + memPos_;
    }
    if (static_cast<uint16_t>(static_cast<uint8_t>(at[0]) | (static_cast<uint8_t>(at[1]) << 8)) != tag) return false;
    if (loadedNumbers_ > kMaxNumber) return false;  // ReadObject refuses it
    if (file_) bufPos_ += 2;
    else memPos_ += 2;
    ++loadedNumbers_;
    return true;
  }
  // The two bytes each such object starts with (the class's short tag),
  // or 0 when NextObjectOf takes none of cls now.
  uint16_t ShortTagOf(const CRuntimeClass* cls) const {
    if (allowBackRefs_ || mode_ != Mode::load || !cls || cls != lastClass_) return 0;
    return static_cast<uint16_t>(kClassTag | lastClassNumber_);
  }
  // Loading from memory: the bytes not read yet (empty for a file).
  std::string_view UnreadBytes() const {
    if (file_ || mode_ != Mode::load) return {};
    return memIn_.substr(memPos_);
  }
  // Loading from memory: takes count objects of cls that the caller read
  // itself from the first bytes of UnreadBytes() (each one's short tag
  // included), as count calls of NextObjectOf would have taken their tags.
  // FALSE, nothing taken, when NextObjectOf would have refused one of them.
  bool TakeObjectsOf(const CRuntimeClass* cls, uint32_t count, size_t bytes) {
    if (count == 0) return bytes == 0;
    if (file_ || !ShortTagOf(cls) || bytes > memIn_.size() - memPos_ || bytes < 2 * size_t{count}) return false;
    if (loadedNumbers_ > kMaxNumber || count - 1 > kMaxNumber - loadedNumbers_) return false;
    memPos_ += bytes;
    loadedNumbers_ += count;
    return true;
  }
  // Room for n more objects to be read (a hint; nothing is read).
  void ExpectObjects(size_t n) {
    if (allowBackRefs_) loadedObjects_.reserve(loadedObjects_.size() + n);
  }
  void AllowBackReferences(bool allow) { allowBackRefs_ = allow; }

  void Flush();  // store: writes the buffer out
  void Close();  // store: Flush; load: nothing more

 private:
  // Object tags: a new class, a class reference (this bit and its number),
  // the escape to 32-bit numbers and their class bit; the highest number.
  static constexpr uint16_t kNewClassTag = 0xFFFF;
  static constexpr uint16_t kClassTag = 0x8000;
  static constexpr uint16_t kBigObjectTag = 0x7FFF;
  static constexpr uint32_t kBigClassTag = 0x80000000u;
  static constexpr uint32_t kMaxNumber = 0x3FFFFFFE;

  [[noreturn]] static void ThrowEndOfFile();
  void FillTo(size_t n);
  void ReadSlow(void* data, size_t size);
  void SkipSlow(uint64_t n);
  std::string_view BufferedSlow(size_t want);
  void WriteSlow(const void* data, size_t size);
  std::string_view ReadStringViewSlow(std::string& spill);
  uint32_t ReadStringLength();
  void FlushBuffer();
  void WriteClassRef(const CRuntimeClass* cls);
  void WriteTag(uint32_t number, bool isClass);

  Mode mode_;
  File* file_ = nullptr;
  std::string* memOut_ = nullptr;
  std::string_view memIn_;
  size_t memPos_ = 0;
  std::vector<char> buf_;
  size_t bufPos_ = 0;
  size_t bufLen_ = 0;
  uint64_t fileLeft_ = 0;  // bytes of the file after the buffer (loading)

  // One running number for classes and objects.
  uint32_t nextNumber_ = 1;
  std::unordered_map<const CRuntimeClass*, uint32_t> storedClasses_;
  // Numbers of the objects stored so far, by address (open addressing: a
  // store of many objects needs no allocation per object).
  class ObjectNumbers {
   public:
    uint32_t Find(const CObject* obj) const;  // 0 when not stored
    void Insert(const CObject* obj, uint32_t number);

   private:
    size_t Slot(const CObject* obj) const;
    std::vector<std::pair<const CObject*, uint32_t>> slots_;
    size_t used_ = 0;
  };
  ObjectNumbers storedObjects_;
  // Loading: the number the next class or object read takes (0 stands for
  // no object), the classes read by number, and, while back-references are
  // allowed, the objects read by number.
  const CRuntimeClass* LoadedClass(uint32_t number) const;
  uint32_t TakeLoadNumber();
  void NoteLastClass(uint32_t number, const CRuntimeClass* cls);
  uint32_t loadedNumbers_ = 1;
  // The class read last, when its number has a short tag (kClassTag and the number).
  const CRuntimeClass* lastClass_ = nullptr;
  uint32_t lastClassNumber_ = 0;
  std::vector<std::pair<uint32_t, const CRuntimeClass*>> loadedClasses_;
  std::vector<CObject*> loadedObjects_;
  bool allowBackRefs_ = false;
};

}  // namespace qv
