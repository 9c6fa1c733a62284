// The log-in script scanner over arbitrary bytes: its steps put back together
// never hold more than the script, no sent step splits a Shift-JIS pair, and
// a wait never takes a trail byte for its closing bracket.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "patrol/LoginScript.h"
#include "platform/Cp932.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  size_t bytes = 0;
  for (const CLoginScript::Step& step : CLoginScript::Parse(script)) {
    bytes += step.text.size();
    switch (step.kind) {
      case CLoginScript::Step::Kind::send:
        if (step.text.empty() || step.text.size() > 2) std::abort();
        if (step.text.size() == 2 && !qv::IsDBCSLeadByte(step.text[0])) std::abort();
        break;
      case CLoginScript::Step::Kind::pause:
        if (step.ms != CLoginScript::kPauseMs) std::abort();
        break;
      case CLoginScript::Step::Kind::wait: {
        // Walking the text by characters lands exactly on its end.
        size_t i = 0;
        while (i < step.text.size()) {
          if (step.text[i] == ']') std::abort();
          i += qv::IsDBCSLeadByte(step.text[i]) ? 2 : 1;
        }
        if (i != step.text.size()) std::abort();
        break;
      }
    }
  }
  if (bytes > size) std::abort();
  return 0;
}
