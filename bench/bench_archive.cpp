// The user archive of a large store (10,000 places, 1,000 events, 3,000
// terminal lines, 500 address-book entries): loading it against one read()
// of the file and a 32-bit sum over its bytes, and saving it (temporary file,
// fsync, rename) against one write() and fsync() of as many bytes to a new
// file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ItemBenchData.h"
#include "platform/Settings.h"
#include "platform/UiServices.h"
#include "store/NifDoc.h"

namespace {

// Boxes are counted, never shown.
class CountingUi : public qv::UiServices {
 public:
  int MessageBox(std::string_view, UINT) override {
    // main demands a count of 0 after saving and loading, so a box raised by either fails the
    // bench. IDOK lets the caller go on with no user present.
    ++boxes;
    return IDOK;
  }
  void MessageBeep(UINT) override {}
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void SetStatusText(std::string_view) override {}
  void SetPatrolStatusText(std::string_view) override {}
  int boxes = 0;
};

// The root has to be the first item, since the calls below pass its index 0 as the parent; deeper
// places use the index returned when their parent was added.
void FillStore(CNifDoc& doc) {
  CItemArray& tree = doc.GetPlaceTree();
  tree.AddItemDefaults(-1, 0, 0, "", "NIFTY-Serve", KIND_ROOT, 0);
  const int mail = tree.AddItemDefaults(0, 0, 0, "", "MAIL", KIND_FOLDER, 0);
  tree.AddItemDefaults(mail, 0, 0, "MAIL", "IN", KIND_RECEIVED_MAIL_PLACE, 0);
  tree.AddItemDefaults(mail, 0, 0, "MAIL", "OUT", KIND_OUTGOING_MAIL_PLACE, 0);
  tree.AddItemDefaults(0, 0, 0, "~MSGTMPL", "TEMPLATES", KIND_TEMPLATE_PLACE, 0);
  const int forums = tree.AddItemDefaults(0, 0, 0, "", "FORUMS", KIND_FOLDER, 0);
  // The count is tested once per forum, and each turn adds several places, so the total can end a
  // little above 10000. The check in main compares with GetPlaceCount and not with a constant.
  for (int f = 0; tree.GetCount() < 10000; ++f) {
    const std::string id = "F" + std::to_string(f);
    const int forum = doc.InsertPlace(forums, id.c_str(), bench::kTitles[f % 3], KIND_FORUM, "");
    const int rooms = tree.FindChildOfKind(forum, KIND_CONFERENCE_FOLDER);
    for (int r = 1; r <= 5; ++r)
      tree.AddItemDefaults(rooms, r, 0, id.c_str(), bench::kTitles[r % 3], KIND_CONFERENCE, 0);
  }
  doc.SetEventLogLimit(1000);
  for (int i = 0; i < 1000; ++i) doc.AppendEvent(std::string(bench::kTitles[i % 3]) + std::to_string(i), 14 + i % 2);
  doc.m_nTermMaxLines = 3000;
  doc.m_terminalBuffer.assign(3000u * 80u, '\0');
  for (int i = 0; i < 3000; ++i) {
    const std::string line = "line " + std::to_string(i) + " " + bench::kTitles[i % 3];
    std::memcpy(doc.m_terminalBuffer.data() + static_cast<size_t>(i) * 80, line.data(), line.size());
  }
  doc.m_nTermCurrentLine = 2999;
  for (int i = 0; i < 500; ++i)
    doc.m_addressBook.push_back(
        std::make_unique<CIDInfo>(bench::kNames[i % 3], "ABC" + std::to_string(10000 + i), "memo"));
}

}  // namespace

int main() {
  bench::ScratchFolder folder;
  CountingUi ui;
  qv::InstallUiServices(&ui);
  qv::Settings settings("");
  const std::string path = folder.file("ABC12345.NIF");

  CNifDoc doc;
  doc.SetSettings(&settings);
  doc.SetUserFolder(folder.file(""));
  doc.m_strUserID = "ABC12345";
  doc.DeleteContents();
  FillStore(doc);
  if (!doc.SaveArchive(path)) return 2;
  struct stat st {};
  stat(path.c_str(), &st);
  const size_t size = static_cast<size_t>(st.st_size);

  // Loading against one read() and a sum of its 32-bit words.
  std::vector<char> buffer(size + 4, '\0');
  volatile uint32_t sink = 0;
  const double readBaseline = bench::Best(9, [&] {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0 || read(fd, buffer.data(), size) != static_cast<ssize_t>(size)) std::abort();
    close(fd);
    uint32_t sum = 0;
    // The last step may copy up to 3 bytes past the file's end: with 10 bytes, i = 8 takes bytes 8
    // to 11. The 4 spare zero bytes of the buffer cover that.
    for (size_t i = 0; i < size; i += 4) {
      uint32_t w;
      std::memcpy(&w, buffer.data() + i, 4);
      sum += w;
    }
    // The volatile store keeps the sum in use, so the compiler can't drop the loop.
    sink = sink + sum;
  });
  CNifDoc loaded;
  loaded.SetSettings(&settings);
  loaded.SetUserFolder(folder.file(""));
  loaded.m_strUserID = "ABC12345";
  // One document takes all nine loads, so the place count checked below would also differ if a
  // load added to the places of the one before.
  const double load = bench::Best(9, [&] {
    if (!loaded.LoadArchive(path, nullptr)) std::abort();
  });
  if (loaded.GetPlaceCount() != doc.GetPlaceCount() || loaded.GetEventCount() != 1000 ||
      loaded.m_addressBook.size() != 500 || ui.boxes != 0) {
    std::printf("bench_archive: the loaded store differs\n");
    return 2;
  }

  // Saving against one write() and fsync() to a new file.
  const std::vector<char> bytes(size, 'x');
  int n = 0;
  const double writeBaseline = bench::Best(7, [&] {
    // A new name in each run makes open create a file every time. The unlink is inside the timed
    // part and counts towards the baseline.
    const std::string plain = folder.file("plain") + std::to_string(n++);
    const int fd = open(plain.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    fsync(fd);
    close(fd);
    unlink(plain.c_str());
  });
  const double save = bench::Best(7, [&] {
    if (!loaded.SaveArchive(path)) std::abort();
  });

  std::printf("bench_archive: %zu bytes, %d places, 1000 events, 3000 terminal lines, 500 address entries\n", size,
              doc.GetPlaceCount());
  // Both reports run even when the first misses its target. Exit code 1 means a missed target, 2 a
  // failed first save or a wrong load.
  int failed = 0;
  failed |= bench::Report("load the archive", load, readBaseline, 20.0);
  failed |= bench::Report("save the archive", save, writeBaseline, 3.0);
  qv::InstallUiServices(nullptr);
  return failed;
}
