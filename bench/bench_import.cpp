// Importing a generated 64 MB communication log into a fresh store: 60,000
// conference messages in 30 rooms of 3 forums (half of them comments, many
// arriving before the message they answer), 5,000 mails and home-party
// messages. The baseline, measured in the same run, is one line-reader pass
// over the log, writing the same bodies to 35 body files and saving the
// resulting index files. A second import of the same log, where everything
// is a duplicate, is held against the first import. Catches duplicate
// searches from the end of a growing list, comment adoption walking every
// entry per message and a mail duplicate test scanning every folder.
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "platform/File.h"
#include "shell/core/LogImport.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/MyFile.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"
#include "support/TempDir.h"

namespace {

constexpr int kForums = 3;
constexpr int kRoomsPerForum = 10;
constexpr int kMessages = 60000;
constexpr int kMails = 5000;
constexpr int kHomePartyMessages = 999;
constexpr int kBodyLines = 12;
constexpr double kTarget = 3.0;

std::string At(std::initializer_list<std::pair<int, std::string>> fields) {
  std::string line;
  for (const auto& [column, text] : fields) {
    if (line.size() < static_cast<size_t>(column)) line.resize(column, ' ');
    line.replace(column, text.size(), text);
  }
  return line;
}

long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The messages of the log, each as the lines the import collects, given to
// each in the order of the log; the log's other lines go to other.
template <typename Message, typename Other>
void Generate(Message&& message, Other&& other) {
  const std::string lead = qvtest::Sjis("    題名：");
  std::vector<std::string> lines;
  const std::string body(68, 'b');
  int number = 0;
  for (int f = 0; f < kForums; ++f) {
    const std::string id = "FBENCH" + std::to_string(f);
    other(qvtest::Sjis("＜ベンチ＞    ") + id);
    const int perRoom = kMessages / (kForums * kRoomsPerForum);
    for (int r = 1; r <= kRoomsPerForum; ++r) {
      for (int i = 0; i < perRoom; ++i) {
        // Pairs: the comment (odd) comes before the message it answers.
        const int n = i % 2 == 0 ? i + 2 : i;
        const int link = n % 2 == 0 ? n - 1 : 0;
        char head[24], date[32], to[16];
        std::snprintf(head, sizeof head, "%05d/%05d", n, perRoom);
        std::snprintf(date, sizeof date, "97/%02d/%02d %02d:%02d", 1 + n % 12, 1 + n % 28, n % 24, n % 60);
        std::snprintf(to, sizeof to, "%5d", link);
        char room[8];
        std::snprintf(room, sizeof room, "(%02d)", r);
        lines.clear();
        lines.push_back(At({{0, head}, {12, "ABC12345"}, {22, "handle"}, {39, "title " + std::to_string(n)}}));
        lines.push_back(link ? At({{0, room}, {7, date}, {23, to}}) : At({{0, room}, {7, date}}));
        for (int b = 0; b < kBodyLines; ++b) lines.push_back(body);
        message(lines);
        other(" \b");
        ++number;
      }
      other("CCS(N)>");
    }
  }
  for (int m = 0; m < kMails; ++m) {
    char date[32];
    std::snprintf(date, sizeof date, "97/%02d/%02d %02d:%02d", 1 + m % 12, 1 + m % 28, m % 24, m % 60);
    lines.clear();
    lines.push_back(At({{0, " 1"}, {4, "sender"}, {22, "ABC" + std::to_string(10000 + m % 90000)}, {40, date}}));
    lines.push_back(lead + "mail " + std::to_string(m));
    for (int b = 0; b < 6; ++b) lines.push_back(body);
    message(lines);
    other("action:");
  }
  other("HP>MOV GHI12345");
  for (int h = 1; h <= kHomePartyMessages; ++h) {
    char line[128];
    std::snprintf(line, sizeof line, "%3d  [97/05/01 10:05]  ABC12345      subject %d", h, h);
    lines.assign({line});
    for (int b = 0; b < 4; ++b) lines.push_back(body);
    message(lines);
  }
  other("HP>");
}

}  // namespace

int main() {
  qvtest::TempDir dir;
  const std::string log = dir.path() + "/NIBENCH.LOG";
  {
    std::FILE* f = std::fopen(log.c_str(), "wb");
    auto put = [f](const std::string& line) {
      std::fwrite(line.data(), 1, line.size(), f);
      std::fwrite("\r\n", 1, 2, f);
    };
    Generate(
        [&](const std::vector<std::string>& lines) {
          for (const auto& l : lines) put(l);
        },
        put);
    std::fclose(f);
  }
  const std::string folder = dir.path() + "/ABC12345/";
  qv::File::CreateFolder(folder);
  CNifDoc doc;
  doc.SetUserFolder(folder);
  doc.DeleteContents();
  doc.SetFirstRunDefaults("secret12");
  SetOpenDocument(&doc);

  const long rssBefore = MaxRssKb();
  const double first = benchtiming::Best(1, [&] { CLogImport(doc).ImportLog(log); });
  const long rssGrowthKb = MaxRssKb() - rssBefore;
  const double second = benchtiming::Best(1, [&] { CLogImport(doc).ImportLog(log); });

  // The baseline: the line reader over the log, the bodies written to 35
  // body files, the imported lists' index files saved again.
  double baseline = benchtiming::Best(1, [&] {
    CMyFile file;
    if (!file.Open(log, qv::File::modeRead | qv::File::shareDenyNone)) return;
    std::vector<char> buffer(4000);
    long lines = 0;
    while (file.ReadLine(buffer.data(), 3999) >= 0) ++lines;
    if (lines == 0) std::fprintf(stderr, "bench_import: empty log\n");
  });
  const std::string scratch = dir.path() + "/baseline/";
  qv::File::CreateFolder(scratch);
  std::vector<std::unique_ptr<CItemArray>> lists;
  for (int i = 0; i < 35; ++i) {
    auto list = std::make_unique<CItemArray>();
    list->SetIndexPath(scratch + "L" + std::to_string(i) + ".C06");
    list->OpenDataFile();
    lists.push_back(std::move(list));
  }
  int next = 0;
  baseline += benchtiming::Best(1, [&] {
    Generate([&](const std::vector<std::string>& lines) { lists[next++ % 35]->WriteDataLines(lines); },
             [](const std::string&) {});
  });
  for (auto& l : lists) l->CloseDataFile();
  CItemArray& tree = doc.GetPlaceTree();
  int savedEntries = 0;
  baseline += benchtiming::Best(1, [&] {
    for (int p = 1; p < tree.GetCount(); ++p) {
      CItemArray* list = doc.OpenPlaceListAt(p);
      if (!list) continue;
      if (list->GetCount() > 1) {
        list->Save(scratch + "S" + std::to_string(p) + ".C06");
        savedEntries += list->GetCount() - 1;
      }
      doc.ReleasePlaceList(list);
    }
  });
  const int expected = kMessages + kMails + kHomePartyMessages;
  if (savedEntries < expected) {
    std::fprintf(stderr, "bench_import: %d entries stored, %d expected\n", savedEntries, expected);
    return 2;
  }
  std::printf("bench_import: peak resident size grew by %.1f MB (target <= 64)\n", rssGrowthKb / 1024.0);
  int rc = benchtiming::Report("bench_import (64 MB log into a fresh store)", first, baseline, kTarget);
  rc |= benchtiming::Report("bench_import again (everything a duplicate) against the first", second, first, 1.0);
  if (rssGrowthKb > 64 * 1024) rc = 1;
  SetOpenDocument(nullptr);
  return rc;
}
