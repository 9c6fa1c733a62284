/*
 * Gives a test its own folder and its own settings location, and supplies the byte-level helpers
 * that fill and read files there. Construction makes the folder, remembers the old
 * QUORVEL_CONFIG_DIR and redirects it; destruction puts the variable back before the folder goes.
 * The application's settings object is reset after each switch of the variable.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/Cp932.h"
#include "platform/Settings.h"

namespace qvtest {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quorvel-test-XXXXXX";
  // mkdtemp writes the chosen name over the six X characters, so it needs a writable,
  // NUL-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
  if (const char* old = std::getenv("QUORVEL_CONFIG_DIR")) {
    hadConfig_ = true;
    oldConfig_ = old;
  }
  std::filesystem::create_directory(path_ + "/config");
  setenv("QUORVEL_CONFIG_DIR", (path_ + "/config").c_str(), 1);
  qv::Settings::ResetAppForTesting();
}

TempDir::~TempDir() {
  if (hadConfig_) setenv("QUORVEL_CONFIG_DIR", oldConfig_.c_str(), 1);
  else unsetenv("QUORVEL_CONFIG_DIR");
  qv::Settings::ResetAppForTesting();
  // With an error_code remove_all reports trouble there instead of throwing out of a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Sjis(const char* utf8) {
  size_t bad = 0;
  auto r = qv::Utf8ToCp932Strict(utf8, &bad);
  if (!r) {
    ADD_FAILURE() << "no CP932 form for test text at byte " << bad;
    return {};
  }
  return *r;
}

}  // namespace qvtest
