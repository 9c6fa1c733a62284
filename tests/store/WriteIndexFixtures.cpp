// Writes the hand-built index files into a folder, and with a second folder
// the seed corpora of the index and record fuzzers:
//   store_write_index_fixtures tests/data [tests/fuzz/corpus]
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "IndexFixtures.h"
#include "support/TempDir.h"

namespace {

void Write(const std::string& path, const std::string& bytes) {
  qvtest::WriteFileBytes(path, bytes);
  std::printf("%s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s DATA-FOLDER [CORPUS-FOLDER]\n", argv[0]);
    return 2;
  }
  for (const auto& f : fixtures::kFiles) Write(std::string(argv[1]) + "/" + f.fileName, f.build());
  if (argc == 3) {
    const std::string index = std::string(argv[2]) + "/fuzz_index_load";
    const std::string records = std::string(argv[2]) + "/fuzz_item_record";
    mkdir(index.c_str(), 0755);
    mkdir(records.c_str(), 0755);
    for (const auto& f : fixtures::kFiles) Write(index + "/" + f.fileName, f.build());
    int n = 0;
    for (const std::string& seed : fixtures::RecordSeeds()) Write(records + "/record-" + std::to_string(++n), seed);
  }
  return 0;
}
