// Shared pieces of the item-list benchmarks: a scratch folder and lists
// shaped like real places (CP932 titles and names, comment trees).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "store/ItemArray.h"

namespace bench {

using benchtiming::Best;
using benchtiming::Report;

class ScratchFolder {
 public:
  ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quorvel-bench-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    path_ = buf.data();
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// CP932 pieces: "テスト発言" "山田" "Re:" and a half-width katakana word.
inline const char* const kTitles[] = {"\x83\x65\x83\x58\x83\x67\x94\xAD\x8C\xBE", "\xB2\xDD\xC0\xB0\xC8\xAF\xC4",
                                      "\x95\x5C\x8E\xA6\x82\xCC\x8E\x8E\x82\xB5"};
inline const char* const kNames[] = {"\x8E\x52\x93\x63", "\x97\xE9\x96\xD8\x89\xD4\x8E\x71", "ABC"};

// A place list: the head and `entries` records in threads of up to ten,
// each comment under an earlier message of its thread.
inline void BuildThreads(CItemArray& list, int entries) {
  list.AddItemDefaults(-1, 0, 0, "FTEST", "\x89\xEF\x8B\x63\x8E\xBA", KIND_CONFERENCE, 0);
  int threadStart = 0;
  for (int n = 1; n <= entries; ++n) {
    int parent = 0;
    if (n % 10 != 1) parent = threadStart + (n * 7) % (n - threadStart);
    std::string title = std::string(n % 10 == 1 ? "" : "RE:") + kTitles[n % 3] + std::to_string(n);
    FILETIME t{static_cast<uint32_t>(n) * 600000000u, 0x01D00000};
    int index = list.AddItem(parent, n, n * 300, "ABC01234", title.c_str(), KIND_MESSAGE, 5 + n % 20, t, "",
                             kNames[n % 3], 0, 0);
    if (n % 10 == 1) threadStart = index;
    CItem* item = list.GetAt(index);
    item->m_strUserID = title + "/" + kNames[n % 3];
    item->m_nSize = 300;
    item->m_nLink = parent > 0 ? list.GetNumber(parent) : 0;
    item->m_nPatrol = n / 1000;
    if (n % 4 == 0) item->m_dwFlags |= ITEM_READ;
  }
}

}  // namespace bench
