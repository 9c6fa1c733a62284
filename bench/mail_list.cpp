// The mail list of 2,000 lines fed by an in-memory host (no line) into a
// received-mail place of 20,000 entries, with 10 mail folders of 2,000
// entries each, against loading those 11 index files once, in the same run.
// Catches a look-up per listed key that walks a whole list.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchPatrolDocument.h"
#include "BenchTiming.h"
#include "MemoryHost.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSteps.h"
#include "patrol/areas/MailReader.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/MailKeyIndex.h"

namespace {

constexpr int kReceived = 20000;
constexpr int kFolders = 10;
constexpr int kFolderEntries = 2000;
// Listing() multiplies line numbers by 10 to pick received keys, so ten times this may not exceed
// kReceived. It also has to be a multiple of 4, as the final check counts exactly a quarter of the
// lines as new.
constexpr int kListed = 2000;
constexpr int kPageLines = 100;
constexpr double kTarget = 4.0;

// The number is padded with zeros to seven digits: Key('R', 20) gives "R0000020".
std::string Key(char head, int n) {
  char key[16];
  std::snprintf(key, sizeof key, "%c%07d", head, n);
  return key;
}

// Entry 0 is the head, so the mail with number i lands at entry i + 1.
void Fill(CItemArray& list, char head, int count) {
  list.AddItemDefaults(-1, 0, 0, "", "head", -2, 0);
  for (int i = 0; i < count; ++i) {
    CItem item;
    item.m_nKind = KIND_RECEIVED_MAIL;
    std::snprintf(item.m_szKey, sizeof item.m_szKey, "%s", Key(head, i).c_str());
    std::snprintf(item.m_szTitle, sizeof item.m_szTitle, "subject %d", i);
    CItemRecord rec;
    rec.m_nIndex = 0;
    rec.m_pItem = &item;
    rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_KEY | ITEM_FIELD_TITLE;
    list.AppendItem(&rec);
  }
}

// The document side as the program's adapter does it for a run that holds
// the mail folders: one key index over them per listing, then the sweep.
class BenchDocument final : public BenchPatrolDocument {
 public:
  // The first key of a listing builds the index over all folders; later keys reuse it until
  // FlagMailGoneFromHost clears it.
  bool FlagListedMail(const char* key) override {
    if (!index.IsBuilt()) {
      std::vector<CItemArray*> lists;
      for (auto& f : folders) lists.push_back(f.get());
      index.Build(lists);
    }
    return index.FlagListed(key);
  }
  // Runs after the listed keys have been flagged. A keyed entry without ITEM_LISTED is marked
  // gone; one that has it loses the flag, so that the next listing starts from a clean state.
  void FlagMailGoneFromHost() override {
    index.Clear();
    for (auto& f : folders) {
      for (int i = 1; i < f->GetCount(); ++i) {
        const DWORD flags = f->GetFlags(i);
        if (!(flags & ITEM_LISTED) && !f->GetKey(i).empty()) f->SetFlagBits(i, ITEM_GONE, ITEM_GONE);
        if (flags & ITEM_LISTED) f->SetFlagBits(i, 0, ITEM_LISTED);
      }
    }
  }

  // The lists are held by pointer, so their addresses stay the same when the vector grows.
  std::vector<std::unique_ptr<CItemArray>> folders;
  CMailKeyIndex index;
};

// The host's replies: the echo and header with the first page, then a page
// after each "\r".
std::string Listing() {
  std::string all;
  all += "\xff\xffLIS\r\n\r\nheader ";    // nothing before the command
  all += "\x8e\xaf\x95\xca\x8e\x71\r\n";  // the list header's end
  for (int n = 0; n < kListed; ++n) {
    std::string key;
    // The highest such line is n = 1997, key R0019970, still below kReceived.
    if (n % 4 < 2) key = Key('R', n * 10);                           // in the received-mail place
    else if (n % 4 == 2) key = Key('F', (n % 10) * 100000 + n / 4);  // in a folder
    else key = Key('N', n);                                          // new
    char line[128];
    std::snprintf(line, sizeof line, "%4d  %-16s04/30    %-40s%s", n + 1, "sender", "subject", key.c_str());
    all += line;
    all += "\r\n";
    // The \xff\xff pair ends one reply. The last page gets no "more>", because the closing prompt
    // follows it: 2000 lines make 20 pages with 19 pauses.
    if ((n + 1) % kPageLines == 0 && n + 1 < kListed) all += "more>\xff\xff\r\n";
  }
  all += "MAIL>";
  return all;
}

}  // namespace

