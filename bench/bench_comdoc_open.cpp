// Opening a 20 MB composition file of about 200,000 lines, against one read
// of the file and the line breaking of each line (the same work without the
// document). Target: at most 1.5x.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "BenchTiming.h"
#include "CompositionBenchData.h"
#include "platform/File.h"
#include "textview/core/ComDoc.h"
#include "textview/core/LineBreak.h"

int main() {
  SetCurrentEditorSettings(DefaultEditorSettings());
  compbench::FolderGuard folder{compbench::ScratchFolder()};
  if (folder.path.empty()) return 1;
  const std::string path = folder.path + "/~C000001.MSG";
  const std::string text = compbench::Joined(compbench::Lines(), "\n");
  {
    qv::File out;
    if (!out.Open(path, qv::File::modeCreate | qv::File::modeWrite)) return 1;
    out.Write(text.data(), text.size());
  }
  const EditorSettings settings = DefaultEditorSettings();
  size_t rows = 0;
  const double baseline = benchtiming::Best(5, [&] {
    std::string bytes(text.size(), '\0');
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    std::vector<uint32_t> starts;
    rows = 0;
    size_t from = 0;
    while (from <= bytes.size()) {
      size_t end = bytes.find('\n', from);
      if (end == std::string::npos) end = bytes.size();
      rows += static_cast<size_t>(
          qvtext::ComputeLineBreaks(std::string_view(bytes).substr(from, end - from), settings, starts));
      from = end + 1;
    }
  });
  // Fresh documents, freed after the timing: the open, not the freeing, is measured.
  std::vector<std::unique_ptr<CComDoc>> docs;
  for (int i = 0; i < 5; ++i) docs.push_back(std::make_unique<CComDoc>());
  int docRows = 0;
  size_t next = 0;
  const double open = benchtiming::Best(5, [&] {
    CComDoc& doc = *docs[next++];
    doc.OnOpenDocument(path);
    docRows = doc.GetRowCount();
  });
  std::printf("bench_comdoc_open: %zu bytes, %d rows (baseline %zu)\n", text.size(), docRows, rows);
  return benchtiming::Report("opening a 20 MB composition vs reading and breaking it", open, baseline, 1.5);
}
