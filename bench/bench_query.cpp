// The query over a large store against ripgrep on the same body files: 20
// places of 2,500 entries with about 250 MB of CP932 bodies, a 20-byte
// kanji word planted in about one entry in a thousand and traps that hold
// its bytes across a character boundary. Figures: the engine with the lists
// cached against `rg -c -a -j1`; the same with the lists loaded by the
// search, against rg plus loading the index files; match case off with an
// ASCII word against `rg -c -a -j1 -i`. The engine's hit count must equal
// the planted count; ripgrep's line count includes the false hits.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"

namespace {

constexpr int kPlaces = 20;
constexpr int kEntries = 2500;
constexpr size_t kBodyBytes = 5240;  // about 250 MB in all

struct Rng {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 11);
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
};

unsigned char Trail(Rng& r) {
  unsigned char t = static_cast<unsigned char>(0x40 + r.Below(0xFC - 0x40 + 1));
  return t == 0x7F ? 0x80 : t;
}

// One character of mixed text: hiragana, katakana, kanji, half-width
// katakana or ASCII.
void AppendChar(std::string& s, Rng& r) {
  switch (r.Below(10)) {
    case 0:
    case 1:
    case 2:
      s += '\x82';
      s += static_cast<char>(0x9F + r.Below(0xF1 - 0x9F + 1));
      break;
    case 3:
    case 4: {
      s += '\x83';
      const unsigned t = 0x40 + r.Below(0x57);
      s += static_cast<char>(t == 0x7F ? 0x80 : t);
      break;
    }
    case 5:
    case 6:
      s += static_cast<char>(0x89 + r.Below(0x9F - 0x89 + 1));
      s += static_cast<char>(Trail(r));
      break;
    case 7: s += static_cast<char>(0xA6 + r.Below(0xDF - 0xA6 + 1)); break;
    default: {
      static const char kAscii[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,";
      s += kAscii[r.Below(sizeof kAscii - 1)];
    }
  }
}

std::string MakeBody(Rng& r, const std::string& plant, const std::string& trap) {
  std::string body;
  body.reserve(kBodyBytes + 128);
  const size_t plantLine = plant.empty() ? 0 : 1 + r.Below(40);
  const size_t trapLine = trap.empty() ? 0 : 1 + r.Below(40);
  size_t line = 0;
  while (body.size() < kBodyBytes) {
    ++line;
    const int chars = 10 + static_cast<int>(r.Below(26));
    for (int c = 0; c < chars; ++c) AppendChar(body, r);
    if (line == plantLine) body += plant;
    if (line == trapLine) body += trap;
    body += "\r\n";
  }
  return body;
}

double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One warm-up, then the median of five.
double Median(const std::function<void()>& f) {
  f();
  std::vector<double> t;
  for (int i = 0; i < 5; ++i) t.push_back(Seconds(f));
  std::sort(t.begin(), t.end());
  return t[2];
}

std::string Pattern(const std::string& folder, const std::string& word, const char* name) {
  std::string text = "(?-u)";
  char hex[8];
  for (unsigned char c : word) {
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    text += hex;
  }
  const std::string path = folder + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return path;
}

// ripgrep's total of matching lines over the files, -1 when it did not run.
long RunRipgrep(const std::string& options, const std::string& pattern, const std::vector<std::string>& files) {
  std::string command = "rg -c -a " + options + " -f '" + pattern + "'";
  for (const std::string& f : files) command += " '" + f + "'";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  long total = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    const char* colon = std::strrchr(line, ':');
    total += std::atol(colon ? colon + 1 : line);
  }
  const int status = pclose(p);
  return status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) > 1) ? -1 : total;
}

bool HaveRipgrep() { return std::system("rg --version > /dev/null 2>&1") == 0; }

}  // namespace

