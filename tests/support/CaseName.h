// Names table rows after the fault they pin: the row's text with every
// character that a test name cannot hold turned into '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace qvtest {

inline std::string CaseName(const char* text) {
  std::string name;
  for (const char* c = text; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

// For rows with a `fault` text: INSTANTIATE_TEST_SUITE_P(..., qvtest::ByFault()).
struct ByFault {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return CaseName(info.param.fault);
  }
};

}  // namespace qvtest
