/*
 * Turns the header text of a MIME part into a usable file name. DecodeMimeFileName first packs and
 * shortens the raw value, then has DecodeEncodedWords replace the Base64 words with Shift-JIS
 * text, and cleans the result last.
 */
#include "store/MimeNames.h"

#include "store/DbcsText.h"
#include "store/PathNames.h"
#include "store/TextCodecs.h"

namespace {

constexpr std::string_view kCharsetB = "ISO-2022-JP?B?";
constexpr size_t kMaxName = 259;

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// out is cleared before text is read, so text must not view out's own bytes.
void DecodeEncodedWords(std::string* out, std::string_view text) {
  out->clear();
  std::string bytes, sjis;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find("=?", pos);
    if (open == std::string_view::npos) break;
    out->append(text.substr(pos, open - pos));
    const size_t body = open + 2 + kCharsetB.size();
    if (body <= text.size() && EqualsNoCase(text.substr(open + 2, kCharsetB.size()), kCharsetB)) {
      const size_t close = text.find("?=", body);
      // A word without its closing "?=" falls through and is kept as plain text, less its "=?".
      if (close != std::string_view::npos) {
        if (DecodeBase64(text.substr(body, close - body), &bytes) > 0) {
          JisToSjis(&sjis, bytes);
          out->append(sjis);
        }
        pos = close + 2;
        continue;
      }
    }
    // Going on just past the "=?" keeps the loop moving: "a=?UTF-8" gives "aUTF-8".
    pos = open + 2;
  }
  if (pos < text.size()) out->append(text.substr(pos));
}

void DecodeMimeFileName(std::string* out, std::string_view value) {
  std::string packed;
  packed.reserve(value.size() < kMaxName ? value.size() : kMaxName);
  for (char c : value) {
    if (c == ' ' || c == '\r' || c == '\n') continue;
    if (c == '\0') break;
    packed += c;
    // Stops at 260 bytes, one over the limit, so the cut below can still see a two-byte character
    // that straddles it.
    if (packed.size() > kMaxName) break;
  }
  packed = CopyTextDbcsSafe(packed, kMaxName + 1);  // a pair is never cut
  std::string decoded;
  DecodeEncodedWords(&decoded, packed);
  // The name part is taken after decoding because an encoded word can itself contain folder
  // separators.
  std::string name = GetFileNamePart(TrimSpaces(decoded), NameOrigin::outside);
  *out = TrimSpaces(MakeFileNameSafe(name, false));
  // Trimming may leave nothing (a name of control bytes) or only dots.
  if (out->find_first_not_of('.') == std::string::npos) out->assign(1, '_');
}
