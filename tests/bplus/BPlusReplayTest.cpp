// Recorded sessions with other B Plus implementations, replayed: the host's
// side of each transcript is played to the engine, and what the engine writes
// must be what the transcript holds, frame by frame, without the timing.
//
// The transcripts live beside the project, in ../shared/bplus/*.txt (from the
// source tree). One step a line, '#' starts a comment:
//   host <hex bytes>      what the host sent (delivered at the engine's next read)
//   client <hex bytes>    what the client wrote before it read again
//   upload <name> <hex>   the file an upload in the transcript sends
//   resume on             an existing download is continued
//   existing <name> <hex> a file already in the download folder
// The test is skipped, saying so, when there are no transcripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bplus/SessionFixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Transcripts() {
  std::vector<fs::path> out;
  const char* source = std::getenv("QUORVEL_SOURCE_DIR");
  if (!source) return out;
  std::error_code ec;
  const fs::path folder = fs::path(source).parent_path() / "shared" / "bplus";
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".txt") out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool FromHex(const std::string& text, std::string* bytes) {
  std::string digits;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) digits += c;
  if (digits.size() % 2) return false;
  bytes->clear();
  for (size_t i = 0; i < digits.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = digits.substr(i, 2);
    const long v = std::strtol(pair.c_str(), &end, 16);
    if (*end) return false;
    bytes->push_back(static_cast<char>(v));
  }
  return true;
}

class BPlusReplay : public qvtest::BPlusSessionTest {};

TEST_F(BPlusReplay, RecordedSessionsWithOtherImplementations) {
  const std::vector<fs::path> files = Transcripts();
  if (files.empty()) GTEST_SKIP() << "no recorded transcripts in ../shared/bplus";
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    std::vector<qvtest::LineStep> script;
    std::string line;
    int number = 0;
    bool good = true;
    settings.resume = false;
    settings.uploadFile.clear();
    while (std::getline(in, line)) {
      ++number;
      if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
      std::istringstream words(line);
      std::string word, rest;
      if (!(words >> word)) continue;
      std::getline(words, rest);
      std::string bytes;
      if (word == "host" && FromHex(rest, &bytes)) {
        script.push_back(qvtest::Host(bytes));
      } else if (word == "client" && FromHex(rest, &bytes)) {
        script.push_back(qvtest::Client(bytes));
      } else if (word == "resume") {
        settings.resume = rest.find("on") != std::string::npos;
      } else if (word == "upload" || word == "existing") {
        std::istringstream parts(rest);
        std::string name, hex, more;
        parts >> name;
        while (parts >> more) hex += more;
        if (name.empty() || !FromHex(hex, &bytes)) {
          good = false;
          break;
        }
        const std::string path = word == "upload" ? dir.file(name) : Down(name);
        qvtest::WriteFileBytes(path, bytes);
        if (word == "upload") settings.uploadFile = path;
      } else {
        good = false;
        break;
      }
    }
    ASSERT_TRUE(good) << "line " << number << " is no step";
    Run(std::move(script));
  }
}

}  // namespace
