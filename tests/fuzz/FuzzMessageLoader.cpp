// Random bodies, flag words and boundaries into the message loader: never
// more than 3,099 lines, no line beyond its 80-byte slot, and every line of
// an enclosure's data comes from the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "TextFuzzSupport.h"
#include "shell/core/MessageLoader.h"
#include "store/Item.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Byte 0 picks the flags, byte 1 the boundary's length; the rest is the body.
  if (size < 2) return 0;
  const uint8_t pick = data[0];
  DWORD flags = 0;
  if (pick & 1) flags |= ITEM_HAS_UUENCODE;
  if (pick & 2) flags |= ITEM_HAS_MIME;
  flags |= static_cast<DWORD>((pick >> 2) & 3) << 20;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t boundaryLength = std::min<size_t>(data[1] % 16, rest.size());
  const std::string_view boundary = rest.substr(0, boundaryLength);
  const std::string_view body = rest.substr(boundaryLength);

  static CLineStore lines;
  EnclosureList enclosures;
  CMessageLoader::Load(body, flags, boundary, lines, enclosures);
  Check(lines.GetLineCount() <= CLineStore::kMaxLines);
  for (int i = 0; i < lines.GetLineCount(); ++i) Check(lines.GetLine(i).size() <= CLineStore::kSlotBytes);
  Check(lines.GetLine(lines.GetLineCount()).empty());
  for (const auto& e : enclosures) {
    Check(e->m_nEncoding == 1 || e->m_nEncoding == 2);
    Check(!e->m_strName.empty());
    std::string_view d = e->m_strData;
    while (!d.empty()) {
      const size_t end = d.find("\r\n");
      Check(end != std::string_view::npos);  // every line ends in CR LF
      Check(body.find(d.substr(0, end)) != std::string_view::npos);
      d.remove_prefix(end + 2);
    }
  }
  int column = 0, line = 0;
  lines.MoveCaret(&column, &line, 40, 5, 20, 32774);
  Check(line >= 0 && (lines.GetLineCount() == 0 || line < lines.GetLineCount()));
  Check(column >= 0 && static_cast<size_t>(column) <= lines.GetLine(line).size() + 1);
  return 0;
}
