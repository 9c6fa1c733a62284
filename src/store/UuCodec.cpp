/*
 * Turns received uuencode or xxencode lines into bytes, and a local file into a uuencoded block.
 * DecodeLine settles lines of zero bytes itself and hands the others to Decode, which checks them
 * against the learnt alphabet and trailer but never changes these; DecodeLine stores what a
 * decoded line taught. The thread's decoder keeps that knowledge between calls, so it must be
 * reset before each new block. For sending, UuencodeFile reads the file in blocks and EncodeLine
 * writes each line through a table of character pairs.
 */
#include "store/UuCodec.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/Cp932.h"
#include "platform/File.h"
#include "store/PathNames.h"

namespace {

using Table = std::array<int8_t, 256>;

constexpr Table MakeUuTable() {
  Table t{};
  for (auto& v : t) v = -1;
  // The mask gives the grave accent (0x60) the value 0, like a blank.
  for (int c = 0x20; c <= 0x60; ++c) t[c] = static_cast<int8_t>((c - 0x20) & 63);
  // 'f' gets 70 & 63 = 6, like '&', so after the data it is tested as a checksum and not taken as
  // a letter trailer.
  t[0x66] = static_cast<int8_t>((0x66 - 0x20) & 63);
  return t;
}

// Every small letter has a value here ('h' is 38 + 7 = 45), so Decode never finds a letter trailer
// in xxencode.
constexpr Table MakeXxTable() {
  Table t{};
  for (auto& v : t) v = -1;
  t['+'] = 0;
  t['-'] = 1;
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<int8_t>(2 + i);
  for (int i = 0; i < 26; ++i) {
    t['A' + i] = static_cast<int8_t>(12 + i);
    t['a' + i] = static_cast<int8_t>(38 + i);
  }
  return t;
}

constexpr Table kUu = MakeUuTable();
constexpr Table kXx = MakeXxTable();

constexpr std::array<char, 64> MakeUuOut() {
  std::array<char, 64> t{};
  t[0] = '`';
  for (int v = 1; v < 64; ++v) t[v] = static_cast<char>(v + 0x20);
  return t;
}
constexpr std::array<char, 64> kUuOut = MakeUuOut();

bool IsLowerLetter(unsigned char c) { return c >= 'a' && c <= 'z'; }

// Only line-end residue may follow the last group and the trailer.
bool OnlyLineEnds(std::string_view rest) {
  for (char c : rest)
    if (c != '\r' && c != '\n') return false;
  return true;
}

constexpr size_t kLineBytes = 45;

}  // namespace

int UuLineDecoder::Decode(std::string_view line, Alphabet alphabet, bool padShort, unsigned char* dst,
                          Trailer* trailer) const {
  const Table& t = alphabet == Alphabet::xx ? kXx : kUu;
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const size_t size = line.size();
  if (size == 0 || t[p[0]] < 0) return -1;
  const int n = t[p[0]];
  const size_t groups = (static_cast<size_t>(n) + 2) / 3;
  const size_t need = 1 + 4 * groups;
  // A mail gateway may have stripped the blanks (value 0) that ended the
  // last group; never more, so a line still gives at most 3/4 of its text.
  const bool padded = size < need;
  // At most two characters may be missing, so they belong to the last group, and the loop over the
  // groups before it can read without a bounds check.
  if (padded && (!padShort || need - size > 2)) return -1;

  unsigned rawSum = 0, byteSum = 0;
  const unsigned char* src = p + 1;
  const size_t whole = groups == 0 ? 0 : groups - 1;  // groups of three delivered bytes
  for (size_t g = 0; g < whole; ++g, src += 4, dst += 3) {
    const int a = t[src[0]], b = t[src[1]], c = t[src[2]], d = t[src[3]];
    if ((a | b | c | d) < 0) return -1;
    // One sum runs over the character codes, the other over the decoded bytes; a checksum trailer
    // may match either.
    rawSum += src[0] + src[1] + src[2] + src[3];
    // "0V%T" has the values 16, 54, 5, 52 and gives 67, 97, 116 ("Cat"); the casts drop the bits
    // that belong to the byte before.
    dst[0] = static_cast<unsigned char>(a << 2 | b >> 4);
    dst[1] = static_cast<unsigned char>(b << 4 | c >> 2);
    dst[2] = static_cast<unsigned char>(c << 6 | d);
    byteSum += dst[0] + dst[1] + dst[2];
  }
  if (groups > 0) {
    // The last group: all three bytes are computed, only n are delivered.
    int v[4];
    for (int k = 0; k < 4; ++k) {
      if (src + k >= p + size) {
        v[k] = 0;
        continue;
      }
      v[k] = t[src[k]];
      if (v[k] < 0) return -1;
      rawSum += src[k];
    }
    const unsigned char bytes[3] = {static_cast<unsigned char>(v[0] << 2 | v[1] >> 4),
                                    static_cast<unsigned char>(v[1] << 4 | v[2] >> 2),
                                    static_cast<unsigned char>(v[2] << 6 | v[3])};
    const size_t take = static_cast<size_t>(n) - 3 * whole;
    for (size_t k = 0; k < take; ++k) {
      dst[k] = bytes[k];
      byteSum += bytes[k];
    }
  }
  rawSum &= 63;
  byteSum &= 63;

  if (padded) {
    // A stripped line lost any trailer with it; a checksum of 0 was a blank.
    const bool fits = trailer_ == Trailer::unknown || trailer_ == Trailer::none ||
                      (trailer_ == Trailer::checksum && (rawSum == 0 || byteSum == 0));
    if (!fits) return -1;
    *trailer = trailer_;
    return n;
  }
  Trailer kind = Trailer::none;
  size_t pos = need;
  if (pos < size) {
    const unsigned char c = p[pos];
    if (t[c] >= 0) {
      if (static_cast<unsigned>(t[c]) != rawSum && static_cast<unsigned>(t[c]) != byteSum) return -1;
      kind = Trailer::checksum;
      ++pos;
    } else if (IsLowerLetter(c)) {
      kind = Trailer::letter;
      ++pos;
    }
  }
  if ((trailer_ != Trailer::unknown && kind != trailer_) || !OnlyLineEnds(line.substr(pos))) return -1;
  *trailer = kind;
  return n;
}

