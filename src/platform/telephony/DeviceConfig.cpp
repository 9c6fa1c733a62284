/*
 * Converts a modem configuration between its text form and the fields of DeviceConfig. Parse
 * strips trailing NULs, checks size and header, then reads one key=value line at a time and stops
 * at the first fault, so a caller gets a complete configuration or none. Format writes the same
 * form, and Parse accepts its output as long as the fields hold values Parse would accept.
 */
#include "platform/telephony/DeviceConfig.h"

#include <charconv>

namespace qv {
namespace {

constexpr std::string_view kHeader = "quorvel-modem-config 1";

constexpr uint32_t kSpeeds[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

// Digits only, so signs and blanks are refused. Ten characters fit the largest uint32_t,
// 4294967295; from_chars reports 4294967296 as out of range.
bool ParseNumber(std::string_view s, uint32_t* out) {
  if (s.empty() || s.size() > 10) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::optional<DeviceConfig> Fail(ConfigFault* fault, ConfigFault f) {
  if (fault) *fault = f;
  return std::nullopt;
}

}  // namespace

bool DeviceConfig::IsSupportedSpeed(uint32_t speed) {
  for (uint32_t s : kSpeeds) {
    if (s == speed) return true;
  }
  return false;
}

bool DeviceConfig::IsValidInit(std::string_view init) {
  if (init.empty()) return true;
  // The lower bound also protects the reads of init[0] and init[1] below.
  if (init.size() > kMaxInit || init.size() < 2) return false;
  // Both letters must have the same case: "At" is refused.
  if (!((init[0] == 'A' && init[1] == 'T') || (init[0] == 'a' && init[1] == 't'))) return false;
  for (char c : init) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

const char* DeviceConfig::FlowName(FlowControl flow) {
  switch (flow) {
    case FlowControl::none: return "none";
    case FlowControl::hardware: return "hardware";
    case FlowControl::xonxoff: return "xonxoff";
  }
  return "none";
}

std::optional<DeviceConfig> DeviceConfig::Parse(const void* data, size_t size, ConfigFault* fault) {
  if (fault) *fault = ConfigFault::none;
  // Null with size 0 passes here and ends as an empty text, which then fails the header
  // comparison.
  if (!data && size) return Fail(fault, ConfigFault::badHeader);
  std::string_view text(static_cast<const char*>(data), size);
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  if (text.size() > kMaxSize) return Fail(fault, ConfigFault::tooLarge);

  size_t eol = text.find('\n');
  if (text.substr(0, eol) != kHeader) return Fail(fault, ConfigFault::badHeader);
  text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);

  DeviceConfig c;
  bool haveLine = false, haveSpeed = false, haveFlow = false, haveInit = false, haveSpeaker = false;
  // A final newline leaves the text empty and ends the loop; a blank line in between has no '='
  // and is a badLine.
  while (!text.empty()) {
    eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    for (char ch : line) {
      // The cast keeps bytes from 0x80 up from turning negative where char is signed. A carriage
      // return is below 0x20, so CRLF line ends are refused.
      if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) return Fail(fault, ConfigFault::badLine);
    }
    // Only the first '=' splits, so "init=ATS0=1" yields the value "ATS0=1".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) return Fail(fault, ConfigFault::badLine);
    std::string_view key = line.substr(0, eq);
    std::string_view value = line.substr(eq + 1);
    // Returns false on the second sight of a key, so a repeated key is a fault even when both
    // values agree.
    auto once = [&](bool& seen) {
      if (seen) return false;
      seen = true;
      return true;
    };
    if (key == "line") {
      if (!once(haveLine)) return Fail(fault, ConfigFault::duplicateKey);
      if (!ParseNumber(value, &c.permanentLineId) || c.permanentLineId == 0) return Fail(fault, ConfigFault::badValue);
    } else if (key == "speed") {
      if (!once(haveSpeed)) return Fail(fault, ConfigFault::duplicateKey);
      if (!ParseNumber(value, &c.speed) || !IsSupportedSpeed(c.speed)) return Fail(fault, ConfigFault::badValue);
    } else if (key == "flow") {
      if (!once(haveFlow)) return Fail(fault, ConfigFault::duplicateKey);
      if (value == "none") c.flow = FlowControl::none;
      else if (value == "hardware") c.flow = FlowControl::hardware;
      else if (value == "xonxoff") c.flow = FlowControl::xonxoff;
      else return Fail(fault, ConfigFault::badValue);
    } else if (key == "init") {
      if (!once(haveInit)) return Fail(fault, ConfigFault::duplicateKey);
      if (!IsValidInit(value)) return Fail(fault, ConfigFault::badValue);
      c.init = std::string(value);
    } else if (key == "speaker") {
      if (!once(haveSpeaker)) return Fail(fault, ConfigFault::duplicateKey);
      if (value.size() != 1 || value[0] < '0' || value[0] > '2') return Fail(fault, ConfigFault::badValue);
      c.speaker = value[0] - '0';
    } else {
      return Fail(fault, ConfigFault::unknownKey);
    }
  }
  // init and speaker may be missing and then keep their defaults, "" and -1.
  if (!haveLine || !haveSpeed || !haveFlow) return Fail(fault, ConfigFault::missingKey);
  return c;
}

std::string DeviceConfig::Format() const {
  std::string s(kHeader);
  s += "\nline=" + std::to_string(permanentLineId);
  s += "\nspeed=" + std::to_string(speed);
  s += "\nflow=";
  s += FlowName(flow);
  s += "\ninit=" + init;
  // An unset speaker is left out, because Parse would refuse "-1".
  if (speaker >= 0) s += "\nspeaker=" + std::to_string(speaker);
  s += '\n';
  return s;
}

}  // namespace qv
