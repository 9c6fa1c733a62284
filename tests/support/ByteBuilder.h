// Builds byte strings of the stored formats by hand: little-endian integers,
// counted strings and object tags, so that fixtures never come from the
// writer they test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qvtest {

class ByteBuilder {
 public:
  ByteBuilder& U8(uint8_t v) {
    bytes_ += static_cast<char>(v);
    return *this;
  }
  ByteBuilder& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  ByteBuilder& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  ByteBuilder& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  ByteBuilder& Double(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
  }
  // A counted string: length byte; 0xFF + 16 bits from 255; 0xFF 0xFFFF + 32 bits from 65,534.
  ByteBuilder& Str(std::string_view s) {
    if (s.size() < 255) {
      U8(static_cast<uint8_t>(s.size()));
    } else if (s.size() < 0xFFFE) {
      U8(0xFF).U16(static_cast<uint16_t>(s.size()));
    } else {
      U8(0xFF).U16(0xFFFF).U32(static_cast<uint32_t>(s.size()));
    }
    bytes_.append(s);
    return *this;
  }
  ByteBuilder& Raw(std::string_view s) {
    bytes_.append(s);
    return *this;
  }
  // A count: 16 bits, or 0xFFFF and 32 bits.
  ByteBuilder& Count(uint32_t n) { return n < 0xFFFF ? U16(static_cast<uint16_t>(n)) : U16(0xFFFF).U32(n); }
  // The first object of a class: new-class tag, schema, name.
  ByteBuilder& NewClass(std::string_view name, uint16_t schema) {
    U16(0xFFFF).U16(schema).U16(static_cast<uint16_t>(name.size()));
    return Raw(name);
  }
  // A later object of a class already written under number n.
  ByteBuilder& ClassRef(uint32_t n) {
    return n < 0x7FFF ? U16(static_cast<uint16_t>(0x8000 | n)) : U16(0x7FFF).U32(0x80000000u | n);
  }

  const std::string& bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

}  // namespace qvtest
