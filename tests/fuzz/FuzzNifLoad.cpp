// Arbitrary bytes as a user's archive, loaded whole into a fresh document
// (settings in memory, a scratch user folder, a fixed clock, every question
// answered Yes). A file that loads has every size and index the later code
// uses within its bounds, and it saves, loads again and saves to the same
// bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "FuzzScratch.h"
#include "platform/Archive.h"
#include "platform/FileTime.h"
#include "platform/Settings.h"
#include "platform/UiServices.h"
#include "store/NifDoc.h"
#include "store/TerminalRing.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Boxes answered Yes: a newer version is loaded too.
class YesUi : public qv::UiServices {
 public:
  int MessageBox(std::string_view, UINT) override { return IDYES; }
  void MessageBeep(UINT) override {}
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void SetStatusText(std::string_view) override {}
  void SetPatrolStatusText(std::string_view) override {}
};

// Index 0 is the fuzzed input, index 1 the archive saved from it.
const char* const kFiles[] = {"/ABC12345.NIF", "/saved.NIF"};

// The scratch user folder, and the services the load needs, set up once.
bool g_ready = false;

// Besides giving the folder, the first call installs the services, so it has to come before any
// load. The UI object is static because it stays installed after this call returns. With a fixed
// clock, the comparison of two saves does not depend on when they are made.
std::string Folder() {
  const std::string folder = fuzzsupport::ScratchFolder("fuzz-nif");
  if (!g_ready) {
    g_ready = true;
    static YesUi ui;
    qv::InstallUiServices(&ui);
    qv::SetLocalClockForTesting([] {
      SYSTEMTIME t{};
      t.wYear = 2024;
      t.wMonth = 5;
      t.wDay = 6;
      t.wHour = 7;
      return t;
    });
  }
  return folder;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Check(static_cast<bool>(out));
}

std::unique_ptr<CNifDoc> FreshDoc(qv::Settings* settings) {
  auto doc = std::make_unique<CNifDoc>();
  doc->SetSettings(settings);
  doc->SetUserFolder(Folder());
  doc->m_strUserID = "ABC12345";
  return doc;
}

// The archive bytes and the per-user values, as a save writes them.
std::string Save(CNifDoc& doc) {
  std::string out;
  qv::CArchive ar(&out);
  doc.Serialize(ar);
  ar.Close();
  Check(doc.WriteUserSettings());
  return out;
}

// Takes a document that has loaded and aborts on the first value out of range.
void CheckBounds(const CNifDoc& d) {
  Check(d.m_nTermMaxLines >= CTerminalRing::kMinLines && d.m_nTermMaxLines <= CTerminalRing::kMaxLines);
  // The buffer is one flat block of rows, so its size must match the line count exactly for a row
  // and column within the limits to stay inside it.
  Check(d.m_terminalBuffer.size() == static_cast<size_t>(d.m_nTermMaxLines) * CNifDoc::kTermColumns);
  Check(d.m_nTermCurrentLine >= 0 && d.m_nTermCurrentLine < d.m_nTermMaxLines);
  Check(d.m_nTermCaretColumn >= 0 && d.m_nTermCaretColumn < CNifDoc::kTermColumns);
  Check(d.GetEventLogLimit() >= 10 && d.GetEventLogLimit() <= 1000);
  Check(d.GetEventCount() <= d.GetEventLogLimit());
  for (int i = 0; i < d.GetEventCount(); ++i)
    Check(d.GetEvent(i)->m_nImage == CEventEntry::kImageInformation ||
          d.GetEvent(i)->m_nImage == CEventEntry::kImageError);
  // With no patterns the current index must still be 0; with three it may be 0 to 2.
  Check(d.m_patterns.empty() ? d.m_nCurrentPattern == 0
                             : d.m_nCurrentPattern >= 0 && d.m_nCurrentPattern < static_cast<int>(d.m_patterns.size()));
  Check(d.m_nNewDefinition >= 0 && d.m_nNewDefinition <= 7);
  Check(d.m_nPatrolLevel >= 0 && d.m_nPatrolLevel <= 4);
  for (const CWindowRecord& r : d.m_windowRecords) {
    Check(r.m_nType >= 1 && r.m_nType <= 3 && r.m_placement.length == sizeof(WINDOWPLACEMENT));
    // A layout may be absent, but if present it belongs to a type 1 window and has its full number
    // of values.
    Check(r.m_layout.empty() || (r.m_nType == 1 && r.m_layout.size() == CNifDoc::kBrowserLayoutValues));
  }
  // The face name needs a NUL within its LF_FACESIZE characters, or reading it as a string would
  // run past the field.
  for (const LOGFONT* lf : {&d.m_lfText, &d.m_lfPrint, &d.m_lfTree})
    Check(std::memchr(lf->lfFaceName, 0, LF_FACESIZE) != nullptr);
  for (const CReserveArray& table : d.m_reserveTables)
    for (int i = 0; i < table.GetCount(); ++i) Check(table.GetAt(i)->m_nId <= table.m_nNextId);
  // The fixed places and one tree.
  const int places = d.GetPlaceCount();
  Check(places >= 5 && d.GetPlaceKind(0) == -15 && d.GetPlaceKind(4) == 11 && d.GetPlaceParent(0) == -1);
  // Walks the tree from the root with an explicit stack, so a deep tree cannot exhaust the call
  // stack. reached counts the places taken off, pending holds those still waiting.
  int reached = 0;
  std::vector<int> pending = {0};
  while (!pending.empty()) {
    const int node = pending.back();
    pending.pop_back();
    Check(++reached <= places);
    for (int c = d.GetPlaceFirstChild(node); c != -1; c = d.GetPlaceNextSibling(c)) {
      Check(c > 0 && c < places && d.GetPlaceParent(c) == node);
      // Places reached and waiting together may not exceed the total, which also stops a sibling
      // chain that loops. With 5 places and the root taken, four children can be pushed (1 + 3 <
      // 5), but a fifth aborts (1 + 4 = 5).
      Check(reached + static_cast<int>(pending.size()) < places);
      pending.push_back(c);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = Folder();
  const std::string path = folder + kFiles[0];
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

  // Declared before both documents, which are given its address, so it is destroyed after them.
  // Sharing it gives the second document the same settings object the first save used.
  qv::Settings settings("");
  auto doc = FreshDoc(&settings);
  if (!doc->LoadArchive(path, nullptr)) {
    // A refused file must leave nothing half loaded: no places, no addresses and no password.
    Check(doc->GetPlaceCount() == 0 && doc->m_addressBook.empty() && doc->m_strPassword.empty());
    return 0;
  }
  CheckBounds(*doc);

  const std::string first = Save(*doc);
  const std::string savedPath = folder + kFiles[1];
  WriteFile(savedPath, first);
  // A new document is used so that nothing left in memory from the first load can hide a value the
  // archive failed to carry.
  auto again = FreshDoc(&settings);
  Check(again->LoadArchive(savedPath, nullptr) != FALSE);
  Check(again->m_strPassword == doc->m_strPassword);
  Check(again->GetPlaceCount() == doc->GetPlaceCount());
  // The fuzzed bytes themselves are not compared, since a load may accept forms that a save writes
  // differently; from the first save on, the bytes must stay the same.
  Check(Save(*again) == first);
  return 0;
}
