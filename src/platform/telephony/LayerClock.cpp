/*
 * Scales nominal waits by one process-wide atomic factor, so one thread may change it while others
 * compute deadlines.
 */
#include "platform/telephony/LayerClock.h"

#include <atomic>
#include <cmath>

namespace qv {
namespace {
std::atomic<double> g_scale{1.0};
}  // namespace

// Zero, negative, infinite and NaN scales all fall back to 1.0.
void LayerClock::SetScale(double scale) { g_scale.store(scale > 0 && std::isfinite(scale) ? scale : 1.0); }

double LayerClock::Scale() { return g_scale.load(); }

std::chrono::milliseconds LayerClock::Scaled(uint32_t ms) {
  double v = static_cast<double>(ms) * g_scale.load();
  // Waits are capped at one hour after scaling; rounding up then keeps a short wait from
  // vanishing: 10 ms at 0.01 gives 0.1, which becomes 1 ms.
  if (v > 3.6e6) v = 3.6e6;
  return std::chrono::milliseconds(static_cast<int64_t>(std::ceil(v)));
}

}  // namespace qv
