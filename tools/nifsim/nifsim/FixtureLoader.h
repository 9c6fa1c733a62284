// Loads a JSON fixture (UTF-8) onto a World through the same setters tests use.
// Texts are converted to CP932 once, strictly; {"raw": "\\x82..."} gives exact
// bytes. An unknown key, a wrong type, a value out of range or a text without
// a CP932 form stops the load with a FixtureError naming the JSON path.
#pragma once

#include <string>
#include <string_view>

#include "nifsim/World.h"

namespace nifsim {

class FixtureLoader {
 public:
  static World FromText(std::string_view json);
  static World FromFile(const std::string& path);
};

}  // namespace nifsim
