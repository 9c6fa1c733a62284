/*
 * Pins the exact bytes of the archive format and the way damaged input is refused. Store runs a
 * writing lambda against an archive over a string, and the result is compared with bytes assembled
 * by hand through Le16 and Le32, then read back by a second archive. CThing and COther are two
 * small registered classes, so that object records, class references and numbering can be checked.
 * LoadCause reads damaged bytes until the archive throws and hands back the cause. The later tests
 * repeat the reading over a real file with a tiny buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "platform/File.h"
#include "support/TempDir.h"

using qv::ArchiveError;
using qv::CArchive;

namespace {

// A registered test class: one int of its own.
class CThing : public qv::CObject {
 public:
  static const qv::CRuntimeClass* Class();
  const qv::CRuntimeClass* GetRuntimeClass() const override { return Class(); }
  // One function serves both directions, so the stored and the loaded layout cannot drift apart.
  // The value takes four bytes, which the expected strings below show as Le32.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar.WriteI32(value);
    else value = ar.ReadI32();
  }
  int32_t value = 0;
};

class COther : public qv::CObject {
 public:
  static const qv::CRuntimeClass* Class();
  const qv::CRuntimeClass* GetRuntimeClass() const override { return Class(); }
  void Serialize(CArchive&) override {}
};

// The second member is the schema number stored with a new class: 1 here, 2 for COther. The lambda
// makes the empty object that a load then fills.
const qv::CRuntimeClass kThing{"CThing", 1, [] { return std::unique_ptr<qv::CObject>(new CThing); }};
const qv::CRuntimeClass kOther{"COther", 2, [] { return std::unique_ptr<qv::CObject>(new COther); }};
// The static local registers kThing on the first call and never again, however often Class() runs.
// A test that loads objects by name must therefore have reached this function first.
const qv::CRuntimeClass* CThing::Class() {
  static bool once = (qv::RegisterRuntimeClass(&kThing), true);
  (void)once;
  return &kThing;
}
const qv::CRuntimeClass* COther::Class() {
  static bool once = (qv::RegisterRuntimeClass(&kOther), true);
  (void)once;
  return &kOther;
}

// Low byte first: 0x8001 becomes 01 80.
std::string Le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string Le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
  return s;
}

// The archive's destructor runs only after the return value has been set up, so Close is called
// explicitly to finish the output while the string can still take it.
template <typename F>
std::string Store(F write) {
  std::string out;
  CArchive ar(&out);
  write(ar);
  ar.Close();
  return out;
}

// The loop has no exit but an exception, so even well-formed bytes end with a cause: once they run
// out, the next read reports endOfFile. Both classes are registered first, otherwise a test of a
// wrong schema or a wrong class could fail merely because the name is unknown.
ArchiveError::Cause LoadCause(const std::string& bytes, const qv::CRuntimeClass* expected = nullptr) {
  CThing::Class();
  COther::Class();
  CArchive ar(bytes);
  try {
    for (;;) ar.ReadObject(expected);
  } catch (const ArchiveError& e) {
    return e.cause();
  }
}

}  // namespace

// The integer bytes run from 01 to 0F without a gap, so a swapped order or a wrong width shows up
// at once.
TEST(ArchiveValues, IntegersAndDoublesAreLittleEndian) {
  std::string bytes = Store([](CArchive& ar) {
    ar.WriteU8(0x01);
    ar.WriteU16(0x0302);
    ar.WriteU32(0x07060504);
    ar.WriteU64(0x0F0E0D0C0B0A0908ull);
    ar.WriteI32(-2);
    ar.WriteDouble(1.5);
  });
  // The lengths are given because a plain literal would end at its first NUL. -2 is 0xFFFFFFFE,
  // stored as FE FF FF FF; 1.5 is 0x3FF8000000000000, so its six zero bytes come first and F8 3F
  // last.
  EXPECT_EQ(bytes, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", 15) +
                       "\xFE\xFF\xFF\xFF" + std::string("\0\0\0\0\0\0\xF8\x3F", 8));
  CArchive ar(bytes);
  EXPECT_EQ(ar.ReadU8(), 0x01);
  EXPECT_EQ(ar.ReadU16(), 0x0302);
  EXPECT_EQ(ar.ReadU32(), 0x07060504u);
  EXPECT_EQ(ar.ReadU64(), 0x0F0E0D0C0B0A0908ull);
  EXPECT_EQ(ar.ReadI32(), -2);
  EXPECT_EQ(ar.ReadDouble(), 1.5);
  EXPECT_EQ(ar.BytesLeft(), 0u);
  try {
    ar.ReadU8();
    ADD_FAILURE() << "reading past the end must throw";
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.cause(), ArchiveError::Cause::endOfFile);
  }
}

// A length byte of 0xFF announces a 16-bit length, and a 16-bit 0xFFFF announces a 32-bit one. The
// value 0xFFFE in the 16-bit field marks another string form, so 0xFFFD is the longest length
// stored there. A length of 255 gives FF FF 00, and 65,534 gives FF FF FF FE FF 00 00.
TEST(ArchiveStrings, EachLengthFormStartsWhereTheFrameworkStartsIt) {
  struct Case {
    const char* form;
    size_t length;
    std::string header;
  };
  const Case cases[] = {
      {"empty string is one zero byte", 0, std::string(1, '\0')},
      {"254 bytes still fit the length byte", 254, "\xFE"},
      {"255 bytes need the 16-bit form", 255, "\xFF" + Le16(255)},
      {"65,533 bytes are the longest 16-bit form", 0xFFFD, "\xFF" + Le16(0xFFFD)},
      {"65,534 bytes need the 32-bit form, never the 0xFFFE marker", 0xFFFE, "\xFF\xFF\xFF" + Le32(0xFFFE)},
      {"65,536 bytes", 0x10000, "\xFF\xFF\xFF" + Le32(0x10000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    std::string text(c.length, 'a');
    if (c.length) text[c.length - 1] = '\0';  // an embedded NUL is kept
    std::string bytes = Store([&](CArchive& ar) { ar.WriteString(text); });
    EXPECT_EQ(bytes.substr(0, c.header.size()), c.header);
    EXPECT_EQ(bytes.size(), c.header.size() + c.length);
    CArchive ar(bytes);
    EXPECT_EQ(ar.ReadString(), text);
    // Skipping has to take the length header as well as the text, in each of the three forms.
    CArchive skip(bytes);
    skip.SkipString();
    EXPECT_EQ(skip.BytesLeft(), 0u);
  }
}

// Each case claims more bytes than follow it, except the marker case, which is refused as generic
// because 0xFFFE is no length at all. For example, FF 04 00 promises four bytes and only "abc" is
// there.
TEST(ArchiveStrings, BadLengthsAreRefusedBeforeAnythingIsAllocated) {
  struct Case {
    const char* fault;
    std::string bytes;
    ArchiveError::Cause cause;
  };
  const Case cases[] = {
      {"the 0xFFFE marker of another string form", "\xFF\xFE\xFF" + std::string(10, 'a'), ArchiveError::Cause::generic},
      {"a 4 GB length in a short archive", "\xFF\xFF\xFF" + Le32(0xFFFFFFFF) + "abc", ArchiveError::Cause::endOfFile},
      {"a 16-bit length one byte longer than the rest", "\xFF" + Le16(4) + "abc", ArchiveError::Cause::endOfFile},
      {"a length byte with nothing after it", "\x05", ArchiveError::Cause::endOfFile},
      {"a cut 16-bit length", "\xFF\x01", ArchiveError::Cause::endOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // The first pass reads and the second skips: a skip that moved on without checking the length
    // would hide the damage.
    for (int skip = 0; skip < 2; ++skip) {
      CArchive ar(c.bytes);
      try {
        if (skip) ar.SkipString();
        else ar.ReadString();
        ADD_FAILURE() << "accepted";
      } catch (const ArchiveError& e) {
        EXPECT_EQ(e.cause(), c.cause);
      }
    }
  }
}

// A count up to 0xFFFE takes two bytes. 0xFFFF is the escape, so the count 0xFFFF itself needs the
// long form and is stored as FF FF FF FF 00 00.
TEST(ArchiveCounts, SixteenBitsOrTheEscapeAndThirtyTwo) {
  std::string bytes = Store([](CArchive& ar) {
    ar.WriteCount(0);
    ar.WriteCount(0xFFFE);
    ar.WriteCount(0xFFFF);
    ar.WriteCount(0x12345678);
  });
  EXPECT_EQ(bytes, Le16(0) + Le16(0xFFFE) + Le16(0xFFFF) + Le32(0xFFFF) + Le16(0xFFFF) + Le32(0x12345678));
  CArchive ar(bytes);
  EXPECT_EQ(ar.ReadCount(), 0u);
  EXPECT_EQ(ar.ReadCount(), 0xFFFEu);
  EXPECT_EQ(ar.ReadCount(), 0xFFFFu);
  EXPECT_EQ(ar.ReadCount(), 0x12345678u);
}

// Classes and objects draw from the same sequence of numbers. The first CThing brings a full class
// record (0xFFFF, schema, name length, name); the second needs only 0x8000 plus the class number
// 1, which is 0x8001. A null object is a zero tag and takes no number. Writing b a second time
// stores just its number, 3.
TEST(ArchiveObjects, NewClassThenClassReferenceWithOneRunningNumber) {
  CThing a, b;
  a.value = 7;
  b.value = 8;
  std::string bytes = Store([&](CArchive& ar) {
    ar.WriteObject(&a);
    ar.WriteObject(nullptr);
    ar.WriteObject(&b);
    ar.WriteObject(&b);
  });
  // Class = 1, a = 2, b = 3.
  const std::string expected =
      Le16(0xFFFF) + Le16(1) + Le16(6) + "CThing" + Le32(7) + Le16(0) + Le16(0x8001) + Le32(8) + Le16(3);
  EXPECT_EQ(bytes, expected);

  CArchive ar(bytes);
  auto first = ar.ReadObject(CThing::Class());
  ASSERT_TRUE(first);
  EXPECT_EQ(static_cast<CThing*>(first.get())->value, 7);
  EXPECT_EQ(ar.ReadObject(CThing::Class()), nullptr);
  auto second = ar.ReadObject(CThing::Class());
  ASSERT_TRUE(second);
  EXPECT_EQ(static_cast<CThing*>(second.get())->value, 8);
  // Without AllowBackReferences, a repeated object is an error even though its number is valid.
  try {
    ar.ReadObject(CThing::Class());
    ADD_FAILURE() << "a back-reference was accepted";
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.cause(), ArchiveError::Cause::badIndex);
  }

  // When back-references are allowed, ReadObject still returns null for one, because the object
  // already has an owner, and passes a plain pointer through the second argument. That pointer is
  // y's object, so y has to stay alive while it is used.
  CArchive allowing(bytes);
  allowing.AllowBackReferences(true);
  auto x = allowing.ReadObject(nullptr);
  allowing.ReadObject(nullptr);
  auto y = allowing.ReadObject(nullptr);
  qv::CObject* again = nullptr;
  EXPECT_EQ(allowing.ReadObject(nullptr, &again), nullptr);
  EXPECT_EQ(again, y.get());
}

// A short reference to class 0x7FFF would be 0x8000 | 0x7FFF = 0xFFFF, the tag of a new class, and
// a short object reference 0x8000 would have the class bit set. Both are therefore written as the
// tag 0x7FFF and a 32-bit value, in which bit 31 marks a class: 0x80007FFF against 0x00008000.
TEST(ArchiveObjects, NumbersFromTheBigRangeUseTheThirtyTwoBitTags) {
  // The class takes 1 and 0x7FFD things take 2 to 0x7FFE: the next class
  // gets 0x7FFF, and every reference from there on needs the long forms.
  std::vector<CThing> things(0x7FFD);
  COther other1, other2;
  std::string bytes = Store([&](CArchive& ar) {
    for (auto& t : things) ar.WriteObject(&t);
    ar.WriteObject(&other1);  // class number 0x7FFF, object 0x8000
    ar.WriteObject(&other2);  // class reference 0x7FFF
    ar.WriteObject(&other1);  // object reference 0x8000
  });
  // COther stores no fields, so the end of the archive is tags alone: 12 bytes for the class
  // record with its six-letter name, then two long references of 6 bytes each, 24 in all.
  const size_t tail = 2 + 2 + 2 + 6 + (2 + 4) + (2 + 4);
  ASSERT_GT(bytes.size(), tail);
  EXPECT_EQ(bytes.substr(bytes.size() - tail), Le16(0xFFFF) + Le16(2) + Le16(6) + "COther" + Le16(0x7FFF) +
                                                   Le32(0x80007FFF) + Le16(0x7FFF) + Le32(0x8000));
  CArchive ar(bytes);
  ar.AllowBackReferences(true);
  // Each CThing is dropped as soon as it is read, but its number stays used up; otherwise the
  // references at the end would not match.
  for (size_t i = 0; i < things.size(); ++i) ASSERT_TRUE(ar.ReadObject(CThing::Class()));
  auto o1 = ar.ReadObject(COther::Class());
  auto o2 = ar.ReadObject(COther::Class());
  ASSERT_TRUE(o1 && o2);
  qv::CObject* ref = nullptr;
  ar.ReadObject(COther::Class(), &ref);
  EXPECT_EQ(ref, o1.get());
  EXPECT_EQ(ar.BytesLeft(), 0u);
}

// The valid prefix in thing takes number 1 for the class and 2 for the object. So 0x8002 asks for
// a class and finds an object, while 0x0001 asks for an object and finds a class. The big
// reference to 2 does name an object, and is refused because LoadCause leaves back-references off.
TEST(ArchiveObjects, MalformedObjectFormsAreRefusedWithTheirCause) {
  const std::string thing = Le16(0xFFFF) + Le16(1) + Le16(6) + "CThing" + Le32(1);
  struct Case {
    const char* fault;
    std::string bytes;
    ArchiveError::Cause cause;
    const qv::CRuntimeClass* expected;
  };
  const Case cases[] = {
      {"unknown class name", Le16(0xFFFF) + Le16(1) + Le16(5) + "CNone", ArchiveError::Cause::badClass, nullptr},
      {"known class with another schema", Le16(0xFFFF) + Le16(2) + Le16(6) + "CThing" + Le32(1),
       ArchiveError::Cause::badSchema, nullptr},
      {"class reference to a number never given", Le16(0x8005), ArchiveError::Cause::badIndex, nullptr},
      {"class reference to an object's number", thing + Le16(0x8002), ArchiveError::Cause::badIndex, nullptr},
      {"object reference to a class's number", thing + Le16(0x0001), ArchiveError::Cause::badIndex, nullptr},
      {"big class reference to an unknown number", Le16(0x7FFF) + Le32(0x80001234), ArchiveError::Cause::badIndex,
       nullptr},
      {"big object reference", thing + Le16(0x7FFF) + Le32(2), ArchiveError::Cause::badIndex, nullptr},
      {"object of another class than asked for", Le16(0xFFFF) + Le16(2) + Le16(6) + "COther",
       ArchiveError::Cause::badClass, &kThing},
      {"class name longer than the archive", Le16(0xFFFF) + Le16(1) + Le16(200) + "CThing",
       ArchiveError::Cause::endOfFile, nullptr},
      {"object cut inside its fields", Le16(0xFFFF) + Le16(1) + Le16(6) + "CThing" + "\x01\x00",
       ArchiveError::Cause::endOfFile, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    EXPECT_EQ(LoadCause(c.bytes, c.expected), c.cause);
  }
}

TEST(ArchiveFile, ReadsAndSkipsAcrossBufferBoundaries) {
  qvtest::TempDir dir;
  const std::string path = dir.file("a");
  // The different last byte shows that the string was read to its very end and not just to the
  // right length.
  std::string big(5000, 'b');
  big[4999] = 'z';
  {
    // The block closes the writing side before the same path is opened for reading.
    qv::File f;
    ASSERT_TRUE(f.Open(path, qv::File::modeCreate | qv::File::modeReadWrite));
    // With a 16-byte buffer, the 5,000-byte string needs many refills, both when it is read and
    // when it is skipped.
    CArchive ar(f, CArchive::Mode::store, 16);
    for (int i = 0; i < 10; ++i) ar.WriteU32(static_cast<uint32_t>(i));
    ar.WriteString(big);
    ar.WriteString("skipped");
    ar.WriteU32(0xCAFEF00D);
    ar.WriteString(big);
    ar.Close();
  }
  qv::File f;
  ASSERT_TRUE(f.Open(path, qv::File::modeRead));
  CArchive ar(f, CArchive::Mode::load, 16);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(ar.ReadU32(), static_cast<uint32_t>(i));
  EXPECT_EQ(ar.ReadString(), big);
  ar.SkipString();
  // This value comes out right only if the skip ended exactly after "skipped", 8 bytes further on
  // with its length byte.
  EXPECT_EQ(ar.ReadU32(), 0xCAFEF00Du);
  ar.SkipString();
  EXPECT_EQ(ar.BytesLeft(), 0u);
  EXPECT_THROW(ar.ReadU8(), ArchiveError);
  EXPECT_THROW(ar.Skip(1), ArchiveError);

  std::string out;
  CArchive storing(&out);
  EXPECT_THROW(storing.ReadU32(), ArchiveError) << "a storing archive cannot be read";
}

TEST(ArchiveFile, BufferedShowsTheBytesAheadAndFetchesMoreWhenAsked) {
  qvtest::TempDir dir;
  const std::string path = dir.file("a");
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += static_cast<char>('A' + i % 26);
  qvtest::WriteFileBytes(path, bytes);
  qv::File f;
  ASSERT_TRUE(f.Open(path, qv::File::modeRead));
  CArchive ar(f, CArchive::Mode::load, 16);
  ar.Skip(10);
  // 6 bytes are left in the buffer; asking for 10 fetches more.
  std::string_view ahead = ar.Buffered(10);
  ASSERT_GE(ahead.size(), 10u);
  EXPECT_EQ(ahead.substr(0, 10), std::string_view(bytes).substr(10, 10));
  // No more than the buffer holds, and nothing is taken by looking.
  EXPECT_LE(ar.Buffered(100).size(), 16u);
  // Had either look at the buffer moved the position, this would not be the byte at offset 10.
  EXPECT_EQ(ar.ReadU8(), static_cast<uint8_t>(bytes[10]));
  // One byte read and 25 skipped bring the position to 36 of 40, so a request for 16 gets the last
  // 4.
  ar.Skip(25);
  EXPECT_EQ(ar.Buffered(16), std::string_view(bytes).substr(36)) << "all that is left at the end";
  ar.Skip(4);
  EXPECT_TRUE(ar.Buffered(1).empty());
}

// NextObjectOf is a short cut for runs of one class. On true it has taken the class reference and
// counted the object, and the caller must read the fields itself. On false it has taken nothing,
// so ReadObject can be called at the same place, as happens here after each refusal.
TEST(ArchiveObjects, NextObjectOfTakesOnlyANewObjectOfTheClassJustRead) {
  CThing a, b, c, d;
  a.value = 1;
  b.value = 2;
  c.value = 3;
  d.value = 4;
  COther o1, o2;
  // Class CThing = 1, a = 2, b = 3, null, class COther = 4, o1 = 5, o2 = 6,
  // c = 7 (a class reference after another class), d = 8, then a
  // back-reference to b.
  const std::string bytes = Store([&](CArchive& ar) {
    ar.WriteObject(&a);
    ar.WriteObject(&b);
    ar.WriteObject(nullptr);
    ar.WriteObject(&o1);
    ar.WriteObject(&o2);
    ar.WriteObject(&c);
    ar.WriteObject(&d);
    ar.WriteObject(&b);
  });
  qvtest::TempDir dir;
  qvtest::WriteFileBytes(dir.file("a"), bytes);
  qv::File f;
  ASSERT_TRUE(f.Open(dir.file("a"), qv::File::modeRead));
  CArchive ar(f, CArchive::Mode::load, 64);
  // Reads the fields into an object on the stack, without going through the class's factory.
  auto readHere = [&] {
    CThing t;
    t.Serialize(ar);
    return t.value;
  };
  EXPECT_FALSE(ar.NextObjectOf(CThing::Class())) << "no class read yet";
  auto first = ar.ReadObject(CThing::Class());
  ASSERT_TRUE(first);
  ASSERT_TRUE(ar.NextObjectOf(CThing::Class()));
  EXPECT_EQ(readHere(), 2);
  EXPECT_FALSE(ar.NextObjectOf(CThing::Class())) << "a null object";
  EXPECT_EQ(ar.ReadObject(CThing::Class()), nullptr);
  EXPECT_FALSE(ar.NextObjectOf(CThing::Class())) << "a new class";
  ASSERT_TRUE(ar.ReadObject(COther::Class()));
  EXPECT_FALSE(ar.NextObjectOf(CThing::Class())) << "an object of another class";
  // COther was stored as class 4 because b had taken 3. If NextObjectOf had not counted b, the
  // reader would have given COther the number 3, and the reference 0x8004 would point at the wrong
  // entry.
  ASSERT_TRUE(ar.NextObjectOf(COther::Class())) << "its class reference (4) agrees with the numbers taken";
  EXPECT_FALSE(ar.NextObjectOf(CThing::Class())) << "a reference to a class read earlier";
  auto third = ar.ReadObject(CThing::Class());
  ASSERT_TRUE(third);
  EXPECT_EQ(static_cast<CThing*>(third.get())->value, 3);
  ASSERT_TRUE(ar.NextObjectOf(CThing::Class()));
  EXPECT_EQ(readHere(), 4);
  EXPECT_FALSE(ar.NextObjectOf(CThing::Class())) << "a back-reference";
  try {
    ar.ReadObject(CThing::Class());
    ADD_FAILURE() << "a back-reference was accepted";
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.cause(), ArchiveError::Cause::badIndex);
  }
  EXPECT_EQ(ar.BytesLeft(), 0u);

  // Where back-references are allowed every object goes through ReadObject.
  qv::File g;
  ASSERT_TRUE(g.Open(dir.file("a"), qv::File::modeRead));
  CArchive allowing(g, CArchive::Mode::load, 64);
  allowing.AllowBackReferences(true);
  ASSERT_TRUE(allowing.ReadObject(CThing::Class()));
  // At this same position the first archive answered true; only the permission for back-references
  // differs.
  EXPECT_FALSE(allowing.NextObjectOf(CThing::Class()));
}
