// A modem's configuration as the layer hands it out and takes it back: a
// short text naming the device (its permanent line id) with speed, flow
// control, initialisation string and speaker mode. Parse checks every byte
// and refuses what is damaged; it never trusts a stored blob.
//
//   quorvel-modem-config 1
//   line=3
//   speed=38400
//   flow=hardware          (none, hardware, xonxoff)
//   init=ATE1Q0V1&C1&D2    (may be empty)
//   speaker=1              (0 off, 1 until connected, 2 always; optional)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

enum class FlowControl { none, hardware, xonxoff };

enum class ConfigFault {
  none,
  tooLarge,
  badHeader,
  badLine,  // no '=', a NUL or a control byte inside, an empty key
  unknownKey,
  duplicateKey,
  badValue,
  missingKey,  // line, speed or flow
};

class DeviceConfig {
 public:
  static constexpr size_t kMaxSize = 1024;
  static constexpr size_t kMaxInit = 126;

  uint32_t permanentLineId = 0;
  uint32_t speed = 38400;
  FlowControl flow = FlowControl::hardware;
  std::string init;
  int speaker = -1;  // -1: not set, no command is sent

  // Trailing NULs are ignored (stored copies carry one).
  static std::optional<DeviceConfig> Parse(const void* data, size_t size, ConfigFault* fault = nullptr);
  std::string Format() const;

  static bool IsSupportedSpeed(uint32_t speed);
  // Empty, or "AT"/"at" and printable ASCII, at most kMaxInit bytes.
  static bool IsValidInit(std::string_view init);
  static const char* FlowName(FlowControl flow);

  friend bool operator==(const DeviceConfig&, const DeviceConfig&) = default;
};

}  // namespace qv