int main() {
  if (!HaveRipgrep()) {
    std::printf("bench_query: ripgrep (rg) is not installed; it is the baseline (Debian package ripgrep)\n");
    return 1;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel-bench-query-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern;

  // The kanji word (20 bytes), its trap (a lead byte that takes its first
  // byte), and the ASCII word with its trap ("N" as a katakana's trail).
  std::string kanji;
  {
    Rng r;
    r.s = 34;
    for (int i = 0; i < 10; ++i) {
      kanji += static_cast<char>(0x8A + r.Below(8));
      kanji += static_cast<char>(0x80 + r.Below(0x7C));
    }
  }
  const std::string kanjiTrap = "\x82" + kanji;
  const std::string ascii = "NeedleWord";
  const std::string asciiTrap =
      "\x83"
      "NeedleWord";

  CNifDoc doc;
  doc.SetUserFolder(folder);
  CItemArray& tree = doc.GetPlaceTree();
  tree.AddItemDefaults(-1, 0, 0, "", "ROOT", KIND_ROOT, 0);
  std::vector<int> places;
  std::vector<std::string> bodies, indexes;
  for (int p = 0; p < kPlaces; ++p) {
    char id[16];
    std::snprintf(id, sizeof id, "FQ%04d", p);
    places.push_back(tree.AddItemDefaults(0, 1, 0, id, id, KIND_CONFERENCE, 0));
  }
  Rng r;
  int planted = 0, plantedAscii = 0;
  std::vector<CItemArray*> held;
  for (int p : places) {
    CItemArray* list = doc.OpenOrCreatePlaceListAt(p);
    if (!list || list->OpenDataFile() != 0) return 1;
    for (int e = 0; e < kEntries; ++e) {
      const bool plant = r.Below(1000) == 0;
      const bool trap = r.Below(1000) == 0;
      std::string word, trapText;
      if (plant) {
        word = kanji;
        ++planted;
      }
      if (trap) trapText = kanjiTrap;
      if (r.Below(1000) == 0) {
        // Folding finds it in any case.
        std::string w = ascii;
        for (char& c : w)
          if (r.Below(2)) c = static_cast<char>(c ^ 0x20);
        word += w;
        ++plantedAscii;
      }
      if (r.Below(1000) == 0) trapText += asciiTrap;
      const std::string body = MakeBody(r, word, trapText);
      const int offset = list->GetDataPosition();
      const int size = list->WriteDataString(body);
      CItem item(0, -1, e + 1, offset, "", "subject", KIND_MESSAGE, 40, FILETIME{}, "", "NAME", 0, 0, 0);
      item.m_nSize = size;
      CItemRecord rec;
      rec.m_nIndex = 0;
      rec.m_pItem = &item;
      rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_KIND |
                     ITEM_FIELD_TITLE | ITEM_FIELD_NAME;
      list->AppendItem(&rec);
    }
    list->CloseDataFile();
    doc.SavePlaceList(list);
    bodies.push_back(list->GetDataFilePath());
    indexes.push_back(list->GetIndexPath());
    held.push_back(list);
  }

  auto search = [&](const std::string& word, bool matchCase) {
    doc.m_strLastSearchWord = word;
    doc.m_bQueryMatchCase = matchCase ? TRUE : FALSE;
    doc.m_bQuerySubPlaces = TRUE;
    doc.m_bQueryTitlesOnly = FALSE;
    doc.m_nQueryStartPlace = 0;
    doc.BeginQuery();
    doc.RunQuery();
    doc.EndQuery();
    return doc.m_queryResults.size();
  };
  const std::string kanjiPattern = Pattern(folder, kanji, "kanji.pat");
  const std::string asciiPattern = Pattern(folder, ascii, "ascii.pat");
  int status = 0;

  // 1. The lists in the cache.
  size_t hits = 0;
  long rgLines = 0;
  const double engine = Median([&] { hits = search(kanji, true); });
  const double rg = Median([&] { rgLines = RunRipgrep("-j1", kanjiPattern, bodies); });
  const double rgParallel = Median([&] { RunRipgrep("", kanjiPattern, bodies); });
  const double ratio = engine / rg;
  std::printf("bench_query: engine %.1f ms, rg -j1 %.1f ms (%.2f GB/s), ratio %.2f, target <= 1.25: %s\n", engine * 1e3,
              rg * 1e3, 250e-3 / rg, ratio, ratio <= 1.25 ? "met" : "MISSED");
  std::printf("bench_query: hits %zu, planted %d: %s; rg lines %ld (false hits included); rg parallel %.1f ms\n", hits,
              planted, hits == static_cast<size_t>(planted) ? "equal" : "DIFFERENT", rgLines, rgParallel * 1e3);
  if (ratio > 1.25 || hits != static_cast<size_t>(planted) || rgLines < 0) status = 1;

  // 2. The lists loaded by the search.
  for (CItemArray* list : held) doc.ReleasePlaceList(list);
  held.clear();
  const double engineCold = Median([&] { search(kanji, true); });
  const double loads = Median([&] {
    for (const std::string& index : indexes) {
      CItem place;
      place.m_nKind = KIND_CONFERENCE;
      CItemArray list;
      list.Load(index, &place);
    }
  });
  const double coldRatio = engineCold / (rg + loads);
  std::printf("bench_query: lists not cached %.1f ms, rg -j1 + index loads %.1f ms, ratio %.2f, target <= 1.25: %s\n",
              engineCold * 1e3, (rg + loads) * 1e3, coldRatio, coldRatio <= 1.25 ? "met" : "MISSED");
  if (coldRatio > 1.25) status = 1;

  // 3. Match case off with an ASCII word.
  size_t asciiHits = 0;
  const double engineFold = Median([&] { asciiHits = search("needleword", false); });
  const double rgFold = Median([&] { RunRipgrep("-j1 -i", asciiPattern, bodies); });
  const double foldRatio = engineFold / rgFold;
  std::printf(
      "bench_query: match case off %.1f ms, rg -j1 -i %.1f ms, ratio %.2f, target <= 2.0: %s; hits %zu, "
      "planted %d\n",
      engineFold * 1e3, rgFold * 1e3, foldRatio, foldRatio <= 2.0 ? "met" : "MISSED", asciiHits, plantedAscii);
  if (foldRatio > 2.0 || asciiHits != static_cast<size_t>(plantedAscii)) status = 1;

  doc.DeleteContents();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}
