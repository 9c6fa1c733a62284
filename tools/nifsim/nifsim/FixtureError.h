// A fixture that cannot be loaded: names the JSON path of the bad value.
#pragma once

#include <stdexcept>
#include <string>

namespace nifsim {

class FixtureError : public std::runtime_error {
 public:
  FixtureError(std::string path, const std::string& what)
      : std::runtime_error(path + ": " + what), path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace nifsim