// Makes room for the longest line, then cuts back to what came. Growing out can move its buffer,
// so line must not be a view into it.
int UuLineDecoder::DecodeLine(std::string_view line, std::string* out) {
  const size_t old = out->size();
  out->resize(old + kMaxLineBytes);
  const int n = DecodeLine(line, reinterpret_cast<unsigned char*>(out->data() + old));
  out->resize(old + (n > 0 ? static_cast<size_t>(n) : 0));
  return n;
}

int UuLineDecoder::DecodeLine(std::string_view line, unsigned char* dst) {
  if (line.empty()) return -1;
  // A line of no bytes ("`" or a blank in uuencode, "+" in xxencode), with at
  // most a trailer of value 0 or a letter after it.
  {
    const unsigned char c = static_cast<unsigned char>(line[0]);
    const bool uuZero = c == '`' || c == ' ';
    const bool xxZero = c == '+';
    // While the alphabet is unknown, a lone "+" is a line of no bytes, though as uuencode it would
    // count 11; with a full group after it, it goes on to detection.
    const bool zero = alphabet_ == Alphabet::uu ? uuZero : alphabet_ == Alphabet::xx ? xxZero : uuZero || xxZero;
    if (zero) {
      std::string_view rest = line.substr(1);
      if (!rest.empty() && rest[0] != '\r' && rest[0] != '\n') {
        const unsigned char r = static_cast<unsigned char>(rest[0]);
        const bool zeroValue = r == '`' || r == ' ' || r == '+';
        if (zeroValue || IsLowerLetter(r)) rest.remove_prefix(1);
      }
      if (OnlyLineEnds(rest)) return 0;
    }
  }
  Trailer kind = Trailer::unknown;
  if (alphabet_ != Alphabet::unknown) {
    const int r = Decode(line, alphabet_, alphabet_ == Alphabet::uu, dst, &kind);
    // Detection through a stripped line leaves the trailer unknown, as its end is lost; the first
    // unstripped line after it settles the kind here.
    if (r > 0 && trailer_ == Trailer::unknown) trailer_ = kind;
    return r;
  }
  // Detection: uuencode, then xxencode, then uuencode whose trailing blanks
  // were stripped on the way.
  struct Try {
    Alphabet alphabet;
    bool padShort;
  } tries[] = {{Alphabet::uu, false}, {Alphabet::xx, false}, {Alphabet::uu, true}};
  // A failed try changes no member, only dst. The length helps to tell the alphabets apart: a
  // first 'M' means 45 bytes in 61 characters as uuencode, but 24 bytes in 33 as xxencode.
  for (const Try& t : tries) {
    const int r = Decode(line, t.alphabet, t.padShort, dst, &kind);
    if (r > 0) {
      alphabet_ = t.alphabet;
      trailer_ = kind;
      return r;
    }
  }
  return -1;
}

namespace {
thread_local UuLineDecoder t_decoder;
}

// Without this call a block would be held to the alphabet and trailer of the one before it on the
// same thread.
void ResetLineDecoder() { t_decoder.Reset(); }
int DecodeUuLine(std::string_view line, std::string* out) { return t_decoder.DecodeLine(line, out); }

