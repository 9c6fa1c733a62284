// Timing and reporting for the bench programs: best-of-n wall time and the
// one-line report with the ratio to a baseline measured in the same run.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace benchtiming {

// Best of several runs, in seconds.
template <typename F>
double Best(int runs, F f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

// Prints the figure and answers the exit code: 0 when the ratio meets the target.
inline int Report(const char* what, double measured, double baseline, double target) {
  const double ratio = measured / baseline;
  std::printf("%s: %.3f ms, baseline %.3f ms, ratio %.2f, target <= %.1f: %s\n", what, measured * 1e3, baseline * 1e3,
              ratio, target, ratio <= target ? "met" : "MISSED");
  return ratio <= target ? 0 : 1;
}

}  // namespace benchtiming
