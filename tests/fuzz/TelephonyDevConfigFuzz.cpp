// The telephony layer's device-configuration parser over random blobs, as a
// stored configuration may be damaged. What it accepts must format back to a
// blob that parses to the same configuration, with every value in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/telephony/DeviceConfig.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::ConfigFault fault = qv::ConfigFault::none;
  auto c = qv::DeviceConfig::Parse(data, size, &fault);
  Check(c.has_value() == (fault == qv::ConfigFault::none));
  if (!c) return 0;
  Check(c->permanentLineId != 0);
  Check(qv::DeviceConfig::IsSupportedSpeed(c->speed));
  Check(qv::DeviceConfig::IsValidInit(c->init));
  Check(c->init.find('\r') == std::string::npos);
  Check(c->speaker >= -1 && c->speaker <= 2);
  std::string text = c->Format();
  Check(text.size() <= qv::DeviceConfig::kMaxSize);
  auto again = qv::DeviceConfig::Parse(text.data(), text.size());
  Check(again.has_value() && *again == *c);
  return 0;
}
