// Writes the user archives the store tests leave in the build tree (the
// hand-built ones of the version cases and a new user's first store) into a
// folder, and with a second folder the seed corpora of the archive fuzzers
// (the same archives for the whole load, each record's counted form, also as
// a newer writer leaves it, for the record readers):
//   store_write_archive_fixtures build/archive-fixtures [tests/fuzz/corpus]
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveFixtures.h"
#include "UserStoreHarness.h"
#include "support/ByteBuilder.h"
#include "support/TempDir.h"

namespace {

using qvtest::ByteBuilder;

// The path is printed after the write, so the output lists the files in the order they were made.
void Write(const std::string& path, const std::string& bytes) {
  qvtest::WriteFileBytes(path, bytes);
  std::printf("%s\n", path.c_str());
}

// The record fuzzer's first byte picks the reader, in this order:
// CReserve, CReserveArray, CRsrvInfo, CRsrvPat, CIDInfo, CAssist.
std::vector<std::pair<std::string, std::string>> RecordSeeds() {
  // Appends one reserve body without an object tag, so it serves both the bare record and the
  // array's elements. Each group starts with its count: 1 string, then 4 integers (0, 2, 0x10 and
  // the id), then a closing group of 0. A count that disagrees with what follows it would shift
  // every later field.
  const auto reserve = [](ByteBuilder& b, const char* title, int32_t id) {
    b.I32(1).Str(title).I32(4).I32(0).I32(2).U32(0x10).I32(id).I32(0);
  };
  // Each pair is a file name and its bytes. The names become files in one folder, so they must
  // differ.
  std::vector<std::pair<std::string, std::string>> seeds;
  {
    ByteBuilder b;
    b.U8(0);
    reserve(b, "Read", 257);
    seeds.emplace_back("reserve", b.bytes());
  }
  // The same groups as the plain reserve with larger counts: 3 strings instead of 1 and 6 integers
  // instead of 4. The known values still come first ("Title"; 5, 1, 0x20, 260), so a reader has to
  // use the counts to step over "x", "y", 8 and 9 before it reaches the closing 0.
  seeds.emplace_back("reserve-newer", ByteBuilder()
                                          .U8(0)
                                          .I32(3)
                                          .Str("Title")
                                          .Str("x")
                                          .Str("y")
                                          .I32(6)
                                          .I32(5)
                                          .I32(1)
                                          .U32(0x20)
                                          .I32(260)
                                          .I32(8)
                                          .I32(9)
                                          .I32(0)
                                          .bytes());
  {
    // Two tagged objects after a 16-bit count. The first carries the class name (FF FF, schema 01
    // 00, length 08 00, "CReserve"); the second refers back to class number 1, stored as 0x8001,
    // bytes 01 80. The integers 258 and 0 follow the last object and belong to the array, not to
    // an element.
    ByteBuilder b;
    b.U8(1).Count(2).NewClass("CReserve", 1);
    reserve(b, "A", 257);
    b.ClassRef(1);
    reserve(b, "B", 258);
    b.I32(258).I32(0);
    seeds.emplace_back("reserve-array", b.bytes());
  }
  // A bare pair with no tag or counts, 9 bytes in all: 02, then 300 as 2C 01 00 00 and 258 as 02
  // 01 00 00.
  seeds.emplace_back("rsrv-info", ByteBuilder().U8(2).I32(300).I32(258).bytes());
  // Here the same pairs sit in a list, so each needs a tag: the first names the class and the
  // second refers to it as number 1. The -1 in the second pair is stored as FF FF FF FF.
  seeds.emplace_back("rsrv-pat", ByteBuilder()
                                     .U8(3)
                                     .I32(1)
                                     .Str("Weekend")
                                     .Count(2)
                                     .NewClass("CRsrvInfo", 1)
                                     .I32(300)
                                     .I32(258)
                                     .ClassRef(1)
                                     .I32(301)
                                     .I32(-1)
                                     .bytes());
  // After the leading 1 comes an integer group that is empty (count 0), then 3 strings and a
  // closing 0.
  seeds.emplace_back("id-info",
                     ByteBuilder().U8(4).I32(1).I32(0).I32(3).Str("Nick").Str("ABC01234").Str("memo").I32(0).bytes());
  // The integer group now holds 2 values, 7 and 8, and the string group 4, with "new" as the extra
  // one. The first string is 23 bytes against the 4 of "Nick", which also exercises a long value
  // in that field.
  seeds.emplace_back("id-info-newer", ByteBuilder()
                                          .U8(4)
                                          .I32(1)
                                          .I32(2)
                                          .I32(7)
                                          .I32(8)
                                          .I32(4)
                                          .Str("A nickname far too long")
                                          .Str("ID")
                                          .Str("m")
                                          .Str("new")
                                          .I32(0)
                                          .bytes());
  // Same shape as the id record: a leading 1, then 3 integers (0x1830, 4, 1), 3 strings and a
  // closing 0.
  seeds.emplace_back("assist", ByteBuilder()
                                   .U8(5)
                                   .I32(1)
                                   .I32(3)
                                   .U32(0x1830)
                                   .I32(4)
                                   .I32(1)
                                   .I32(3)
                                   .Str("ID")
                                   .Str("Name")
                                   .Str("Title")
                                   .I32(0)
                                   .bytes());
  // One more value in each group: 99 ends the 4 integers and "z" the 4 strings. Both extras come
  // last, so the earlier positions keep their meaning.
  seeds.emplace_back("assist-newer", ByteBuilder()
                                         .U8(5)
                                         .I32(1)
                                         .I32(4)
                                         .U32(0x20)
                                         .I32(3)
                                         .I32(0)
                                         .I32(99)
                                         .I32(4)
                                         .Str("i")
                                         .Str("n")
                                         .Str("t")
                                         .Str("z")
                                         .I32(0)
                                         .bytes());
  return seeds;
}

// A new user's store as the open of a new ID saves it (the harness's clock).
std::string FirstRunArchive() {
  // The harness must outlive the document, which uses its settings, and the read at the end, which
  // needs its folder.
  qvtest::UserStoreHarness h;
  auto doc = h.NewDoc();
  CNifDoc::OpenRequest request;
  request.dataFolder = h.dataFolder;
  request.password = "Secret-1";
  // Exits with status 1. As main gathers the archives before writing, no fixture file has been
  // written by then.
  if (!doc->OpenUserStore(h.path, request)) {
    std::fprintf(stderr, "the new user's store was not made: %s\n", h.LastBox().c_str());
    std::exit(1);
  }
  return qvtest::ReadFileBytes(h.path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s FIXTURE-FOLDER [CORPUS-FOLDER]\n", argv[0]);
    return 2;
  }
  // Every archive is built before the first write, and the same bytes serve both folders, so the
  // fixtures and the load corpus cannot differ.
  std::vector<std::pair<std::string, std::string>> archives;
  // Gives archive-v32.NIF to archive-v35.NIF, four files; the first-run store makes five.
  for (int version = 32; version <= 35; ++version)
    archives.emplace_back("archive-v" + std::to_string(version) + ".NIF",
                          archivefx::Build(archivefx::RichSpec(version)));
  archives.emplace_back("archive-first-run.NIF", FirstRunArchive());
  // The result is ignored, so a folder that already exists is accepted on a repeated run. Only the
  // last path component is made; its parent must exist.
  mkdir(argv[1], 0755);
  for (const auto& [name, bytes] : archives) Write(std::string(argv[1]) + "/" + name, bytes);
  if (argc == 3) {
    // With a corpus folder the five archives are written a second time and the nine record seeds
    // go to a folder of their own, 19 files in all. The corpus folder itself must already exist.
    const std::string load = std::string(argv[2]) + "/fuzz_nif_load";
    const std::string records = std::string(argv[2]) + "/fuzz_record_forms";
    mkdir(load.c_str(), 0755);
    mkdir(records.c_str(), 0755);
    for (const auto& [name, bytes] : archives) Write(load + "/" + name, bytes);
    for (const auto& [name, bytes] : RecordSeeds()) Write(records + "/" + name, bytes);
  }
  return 0;
}
