// The query sheet while a search runs: where the query thread's end notice goes.
#pragma once

#include <cstdint>

class QuerySheetTarget {
 public:
  virtual ~QuerySheetTarget() = default;
  virtual void OnQueryDone(intptr_t result) = 0;
};
