// The definitions sheet's copy of a first-run store: copied in deep, taken
// back whole on OK, dropped on Cancel, and what was taken back survives
// saving and loading the archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "UserStoreHarness.h"
#include "dialogs/core/KeyTable.h"
#include "store/DefinitionsCopy.h"
#include "store/NifDoc.h"

namespace {

using qvtest::UserStoreHarness;

constexpr int kLibraryKind = 7;
constexpr int kMailKind = 9;
constexpr UINT kStatusBar = 59393;
constexpr BYTE kCtrlShiftZ = FVIRTKEY | FNOINVERT | FCONTROL | FSHIFT;

// Opens the harness's store through OpenUserStore. A failed open is recorded with EXPECT_TRUE
// because ASSERT_TRUE cannot be used in a function that returns a value, so the document is
// returned either way.
std::unique_ptr<CNifDoc> FirstRun(UserStoreHarness& h) {
  auto doc = h.NewDoc();
  CNifDoc::OpenRequest r;
  r.dataFolder = h.dataFolder;
  r.password = "Secret-1";
  EXPECT_TRUE(doc->OpenUserStore(h.path, r)) << h.LastBox();
  return doc;
}

// FindBinding gives a position, or a negative number for no match. The sign is tested before the
// cast, since -1 as size_t would index far past the end.
bool Bound(const std::vector<ACCEL>& keys, BYTE flags, WORD key, UINT cmd) {
  const int at = FindBinding(keys, flags, key);
  return at >= 0 && keys[static_cast<size_t>(at)].cmd == cmd;
}

class DefinitionsCopyTest : public ::testing::Test {
 protected:
  // The registered sheet is static to CNifDoc and would outlive the test. Clearing it here also
  // covers a test that an ASSERT ends early, and keeps a lambda with references to dead locals out
  // of the next test.
  ~DefinitionsCopyTest() override { CNifDoc::SetDefinitionsSheet(nullptr); }
  // Must stay declared before doc: doc's initialiser uses it, and members are destroyed in
  // reverse, so the document goes first.
  UserStoreHarness h;
  std::unique_ptr<CNifDoc> doc = FirstRun(h);
};

TEST_F(DefinitionsCopyTest, CopiedInDeepWithTheTemplateRowsAndAMissingTemplateAsNone) {
  doc->m_nDefaultTemplates[2] = 999;
  DefinitionsCopy copy;
  doc->CopyDefinitionsIn(copy, 17);
  EXPECT_EQ(copy.startKind, 14) << "a clipping folder's place kind";
  CReserveArray& mail = copy.reserves[kMailKind];
  CReserveArray* table = doc->GetReserveArrayForKind(kMailKind);
  ASSERT_EQ(mail.GetCount(), table->GetCount());
  EXPECT_EQ(mail.m_nNextId, table->m_nNextId);
  mail.GetAt(0)->m_strTitle = "changed";
  EXPECT_NE(table->GetAt(0)->m_strTitle, "changed") << "the copy is the sheet's own";

  // Titles and numbers are parallel lists, and a choice is a position in them, with 0 as the row
  // for none. Turning a choice back into a template therefore goes through
  // templateNumbers[choice].
  ASSERT_EQ(copy.templateTitles.size(), copy.templateNumbers.size());
  ASSERT_GE(copy.templateNumbers.size(), 8u) << "the head and the seven first-run templates";
  const int first = copy.templateChoices[0];
  ASSERT_GT(first, 0);
  EXPECT_EQ(copy.templateNumbers[static_cast<size_t>(first)], doc->m_nDefaultTemplates[0]);
  EXPECT_EQ(copy.templateChoices[2], 0) << "a template that is gone shows none";
  EXPECT_EQ(copy.keys.size(), doc->m_accelerators.size());
}

TEST_F(DefinitionsCopyTest, TakenBackOnOkAndKeptThroughTheArchive) {
  const int count = doc->GetReserveArrayForKind(kLibraryKind)->GetCount();
  int32_t id = 0;
  int number = 0;
  // Runs inside EditDefinitions, so the locals captured by reference are alive. It edits only the
  // copy; returning true is what makes the document take it back.
  CNifDoc::SetDefinitionsSheet([&](DefinitionsCopy& sheet, int& page) {
    EXPECT_EQ(page, 1);
    EXPECT_EQ(sheet.startKind, -1);
    id = sheet.reserves[kLibraryKind].Add("fetch the list", 3, 1, 0x60);
    // A choice is a position, not a template number: position 3 must come back as
    // templateNumbers[3], which is kept in number for the checks below. Position 0, set for
    // template 1, comes back as number 0.
    sheet.templateChoices[0] = 3;
    sheet.openProperties[0] = FALSE;
    sheet.templateChoices[1] = 0;
    number = sheet.templateNumbers[3];
    EXPECT_TRUE(Assign(sheet.keys, kCtrlShiftZ, 'Z', kStatusBar));
    page = 2;
    return true;
  });
  ASSERT_TRUE(doc->EditDefinitions(1, -1));
  EXPECT_EQ(doc->m_nDefinitionsPage, 2);
  CReserveArray* table = doc->GetReserveArrayForKind(kLibraryKind);
  ASSERT_EQ(table->GetCount(), count + 1);
  EXPECT_EQ(table->GetAt(count)->m_nId, id);
  // After an Add the counter equals the id just given, so it holds the last id used and not the
  // following one.
  EXPECT_EQ(table->m_nNextId, id) << "the counter came back with the table";
  EXPECT_EQ(doc->m_nDefaultTemplates[0], number);
  EXPECT_EQ(doc->m_bOpenProperties[0], FALSE);
  EXPECT_EQ(doc->m_nDefaultTemplates[1], 0);
  EXPECT_TRUE(Bound(doc->m_accelerators, kCtrlShiftZ, 'Z', kStatusBar));
  ASSERT_NE(doc->GetDefaultAccelerator(), nullptr);
  EXPECT_TRUE(Bound(*doc->GetDefaultAccelerator(), kCtrlShiftZ, 'Z', kStatusBar)) << "the keys were rebuilt";

  // A second document loads the saved file, so the checks below cannot be met by what the first
  // one still holds in memory.
  ASSERT_TRUE(doc->SaveArchive(h.path));
  auto again = h.NewDoc();
  ASSERT_TRUE(again->LoadArchive(h.path, nullptr)) << h.LastBox();
  EXPECT_TRUE(Bound(again->m_accelerators, kCtrlShiftZ, 'Z', kStatusBar));
  EXPECT_EQ(again->m_nDefaultTemplates[0], number);
  EXPECT_EQ(again->m_bOpenProperties[0], FALSE);
  CReserveArray* loaded = again->GetReserveArrayForKind(kLibraryKind);
  ASSERT_EQ(loaded->GetCount(), count + 1);
  EXPECT_EQ(loaded->GetAt(count)->m_dwActions, 0x60u);
  EXPECT_EQ(loaded->m_nNextId, id);
}

TEST_F(DefinitionsCopyTest, CancelChangesNothingButThePageAndNoSheetRunsNothing) {
  // Has to come before the sheet is registered; with none there is nothing to ask and the call
  // returns false.
  EXPECT_FALSE(doc->EditDefinitions(0, -1)) << "no sheet registered";
  const std::vector<ACCEL> keys = doc->m_accelerators;
  const int32_t counter = doc->GetReserveArrayForKind(kMailKind)->m_nNextId;
  // Rows, id counter and keys are all changed in the copy, so a leak of one of them into the
  // document shows in the checks below.
  CNifDoc::SetDefinitionsSheet([](DefinitionsCopy& sheet, int& page) {
    sheet.reserves[kMailKind].RemoveAll();
    sheet.reserves[kMailKind].NewId();
    sheet.keys.clear();
    page = 1;
    return false;
  });
  EXPECT_FALSE(doc->EditDefinitions(2, 9));
  EXPECT_EQ(doc->m_nDefinitionsPage, 1) << "the next sheet opens where this one ended";
  EXPECT_EQ(doc->m_accelerators.size(), keys.size());
  EXPECT_GT(doc->GetReserveArrayForKind(kMailKind)->GetCount(), 0);
  EXPECT_EQ(doc->GetReserveArrayForKind(kMailKind)->m_nNextId, counter);
}

}  // namespace

