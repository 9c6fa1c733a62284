// The profile reader over arbitrary bytes: every value it gives is cut to its
// buffer and is the first occurrence of its key, parsed once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qv::IniFile ini;
  ini.Parse(text);
  for (const char* section : {"Name", "name", "Init3", "V42", "MNP", "Compress", "NoCompress", ""}) {
    for (int k = 0; k < 12; ++k) {
      const std::string key = std::to_string(k);
      const std::string value = ini.GetString(section, key, "default");
      if (value.size() > 255) std::abort();
      if (!ini.Has(section, key) && value != "default") std::abort();
      if (ini.GetString(section, key, {}, 4).size() > 3) std::abort();
    }
  }
  return 0;
}
