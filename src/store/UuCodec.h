// uuencode and xxencode: the line decoder of received blocks, the encoder of
// files sent with a message, and the test for a "begin" line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "store/DisplayText.h"

// The decoder of one block: the alphabet (uuencode or xxencode) and the kind
// of line trailer are learnt from the first line that decodes and then
// required of every later line.
class UuLineDecoder {
 public:
  enum class Alphabet { unknown, uu, xx };
  enum class Trailer { unknown, none, checksum, letter };

  void Reset() {
    alphabet_ = Alphabet::unknown;
    trailer_ = Trailer::unknown;
  }
  // Decodes one line (without its CR/LF) and appends its bytes to out.
  // Returns the number of bytes, or -1 when the line is refused (out is then
  // left as it was). A line whose count character is 0 gives 0 bytes and
  // fixes neither alphabet nor trailer.
  int DecodeLine(std::string_view line, std::string* out);
  // The same into dst, which has room for kMaxLineBytes.
  int DecodeLine(std::string_view line, unsigned char* dst);
  static constexpr size_t kMaxLineBytes = 63;

  Alphabet alphabet() const { return alphabet_; }
  Trailer trailer() const { return trailer_; }

 private:
  int Decode(std::string_view line, Alphabet alphabet, bool padShort, unsigned char* dst, Trailer* trailer) const;

  Alphabet alphabet_ = Alphabet::unknown;
  Trailer trailer_ = Trailer::unknown;
};

// The same decoder as one state per thread, for callers that walk a block
// line by line.
void ResetLineDecoder();
int DecodeUuLine(std::string_view line, std::string* out);

// Appends one uuencoded line of count bytes (at most 45): the length
// character, then four characters for every started three bytes, missing
// bytes taken as 0. Value 0 is written as the grave accent.
void UuencodeLine(const unsigned char* bytes, size_t count, std::string* out);

// The whole uuencoded block of a local file: "begin 600 <name>", the data
// lines, "`" and "end", each line ended by CR alone. The name is the file's
// own name in CP932; control bytes in it become '_' and a name without a
// CP932 form is sent cleaned. Empty when the file cannot be read.
std::string UuencodeFile(const std::string& path);

// "begin ", blanks, octal digits, a blank, more blanks and a name that is
// not empty and does not start with CR.
inline bool IsUuBeginLine(std::string_view line) { return IsUuBeginText(line); }