namespace {

// A patrol reading the tables while OK hands new ones back sees each
// definition whole, from the old table or the new one.
TEST_F(DefinitionsCopyTest, TablesHandedBackWhileAnotherThreadReadsThem) {
  CReserveArray* table = doc->GetReserveArrayForKind(kMailKind);
  ASSERT_GT(table->GetCount(), 0);
  const int32_t id = table->GetAt(0)->m_nId;
  const DWORD oldActions = table->GetAt(0)->m_dwActions;
  constexpr DWORD kNewActions = 0x5A5A;
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::atomic<int> torn{0};
  // No ASSERT may follow while this thread runs: an early return would destroy a joinable
  // std::thread, which ends the whole process.
  std::thread reader([&] {
    while (!done.load()) {
      DWORD actions = 0;
      int priority = 0;
      // A lookup that finds nothing counts as torn too, so the definition may not vanish even for
      // a moment while the tables are exchanged.
      if (!doc->FindReserve(kMailKind, id, &actions, &priority) || (actions != oldActions && actions != kNewActions))
        ++torn;
      ++reads;
    }
  });
  for (int round = 0; round < 200; ++round) {
    DefinitionsCopy copy;
    doc->CopyDefinitionsIn(copy, -1);
    // Even rounds write 0x5A5A and odd rounds the old bits, so the value keeps switching under the
    // reader.
    copy.reserves[kMailKind].GetAt(0)->m_dwActions = round % 2 ? oldActions : kNewActions;
    doc->HandDefinitionsBack(copy);
  }
  while (reads.load() < 100) std::this_thread::yield();
  // Set only after 100 finished reads, because the 200 rounds could be over before the reader has
  // really started. The join then comes before torn is judged.
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
