// The layer's waits in milliseconds, multiplied by a scale that tests set
// (0.01 makes a 10 s wait take 100 ms). Real time otherwise.
#pragma once

#include <chrono>
#include <cstdint>

namespace qv {

class LayerClock {
 public:
  static void SetScale(double scale);
  static double Scale();
  static std::chrono::milliseconds Scaled(uint32_t ms);
  static std::chrono::steady_clock::time_point After(uint32_t ms) {
    return std::chrono::steady_clock::now() + Scaled(ms);
  }
};

}  // namespace qv