namespace {

// Three bytes give 24 bits, written as two halves of 12 bits, each two characters.
std::array<uint16_t, 4096> MakePairs() {
  std::array<uint16_t, 4096> t{};
  for (unsigned v = 0; v < 4096; ++v) {
    const unsigned char c[2] = {static_cast<unsigned char>(kUuOut[v >> 6]), static_cast<unsigned char>(kUuOut[v & 63])};
    std::memcpy(&t[v], c, 2);
  }
  return t;
}
const std::array<uint16_t, 4096> kPairs = MakePairs();

// Writes the line of count bytes (1 to 45) at d; returns the end.
char* EncodeLine(const unsigned char* bytes, size_t count, char* d) {
  *d++ = kUuOut[count];
  size_t i = 0;
  for (; i + 3 <= count; i += 3, d += 4) {
    const unsigned v = static_cast<unsigned>(bytes[i]) << 16 | static_cast<unsigned>(bytes[i + 1]) << 8 | bytes[i + 2];
    std::memcpy(d, &kPairs[v >> 12], 2);
    std::memcpy(d + 2, &kPairs[v & 0xFFF], 2);
  }
  // One or two bytes left over still take four characters: a lone "C" becomes "0P``", and only the
  // count character tells that one byte is meant.
  if (i < count) {
    const unsigned b0 = bytes[i];
    const unsigned b1 = i + 1 < count ? bytes[i + 1] : 0;
    const unsigned v = b0 << 16 | b1 << 8;
    std::memcpy(d, &kPairs[v >> 12], 2);
    std::memcpy(d + 2, &kPairs[v & 0xFFF], 2);
    d += 4;
  }
  return d;
}

// Must agree with what EncodeLine writes, since buffers are sized by it: 45 bytes take 61
// characters, 1 byte takes 5.
size_t EncodedLineLength(size_t count) { return 1 + 4 * ((count + 2) / 3); }

}  // namespace

void UuencodeLine(const unsigned char* bytes, size_t count, std::string* out) {
  if (count > kLineBytes) count = kLineBytes;
  const size_t old = out->size();
  out->resize(old + EncodedLineLength(count));
  EncodeLine(bytes, count, out->data() + old);
}

namespace {

// The name of the "begin" line: the local name in CP932, control bytes
// made '_' so that no part of it becomes a line of its own.
std::string BeginLineName(const std::string& path) {
  std::string native = GetFileNamePart(path, NameOrigin::outside);
  for (char& c : native)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  if (auto cp932 = qv::Utf8ToCp932Strict(native)) return *cp932;
  return MakeFileNameSafe(qv::Utf8ToCp932(native), false);
}

}  // namespace

std::string UuencodeFile(const std::string& path) {
  qv::File file;
  if (!file.Open(path, qv::File::modeRead | qv::File::shareDenyWrite)) return {};
  std::string text = "begin 600 " + BeginLineName(path) + "\r";
  try {
    const uint64_t length = file.GetLength();
    // 62 is a full line of 61 characters and its CR; the 1 covers a short last line, the 16 the
    // ending.
    text.reserve(text.size() + static_cast<size_t>(length / kLineBytes + 1) * 62 + 16);
    constexpr size_t kBlock = kLineBytes * 1456;  // about 64 KB of whole lines
    std::string buffer(kBlock, '\0');
    auto* data = reinterpret_cast<unsigned char*>(buffer.data());
    bool more = true;
    while (more) {
      size_t have = 0;
      // Read may deliver less than asked; filling the block first keeps a short line from arising
      // before the end of the file.
      while (have < kBlock) {
        const size_t got = file.Read(data + have, kBlock - have);
        if (got == 0) break;
        have += got;
      }
      // A file of exactly one block takes a second round, which reads nothing and adds nothing.
      more = have == kBlock;
      // The first pass sums the exact size, so that d stays valid through the second; both must
      // cut lines alike. 100 bytes give 62 + 62 + 18 = 142 characters.
      size_t length = 0;
      for (size_t at = 0; at < have; at += kLineBytes)
        length += EncodedLineLength(have - at < kLineBytes ? have - at : kLineBytes) + 1;
      const size_t old = text.size();
      text.resize(old + length);
      char* d = text.data() + old;
      for (size_t at = 0; at < have; at += kLineBytes) {
        d = EncodeLine(data + at, have - at < kLineBytes ? have - at : kLineBytes, d);
        *d++ = '\r';
      }
    }
  } catch (const qv::FileError&) {
    // A failed read discards the lines already made, so no cut-off block is returned.
    return {};
  }
  text += "`\rend\r";
  return text;
}
