// Arbitrary bytes as an index file through CItemArray::Load. A list that
// loads has every link in range, and saving it and loading the saved file
// gives the same records (the second save writes the same bytes).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "store/ItemArray.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Folder() { return fuzzsupport::ScratchFolder("fuzz-index"); }

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void CheckLinks(const CItemArray& list) {
  const int n = list.GetCount();
  for (int i = 0; i < n; ++i) {
    for (int link : {list.GetParent(i), list.GetNextSibling(i), list.GetPrevSibling(i), list.GetFirstChild(i),
                     list.GetLastChild(i)})
      Check(link >= -1 && link < n);
  }
  if (n > 0) Check(list.GetParent(0) == -1);
  // The walks end.
  CItemArray& l = const_cast<CItemArray&>(list);
  l.HasUnread(0);
  for (int i = 0, steps = 0; i != -1 && steps <= n; ++steps) i = list.NextInThread(i, FALSE);
  if (n > 0) list.GetPathText(n - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = Folder() + "/in.idx", a = Folder() + "/a.idx", b = Folder() + "/b.idx";
  {
    std::ofstream out(in, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  unlink(a.c_str());
  unlink(b.c_str());
  CItemArray list;
  const int result = list.Load(in, nullptr);
  Check(result == 1 || result == 2);
  if (result != 1) {
    Check(list.GetCount() == 0);
    return 0;
  }
  CheckLinks(list);
  if (list.GetCount() == 0) return 0;
  Check(list.Save(a) == 1);
  CItemArray again;
  Check(again.Load(a, nullptr) == 1);
  Check(again.GetCount() == list.GetCount());
  CheckLinks(again);
  Check(again.Save(b) == 1);
  Check(Read(a) == Read(b));
  return 0;
}
