/*
 * Holds the pixel density in an atomic, so threads may read it while another sets it, and scales
 * integers through 64-bit arithmetic.
 */
#include "platform/ScreenMetrics.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace qv {
namespace {

constexpr int kHeadlessPixelsPerInch = 96;
std::atomic<int> g_pixelsPerInch{kHeadlessPixelsPerInch};

}  // namespace

int GetLogPixelsY() { return g_pixelsPerInch.load(std::memory_order_relaxed); }

void SetLogPixelsY(int pixelsPerInch) {
  // Zero or a negative value restores the default of 96.
  g_pixelsPerInch.store(pixelsPerInch > 0 ? pixelsPerInch : kHeadlessPixelsPerInch, std::memory_order_relaxed);
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(number) * numerator;
  int64_t quotient = product / denominator;
  const int64_t remainder = product % denominator;
  // Half away from zero: compare twice the remainder with the divisor.
  const int64_t twice = 2 * (remainder < 0 ? -remainder : remainder);
  // Widened before negation, because the lowest int has no positive int counterpart.
  const int64_t divisor = denominator < 0 ? -static_cast<int64_t>(denominator) : denominator;
  // For -5 * 1 / 2 the quotient is -2 and the remainder -1; twice 1 reaches 2 and the signs
  // differ, so the result is -3.
  if (twice >= divisor) quotient += (product < 0) != (denominator < 0) ? -1 : 1;
  if (quotient < std::numeric_limits<int>::min() || quotient > std::numeric_limits<int>::max()) return -1;
  return static_cast<int>(quotient);
}

}  // namespace qv