int main() {
  char folderTemplate[] = "/tmp/mail-list-bench-XXXXXX";
  const std::string folder = ::mkdtemp(folderTemplate);
  std::vector<std::string> paths;
  {
    CItemArray r;
    Fill(r, 'R', kReceived);
    paths.push_back(folder + "/MAIL.SA0");
    r.Save(paths.back());
    for (int f = 0; f < kFolders; ++f) {
      CItemArray list;
      list.AddItemDefaults(-1, 0, 0, "", "head", -2, 0);
      for (int i = 0; i < kFolderEntries; ++i) {
        CItem item;
        item.m_nKind = KIND_RECEIVED_MAIL;
        // Steps of 100000 keep the key ranges of the folders apart.
        std::snprintf(item.m_szKey, sizeof item.m_szKey, "%s", Key('F', f * 100000 + i).c_str());
        CItemRecord rec;
        rec.m_nIndex = 0;
        rec.m_pItem = &item;
        rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_KEY;
        list.AppendItem(&rec);
      }
      char name[32];
      std::snprintf(name, sizeof name, "/~M%06d.4A0", f + 1);
      paths.push_back(folder + name);
      list.Save(paths.back());
    }
  }

  // paths[0] is the received-mail list and the rest are folders, an order the runs below rely on
  // too.
  const double baseline = benchtiming::Best(3, [&] {
    for (const std::string& p : paths) {
      CItemArray list;
      list.Load(p, nullptr);
    }
  });

  const std::string replies = Listing();
  double best = 1e30;
  int added = 0;
  // Each run loads the lists afresh, since the listing adds entries; on a reused list the new keys
  // would already be known.
  for (int run = 0; run < 3; ++run) {
    CItemArray received;
    received.Load(paths[0], nullptr);
    BenchDocument doc;
    doc.list = &received;
    for (size_t i = 1; i < paths.size(); ++i) {
      doc.folders.push_back(std::make_unique<CItemArray>());
      doc.folders.back()->Load(paths[i], nullptr);
    }
    CItemArray tree;
    tree.AddItemDefaults(-1, 0, 0, "", "root", KIND_ROOT, 0);
    const int place = tree.AddItemDefaults(0, 0, 0, "MAIL.SA0", "mail", KIND_RECEIVED_MAIL_PLACE, 0);
    CPatrolContext context;
    context.placeTree = &tree;
    context.patrolDocument = &doc;
    CPatrolSteps steps = CPatrolSteps::Defaults();
    // The step that goes to the place does nothing here, as the scripted replies hold only the
    // listing.
    steps.GoToPlace = [](CPatrolSession&, CItemRecord*) { return 0; };
    context.steps = &steps;
    MemoryHost host(context, replies);
    CPatrolSession session(&context);
    host.Start(session);
    CItemRecord record;
    record.m_nIndex = place;
    record.m_pItem = tree.GetAt(place);
    const double t = benchtiming::Best(1, [&] { added = CMailReader(session, doc).ReadMailList(&record, TRUE); });
    // Expected are 20000 entries, the head and 500 new mails, 20501 in all. A mail found in a
    // folder must not be added again, so a failed look-up shows here too.
    if (session.GetResult() != 0 || received.GetCount() != kReceived + 1 + kListed / 4) {
      std::printf("mail_list: the listing did not run through (result %d, %d entries)\n", session.GetResult(),
                  received.GetCount());
      return 1;
    }
    best = std::min(best, t);
  }
  // rmdir removes only an empty directory, so the files go first.
  for (const std::string& p : paths) ::unlink(p.c_str());
  ::rmdir(folder.c_str());
  std::printf("mail list of %d lines (new entries: %s) against 11 index files\n", kListed, added ? "yes" : "no");
  return benchtiming::Report("mail_list", best, baseline, kTarget);
}
