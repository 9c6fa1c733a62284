// The archive reader over arbitrary bytes: counted strings, counts and the
// object form with a registered class. Nothing may crash or allocate more
// than the input could hold, and what is read must write back the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Archive.h"

namespace {

// Runs a short script taken from the input against one archive. The low bit of the first byte
// permits back references; after that, each step reads a byte modulo 5 to pick a string, count,
// skip, object or plain integer read. New objects are kept, and after the loop, even one cut short
// by an ArchiveError, they go through a fresh archive and are compared. That comparison relies on
// Serialize storing and loading its two fields in the same order.
class CFuzzThing : public qv::CObject {
 public:
  static const qv::CRuntimeClass* Class();
  const qv::CRuntimeClass* GetRuntimeClass() const override { return Class(); }
  void Serialize(qv::CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteI32(value);
      ar.WriteString(text);
    } else {
      value = ar.ReadI32();
      text = ar.ReadString();
    }
  }
  int32_t value = 0;
  std::string text;
};

const qv::CRuntimeClass kFuzzThing{"CFuzzThing", 1, [] { return std::unique_ptr<qv::CObject>(new CFuzzThing); }};
const qv::CRuntimeClass* CFuzzThing::Class() {
  // The static initializer registers the class on the first call only, however often the fuzzer
  // enters in one process.
  static bool once = (qv::RegisterRuntimeClass(&kFuzzThing), true);
  (void)once;
  return &kFuzzThing;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFuzzThing::Class();
  if (size < 1) return 0;
  const bool allowBackRefs = data[0] & 1;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  qv::CArchive ar(bytes);
  ar.AllowBackReferences(allowBackRefs);
  std::vector<std::unique_ptr<qv::CObject>> kept;
  std::string rewritten;
  qv::CArchive out(&rewritten);
  try {
    for (int step = 0; step < 64 && ar.BytesLeft() > 0; ++step) {
      const uint8_t op = ar.ReadU8() % 5;
      if (op == 0) {
        std::string s = ar.ReadString();
        out.WriteString(s);
        std::string again;
        qv::CArchive w(&again);
        w.WriteString(s);
        // Close comes before the reader is built, so the reader sees the finished string.
        w.Close();
        qv::CArchive r(again);
        Check(r.ReadString() == s && r.BytesLeft() == 0);
      } else if (op == 1) {
        uint32_t n = ar.ReadCount();
        std::string again;
        qv::CArchive w(&again);
        w.WriteCount(n);
        w.Close();
        qv::CArchive r(again);
        Check(r.ReadCount() == n);
      } else if (op == 2) {
        uint64_t before = ar.BytesLeft();
        ar.SkipString();
        // Strictly less: even an empty string must use up input for its count.
        Check(ar.BytesLeft() < before);
      } else if (op == 3) {
        qv::CObject* earlier = nullptr;
        auto obj = ar.ReadObject(CFuzzThing::Class(), &earlier);
        // A result is either a new object, owned here, or a pointer to an earlier one, never both.
        // Both may be null. Only new objects join the kept list, so none is owned twice.
        Check(!(obj && earlier));
        if (earlier) Check(allowBackRefs && earlier->GetRuntimeClass() == CFuzzThing::Class());
        if (obj) kept.push_back(std::move(obj));
      } else {
        ar.ReadU32();
      }
    }
  } catch (const qv::ArchiveError&) {}
  // The objects read write back and read again to the same values.
  std::string objects;
  {
    qv::CArchive w(&objects);
    for (const auto& o : kept) w.WriteObject(o.get());
    w.Close();
  }
  qv::CArchive r(objects);
  for (const auto& o : kept) {
    auto back = r.ReadObject(CFuzzThing::Class());
    const auto* a = static_cast<const CFuzzThing*>(o.get());
    const auto* b = static_cast<const CFuzzThing*>(back.get());
    // Testing b first stops a null result before it is dereferenced.
    Check(b && a->value == b->value && a->text == b->text);
  }
  Check(r.BytesLeft() == 0);
  return 0;
}
