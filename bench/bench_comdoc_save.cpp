// Saving a 20 MB composition (temporary file, fsync, rename, folder fsync)
// against one write of the same bytes with the same syncs done by hand.
// Target: at most 2x.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "BenchTiming.h"
#include "CompositionBenchData.h"
#include "textview/core/ComDoc.h"

// The text is joined before any timing, so the baseline covers only file work, while DoFileSave
// starts from the document's paragraphs.
int main() {
  SetCurrentEditorSettings(DefaultEditorSettings());
  compbench::FolderGuard folder{compbench::ScratchFolder()};
  if (folder.path.empty()) return 1;
  const std::vector<std::string> lines = compbench::Lines();
  const std::string text = compbench::Joined(lines, "\n");
  const std::string path = folder.path + "/~C000001.MSG";
  // A separate target for each side, so neither replaces the other's file; from the second run on,
  // both rename over their own earlier copy.
  const std::string byHand = folder.path + "/~C000002.MSG";
  const double baseline = benchtiming::Best(5, [&] {
    const std::string temp = byHand + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::perror("write");
    ::fsync(fd);
    ::close(fd);
    ::rename(temp.c_str(), byHand.c_str());
    // Syncing the folder makes the rename itself durable, which the fsync of the file does not
    // cover.
    const int dir = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
  });
  CComDoc doc;
  doc.SetLines(lines);
  doc.SetPathName(path);
  bool ok = true;
  const double save = benchtiming::Best(5, [&] {
    // Set before each run, so every save starts from a modified document.
    doc.SetModifiedFlag(true);
    // After one failure the remaining runs skip the save, and the exit status becomes nonzero
    // whatever the timing says.
    ok = ok && doc.DoFileSave();
  });
  std::printf("bench_comdoc_save: %zu bytes in %d paragraphs%s\n", text.size(), doc.GetParagraphCount(),
              ok ? "" : ", A SAVE FAILED");
  return benchtiming::Report("saving a 20 MB composition vs writing it by hand", save, baseline, 2.0) | (ok ? 0 : 1);
}
