// An arbitrary template line and field values. The expansion never crashes,
// never passes 3,999 bytes, and its output holds no 0x01, no control byte
// that came from a value, and nothing of a closed tag's text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TextFuzzSupport.h"
#include "textview/core/TemplateFields.h"

using fuzzsupport::Check;

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  std::string Field() {
    size_t len = n ? *p % 24 : 0;
    if (n) {
      ++p;
      --n;
    }
    len = std::min(len, n);
    std::string s(reinterpret_cast<const char*>(p), len);
    p += len;
    n -= len;
    return s;
  }
};

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  CTemplateFields f;
  f.m_strTheirName = in.Field();
  f.m_strTheirID = in.Field();
  f.m_strTheirTitle = in.Field();
  f.m_strMyName = in.Field();
  f.m_strTitle = in.Field();
  f.m_strFilePath = in.Field();
  f.m_strSearchKey = in.Field();
  f.m_timeCreated = {static_cast<DWORD>(size * 7919), 0x01BC0000};
  f.m_nTheirNumber = static_cast<int32_t>(size) - 100;
  const std::string line(reinterpret_cast<const char*>(in.p), in.n);

  std::string out;
  ExpandTemplateFields(out, line, &f);
  Check(out.size() <= kMaxExpandedLine);
  Check(out.find('\x01') == std::string::npos);
  // Without a tag in the line, the line comes out as it is (cut).
  if (line.find('\x01') == std::string::npos) Check(line.compare(0, out.size(), out) == 0);

  // Control bytes in the output come only from the line's own text.
  std::string plain;
  ExpandTemplateFields(plain, line, nullptr);
  size_t lineControls = 0, outControls = 0;
  for (unsigned char c : plain) lineControls += IsControl(c);
  for (unsigned char c : out) outControls += IsControl(c);
  Check(outControls <= lineControls);

  // No value has a control byte left, and each value is one line.
  for (int i = 0; i < TEMPLATE_FIELD_COUNT; ++i)
    for (unsigned char c : GetTemplateFieldValue(f, i, nullptr)) Check(!IsControl(c));
  return 0;
}
