// Arbitrary bytes as a communication log, imported whole into a fresh
// first-run store in a temporary folder. Afterwards every entry's body lies
// inside its body file, the place tree is one tree, every created place has
// a valid id, and the saved lists load again with the same entries.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/File.h"
#include "shell/core/LogImport.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/PlaceIdChecks.h"
#include "store/StoreDocument.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Makes the folder once per process; later inputs reuse it. mkdtemp writes the final name over the
// X characters, so the template has to be a writable array.
std::string Scratch() {
  static const std::string dir = [] {
    char name[] = "/tmp/quorvel-fuzz-import-XXXXXX";
    const char* made = ::mkdtemp(name);
    Check(made != nullptr);
    return std::string(made);
  }();
  return dir;
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// A missing or unreadable body file counts as 0 bytes, so any entry that claims a body in it fails
// the bounds check.
int64_t SizeOf(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string root = Scratch();
  const std::string folder = root + "/ABC12345/";
  // The scratch folder outlives each input, so places left by the previous one must go before the
  // new document starts.
  RemoveTree(folder);
  qv::File::CreateFolder(folder);
  const std::string log = root + "/NI.LOG";
  {
    qv::File f;
    Check(f.Open(log, qv::File::modeCreate | qv::File::modeWrite));
    f.Write(data, size);
    f.Close();
  }
  CNifDoc doc;
  doc.SetUserFolder(folder);
  doc.DeleteContents();
  doc.SetFirstRunDefaults("secret12");
  SetOpenDocument(&doc);
  // Taken before the import, so that places from this index on are the ones the log created; only
  // their ids are checked.
  const int firstRunPlaces = doc.GetPlaceCount();
  {
    CLogImport import(doc);
    Check(import.ImportLog(log) == 1);
  }
  CItemArray& tree = doc.GetPlaceTree();
  for (int p = 1; p < tree.GetCount(); ++p) {
    const int parent = tree.GetParent(p);
    // Each parent comes before its child, so following parents from any place gives ever smaller
    // indexes and ends at 0. That rules out cycles and separate trees.
    Check(parent >= 0 && parent < p);
    if (p >= firstRunPlaces) Check(IsPlaceIdKeptWhole(tree.GetId(p)) && !tree.GetId(p).empty());
    CItemArray* list = doc.OpenPlaceListAt(p);
    if (!list) continue;
    const int64_t length = SizeOf(list->GetDataFilePath());
    CItemArray again;
    const int loaded = again.Load(list->GetIndexPath(), tree.GetAt(p));
    // A list holding nothing but entry 0 may fail to load again; one with more entries may not.
    if (list->GetCount() > 1) Check(loaded == 1 && again.GetCount() == list->GetCount());
    for (int i = 1; i < list->GetCount(); ++i) {
      const CItem* item = list->GetAt(i);
      // The sum is made in 64 bits so that a large offset cannot overflow and pass. Offset 100
      // with size 20 needs a file of at least 120 bytes.
      if (item->m_nSize > 0) Check(item->m_nOffset >= 0 && item->m_nOffset + int64_t{item->m_nSize} <= length);
      if (loaded == 1) {
        Check(again.GetNumber(i) == list->GetNumber(i) && again.GetTitle(i) == list->GetTitle(i));
        Check(again.GetAt(i)->m_nOffset == item->m_nOffset && again.GetAt(i)->m_nSize == item->m_nSize);
      }
    }
    doc.ReleasePlaceList(list);
  }
  // The document is a local, so the global pointer is cleared before it goes out of scope.
  SetOpenDocument(nullptr);
  return 0;
}
