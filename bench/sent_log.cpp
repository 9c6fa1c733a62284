// The sent-mail log of 1,000 pairs fed by an in-memory host (no line) into a
// send-log place of 20,000 entries, half of the pairs known from an earlier
// patrol, against loading that place's index file once, in the same run.
// Catches a search of the whole list per pair.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchPatrolDocument.h"
#include "BenchTiming.h"
#include "MemoryHost.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSteps.h"
#include "patrol/areas/MailSender.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

namespace {

constexpr int kStored = 20000;
constexpr int kPairs = 1000;
constexpr double kTarget = 5.0;

std::string Id(int n) {
  char id[16];
  std::snprintf(id, sizeof id, "A%07d", n);
  return id;
}

std::string Subject(int n) { return "s" + std::to_string(n); }

class BenchDocument final : public BenchPatrolDocument {
 public:
  int GetPatrolCounter() const override { return 2; }
};

// Stored entries: every other pair of the log is among them, the rest are
// other mails to other recipients.
void Fill(CItemArray& list) {
  list.AddItemDefaults(-1, 0, 0, "", "head", -2, 0);
  const FILETIME date = ParseDateText("12/20", DATE_TEXT_NO_YEAR);
  for (int i = 0; i < kStored; ++i) {
    CItem item;
    item.m_nKind = KIND_SEND_STATUS;
    item.m_time = date;
    item.SetTitle(Subject(i).c_str());
    item.m_strUserID = Id(i);
    item.m_nPatrol = 1;
    CItemRecord rec;
    rec.m_nIndex = 0;
    rec.m_pItem = &item;
    rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_TIME | ITEM_FIELD_TITLE | ITEM_FIELD_USER_ID | ITEM_FIELD_PATROL;
    list.AppendItem(&rec);
  }
}

std::string Log() {
  std::string all = "\xff\xffSDL\r\n\r\n";
  // "送信日  受信日時      宛先ID        名前\r\n"
  all += "\x91\x97\x90M\x93\xfa  \x8e\xf3\x90M\x93\xfa\x8e\x9e      \x88\xb6\x90\xe6ID        \x96\xbc\x91O\r\n";
  for (int n = 0; n < kPairs; ++n) {
    // Known pairs are those of the stored entries 0, 40, 80, ...; the rest are new.
    const int id = n % 2 == 0 ? n * 20 : kStored + n;
    char line[64];
    std::snprintf(line, sizeof line, "12/20   12/21 09:30   %s", Id(id).c_str());
    all += line;
    all += "\r\n      " + Subject(id) + "\r\n";
  }
  all += "MAIL>";
  return all;
}

}  // namespace

int main() {
  char folderTemplate[] = "/tmp/sent-log-bench-XXXXXX";
  const std::string folder = ::mkdtemp(folderTemplate);
  const std::string path = folder + "/MAIL.OA0";
  {
    CItemArray list;
    Fill(list);
    list.Save(path);
  }
  const double baseline = benchtiming::Best(3, [&] {
    CItemArray list;
    list.Load(path, nullptr);
  });

  const std::string replies = Log();
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    CItemArray list;
    list.Load(path, nullptr);
    BenchDocument doc;
    doc.list = &list;
    CItemArray tree;
    tree.AddItemDefaults(-1, 0, 0, "", "root", KIND_ROOT, 0);
    const int place = tree.AddItemDefaults(0, 0, 0, "MAIL", "sent log", KIND_MAIL_SEND_LOG, 0);
    CPatrolContext context;
    context.placeTree = &tree;
    context.patrolDocument = &doc;
    CPatrolSteps steps = CPatrolSteps::Defaults();
    steps.GoToPlace = [](CPatrolSession&, CItemRecord*) { return 0; };
    context.steps = &steps;
    MemoryHost host(context, replies);
    CPatrolSession session(&context);
    host.Start(session);
    CItemRecord record;
    record.m_nIndex = place;
    record.m_pItem = tree.GetAt(place);
    const double t = benchtiming::Best(1, [&] { CMailSender(session, doc).ReadSentLog(&record); });
    if (session.GetResult() != 0 || list.GetCount() != kStored + 1 + kPairs / 2) {
      std::printf("sent_log: the log did not run through (result %d, %d entries)\n", session.GetResult(),
                  list.GetCount());
      return 1;
    }
    best = std::min(best, t);
  }
  ::unlink(path.c_str());
  ::rmdir(folder.c_str());
  std::printf("sent-mail log of %d pairs against an index file of %d entries\n", kPairs, kStored);
  return benchtiming::Report("sent_log", best, baseline, kTarget);
}
