// Mail sorting: 1,000 new mails filed by 50 rules into 10 folders, out of a
// received-mail place of 20,000 entries with 100 MB of bodies. Baseline in
// the same run on the same files: copying the received-mail body file once
// (made durable as a compaction makes it), appending the moved bodies to the
// folders' body files and saving the 11 index files.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "platform/File.h"
#include "store/Assist.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"

namespace {

// Index of the received-mail place in the place tree. It depends on main() adding ROOT, EMAIL and
// MAIL in that order (0, 1, 2), and an entry added before MAIL would shift it.
constexpr int kReceived = 2;
constexpr int kEntries = 20000;
constexpr int kNewMails = 1000;
constexpr int kRules = 50;
constexpr int kFolders = 10;
// A lower bound, not an exact size: 20,000 bodies of at least 5,000 bytes give the 100 MB.
constexpr size_t kBodyBytes = 5000;

double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Builds the body of entry n from numbered lines, so no two entries share a body. The size is
// tested before each line is added, so a body ends on a whole line. That last line is at most 41
// bytes long, which the 64 spare reserved bytes cover.
std::string Body(int n) {
  std::string body;
  body.reserve(kBodyBytes + 64);
  int line = 0;
  while (body.size() < kBodyBytes) {
    body += std::to_string(n) + ":" + std::to_string(line++) + " \x82\xA0\x82\xA2\x82\xA4 mail text of the bench\r\n";
  }
  return body;
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel-bench-sort-XXXXXX";
  // mkdtemp replaces the X's in place, so from here on pattern holds the real path, and folder
  // must be built after it.
  if (!mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern + "/";

  CNifDoc doc;
  doc.SetUserFolder(folder);
  CItemArray& tree = doc.GetPlaceTree();
  tree.AddItemDefaults(-1, 0, 0, "", "ROOT", KIND_ROOT, 0);
  tree.AddItemDefaults(0, 0, 0, "", "EMAIL", KIND_FOLDER, 0);
  tree.AddItemDefaults(1, 1, 0, "MAIL", "MAIL", KIND_RECEIVED_MAIL_PLACE, 0);
  std::vector<int> folders;
  for (int f = 0; f < kFolders; ++f) folders.push_back(doc.InsertMailFolder(1));
  for (int r = 0; r < kRules; ++r) {
    auto rule = std::make_unique<CAssist>();
    // The trailing space ends the number: "topic1 " matches "topic1 mail 1" but not "topic10 mail
    // 10".
    rule->m_strTitle = "topic" + std::to_string(r) + " ";
    // Rules go round the folders, so rules 3, 13, 23, 33 and 43 all name folder 3. The rule stores
    // the link of the folder's tree entry, not its index in the tree.
    rule->m_nFolder = tree.GetLink(folders[static_cast<size_t>(r % kFolders)]);
    doc.m_assistRules.push_back(std::move(rule));
  }

  // The received mail: every twentieth entry is new, the others are of an
  // earlier patrol.
  CItemArray* list = doc.OpenOrCreatePlaceListAt(kReceived);
  if (!list || list->OpenDataFile() != 0) return 1;
  std::vector<std::string> movedBodies;
  for (int e = 0; e < kEntries; ++e) {
    // 20,000 / 1,000 is 20, so entries 7, 27, 47 and so on up to 19,987 are new, exactly 1,000 of
    // them.
    const bool isNew = e % (kEntries / kNewMails) == 7;
    const std::string body = Body(e);
    // The position has to be read before the write, which moves it on to the start of the next
    // body.
    const int offset = list->GetDataPosition();
    const int size = list->WriteDataString(body);
    const std::string title = "topic" + std::to_string(e % kRules) + " mail " + std::to_string(e);
    CItem item(0, -1, e + 1, offset, "", title.c_str(), KIND_RECEIVED_MAIL, 40, FILETIME{}, "", "NAME", 0, 0, 0);
    item.m_nSize = size;
    item.m_strUserID = "ABC01234";
    // New entries carry the current patrol counter and the others one less, which is all that
    // marks them as new here.
    item.m_nPatrol = doc.GetPatrolCounter() - (isNew ? 0 : 1);
    CItemRecord rec;
    rec.m_nIndex = 0;
    rec.m_pItem = &item;
    // Size, user ID and patrol are set outside the constructor, and their bits must be in the mask
    // along with those of the constructor's fields.
    rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_KIND |
                   ITEM_FIELD_TITLE | ITEM_FIELD_NAME | ITEM_FIELD_USER_ID | ITEM_FIELD_PATROL;
    list->AppendItem(&rec);
    if (isNew) movedBodies.push_back(body);
  }
  // The body file is closed and the index saved before any timing, because the baseline opens the
  // body file by its path.
  list->CloseDataFile();
  doc.SavePlaceList(list);
  const std::string bodyPath = list->GetDataFilePath();
  const std::string indexPath = list->GetIndexPath();

  // The baseline, best of three.
  const double baseline = benchtiming::Best(3, [&] {
    const std::string copy = folder + "copy.bin";
    {
      qv::File in, out;
      in.Open(bodyPath, qv::File::modeRead | qv::File::shareDenyNone);
      out.Open(copy, qv::File::modeCreate | qv::File::modeReadWrite | qv::File::shareExclusive);
      std::vector<char> block(1 << 20);
      for (;;) {
        const size_t n = in.Read(block.data(), block.size());
        if (n == 0) break;
        out.Write(block.data(), n);
      }
      out.Flush();
    }
    std::vector<CItemArray> lists(kFolders);
    for (int f = 0; f < kFolders; ++f) {
      CItemArray& l = lists[static_cast<size_t>(f)];
      const std::string index = folder + "base" + std::to_string(f) + ".4A0";
      CItem place;
      place.m_nKind = KIND_MAIL_FOLDER;
      // No index file exists at this path yet, so the result of Load is not tested. The entry
      // added next becomes number 0, the parent of the messages below.
      l.Load(index, &place);
      l.AddItemDefaults(-1, 0, 0, "base", "base", KIND_SUBFOLDER, 0);
      l.OpenDataFile();
      // Shares the bodies out evenly: folder 3 takes bodies 3, 13, 23 up to 993, which makes 100
      // for each folder.
      for (size_t m = static_cast<size_t>(f); m < movedBodies.size(); m += kFolders) {
        const int offset = l.GetDataPosition();
        l.WriteDataString(movedBodies[m]);
        l.AddItemDefaults(0, static_cast<int>(m), offset, "", "moved", KIND_RECEIVED_MAIL, 40);
      }
      l.CloseDataFile();
      l.Save(index);
    }
    // The eleventh index file, saved under another name so that the real index stays as it was for
    // the sort.
    list->Save(indexPath + ".base");
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
    for (int f = 0; f < kFolders; ++f) {
      std::filesystem::remove(folder + "base" + std::to_string(f) + ".4A0", ignored);
      std::filesystem::remove(folder + "base" + std::to_string(f) + ".4B0", ignored);
    }
  });

  // Timed once only, since the sort takes the new mails out of the list and a second run would not
  // have the same work.
  const double sort = Seconds([&] {
    doc.OpenAllMailFolders();
    doc.SortReceivedMail(TRUE);
    doc.ReleaseAllMailFolders();
  });
  int moved = 0;
  for (int f : folders) {
    CItemArray* l = doc.OpenPlaceListAt(f);
    // The head entry of each list is not a mail, hence the minus one here and for the mails left.
    if (l) moved += l->GetCount() - 1;
    doc.ReleasePlaceList(l);
  }
  const int left = list->GetCount() - 1;
  doc.ReleasePlaceList(list);
  std::printf("bench_sort: %d mails moved, %d left\n", moved, left);
  int status = benchtiming::Report("bench_sort", sort, baseline, 3.0);
  // A sort that is fast because it moved too few mails must not pass, so wrong counts override the
  // timing result.
  if (moved != kNewMails || left != kEntries - kNewMails) status = 1;
  doc.DeleteContents();
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return status;
}
