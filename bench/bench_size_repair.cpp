// Loading a 100,000-entry index file of the older record layout whose sizes
// are all unknown (-1), against loading the same list with its sizes given.
// A repair that searched the whole list for each record would be quadratic.
#include <cstring>

#include "BodyBenchData.h"

namespace {

struct Bytes {
  std::string b;
  void I32(int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }
  void U16(uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); }
  void Str(const std::string& s) {
    b += static_cast<char>(s.size());
    b += s;
  }
};

// The older layout: the integer count first (13 leaves the size unknown, 19
// gives it), the key parts, an OLE date, the thirteen links and fields, the
// counted integers from position 13 on, four strings and a closing integer.
std::string OlderIndexFile(int entries, bool sizesKnown) {
  Bytes out;
  const int count = entries + 1;
  out.U16(0xFFFF);
  out.I32(count);
  for (int i = 0; i < count; ++i) {
    if (i == 0) {
      out.U16(0xFFFF);
      out.U16(1);
      out.U16(5);
      out.b += "CItem";
    } else {
      out.U16(0x8001);
    }
    out.I32(sizesKnown ? 19 : 13);
    out.I32(0);
    out.I32(0);
    out.I32(1);  // OLE date status: valid
    const double date = 36526.5;
    out.b.append(reinterpret_cast<const char*>(&date), 8);
    const bool head = i == 0;
    out.I32(head ? -1 : 0);                                // parent
    out.I32(head || i == count - 1 ? -1 : i + 1);          // next
    out.I32(head || i == 1 ? -1 : i - 1);                  // previous
    out.I32(head ? (count > 1 ? 1 : -1) : -1);             // first child
    out.I32(i);                                            // number
    out.I32(head ? 0 : (i - 1) * 300);                     // offset
    out.I32(head ? 0 : 5);                                 // lines
    out.I32(head ? KIND_SUBFOLDER : KIND_MESSAGE);         // kind
    for (int k = 0; k < 5; ++k) out.I32(k == 0 ? -1 : 0);  // reservation, flags, extra, extra2, template
    if (sizesKnown) {
      for (int v : {0, 0, i + 1, 0, 0}) out.I32(v);  // link, patrol, unique id, place template, spare
      out.I32(head ? 0 : 300);                       // size
    }
    out.I32(4);
    out.Str("ABC01234");
    out.Str(bench::kTitles[i % 3]);
    out.Str(bench::kNames[i % 3]);
    out.Str("");
    out.I32(0);
  }
  for (int v : {-2, 4, 6, entries, 0, -1, count + 1, 0, 0, 0, 1, 0, 0, 0}) out.I32(v);
  return out.b;
}

void Write(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  close(fd);
}

double TimeLoad(const std::string& path, int* checkSize) {
  double best = 1e30;
  for (int run = 0; run < 7; ++run) {
    auto list = std::make_unique<CItemArray>();
    CItem place;
    auto t0 = std::chrono::steady_clock::now();
    if (list->Load(path, &place) != 1) std::abort();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    *checkSize = list->GetSize(list->GetCount() / 2);
  }
  return best;
}

}  // namespace

int main() {
  constexpr int kEntries = 100000;
  bench::ScratchFolder folder;
  const std::string known = folder.file("KNOWN.MA0"), unknown = folder.file("UNKNOWN.MA0");
  Write(known, OlderIndexFile(kEntries, true));
  Write(unknown, OlderIndexFile(kEntries, false));
  // The body files beside them (sparse: only their length counts).
  for (const char* name : {"KNOWN.NA0", "UNKNOWN.NA0"}) {
    int fd = open(folder.file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(kEntries) * 300) != 0) return 2;
    close(fd);
  }
  int sizeKnown = 0, sizeRepaired = 0;
  const double baseline = TimeLoad(known, &sizeKnown);
  const double measured = TimeLoad(unknown, &sizeRepaired);
  if (sizeKnown != 300 || sizeRepaired != 300) {
    std::printf("bench_size_repair: sizes %d and %d, not 300\n", sizeKnown, sizeRepaired);
    return 2;
  }
  std::printf("bench_size_repair: %d records of the older layout\n", kEntries);
  return bench::Report("Load with every size repaired", measured, baseline, 2.0);
}
