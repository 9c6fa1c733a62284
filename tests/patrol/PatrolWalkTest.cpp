// The order of the walk over the place tree at every patrol level, with
// recording steps in place of the host areas: which place is handed to which
// step, with which flag or action bits, and what the walk leaves on the tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PatrolHarness.h"
#include "line/NifLine.h"
#include "patrol/PatrolSession.h"
#include "store/Item.h"
#include "store/ItemRecord.h"
#include "support/Watchdog.h"

namespace {

using patroltest::PatrolHarness;
using Steps = std::vector<std::string>;

// The first-run places (0 to 13) and, below them:
constexpr int kBilling = 9;
constexpr int kNotices = 10;
// Passed to the clip steps as their service, which is why their entries end in "in 11".
constexpr int kClip = 11;
constexpr int kSendLog = 13;
constexpr int kForumNotices = 15;  // forum FTEST at 14 with its four places
// Has the skip mark, so no step for 16 stands in the expected lists.
constexpr int kForumBoard = 16;
constexpr int kLibraryFolder = 18;
constexpr int kLibraryB = 19;         // priority B, searched
constexpr int kLibraryPending = 20;   // priority E, with reservations
constexpr int kHomeParty = 23;        // priority C
constexpr int kCategoryA = 24;        // priority A, five lines
constexpr int kCategoryPending = 25;  // no priority, reservations, deleted after reading
constexpr int kCategoryEmpty = 26;    // priority A, no lines: not read

// Builds the log entry that the expected lists are written in, such as "ReadHomeParty@23" for the
// place at index 23.
std::string Name(const char* step, const CItemRecord* r) {
  return std::string(step) + "@" + std::to_string(r->m_nIndex);
}

// Lays out the places, then gives them priorities and marks. Each place takes the next free index,
// so the constants above hold only for this order of calls. The function returns void because the
// ASSERT macros need it, and a failed one leaves only this function, not the test that called it.
void BuildWalkTree(PatrolHarness& h) {
  CItemArray& t = h.Tree();
  ASSERT_EQ(t.GetCount(), 14);
  // The forum brings its four places along as 15 to 18, so the first library below becomes 19.
  ASSERT_EQ(t.AddForum(0, "FTEST", "FORUM"), 14);
  t.AddItemDefaults(kLibraryFolder, 1, 0, "FTEST", "LIB1", KIND_LIBRARY, 0);  // 19
  t.AddItemDefaults(kLibraryFolder, 2, 0, "FTEST", "LIB2", KIND_LIBRARY, 0);  // 20
  t.AddItemDefaults(kLibraryFolder, 3, 0, "FTEST", "LIB3", KIND_LIBRARY, 0);  // 21, never visited
  t.AddItemDefaults(17, 1, 0, "FTEST", "ROOM1", KIND_CONFERENCE, 0);          // 22, reached through its folder
  t.AddItemDefaults(0, 0, 0, "HPTEST", "HOME", KIND_HOME_PARTY, 0);           // 23
  t.AddItemDefaults(kClip, 1, 0, "CLIP", "CAT1", KIND_CLIP_FOLDER, 5);        // 24
  t.AddItemDefaults(kClip, 2, 0, "CLIP", "CAT2", KIND_CLIP_FOLDER, 0);        // 25
  t.AddItemDefaults(kClip, 3, 0, "CLIP", "CAT3", KIND_CLIP_FOLDER, 0);        // 26
  t.AddItemDefaults(1, 0, 0, "~M000001", "FOLDER", KIND_MAIL_FOLDER, 0);      // 27
  t.AddItemDefaults(0, 0, 0, "PTEST", "PATIO", KIND_PATIO, 0);                // 28
  ASSERT_EQ(t.GetCount(), 29);

  // The second argument is the priority as a number, 0 for A up to 4 for E. A place is due when
  // the patrol level is at least that number, so billing with 1 is read from level 1 on. Some work
  // is done below that level, as the pending marks further down show.
  h.Reserve(kBilling, 1);
  h.Reserve(kClip, 4);
  h.Reserve(kSendLog, 3);
  h.Reserve(kForumNotices, 3);
  h.Reserve(kForumBoard, 0);
  // Priority 0 would make the board due at every level, so only this mark keeps it out of the
  // lists.
  t.SetFlagBits(kForumBoard, PATROL_SKIP_ONCE, PATROL_SKIP_ONCE);
  h.Reserve(kLibraryFolder, 2);
  // 0x10 is handed on to the search and appears in the lists as "SearchLibrary@19:16".
  h.Reserve(kLibraryB, 1, 0x10);
  h.Reserve(kLibraryPending, 4);
  // The mark lets the transfers of this library run from level 0, while its search waits for level
  // 4, its own priority.
  t.SetFlagBits(kLibraryPending, PLACE_HAS_PENDING, PLACE_HAS_PENDING);
  h.Reserve(kHomeParty, 2);
  h.Reserve(kCategoryA, 0, 0x2);
  t.SetFlagBits(kCategoryPending, PLACE_HAS_PENDING | PLACE_DELETE_AFTER_READ,
                PLACE_HAS_PENDING | PLACE_DELETE_AFTER_READ);
  // Same priority and bits as the first category, so the missing lines are the only reason why no
  // step is expected for it.
  h.Reserve(kCategoryEmpty, 0, 0x2);
  t.SetFlagBits(kNotices, PLACE_NEW_NOTICES, PLACE_NEW_NOTICES);
}

// Replaces every step with one that writes an entry to the log and returns a fixed answer, so the
// log shows the order of the walk alone. The helpers differ only in the step's arguments. The
// closures keep a reference to h.log, so h must outlive the run.
void RecordEveryStep(PatrolHarness& h) {
  auto& log = h.log;
  CPatrolSteps& s = h.steps;
  auto place = [&log](const char* step, int answer = 0) {
    return [&log, step, answer](CPatrolSession&, CItemRecord* r) {
      log.Add(Name(step, r));
      return answer;
    };
  };
  auto flag = [&log](const char* step, int answer = 0) {
    return [&log, step, answer](CPatrolSession&, CItemRecord* r, BOOL on) {
      log.Add(Name(step, r) + (on ? ":1" : ":0"));
      return answer;
    };
  };
  auto bits = [&log](const char* step) {
    // The value is written in decimal, so 0x10 is found as 16 in the expected lists.
    return [&log, step](CPatrolSession&, CItemRecord* r, DWORD value) {
      log.Add(Name(step, r) + ":" + std::to_string(value));
      return 0;
    };
  };
  auto clip = [&log](const char* step) {
    return [&log, step](CPatrolSession&, CItemRecord* r, BOOL on, CItemRecord* service) {
      log.Add(Name(step, r) + (on ? ":1" : ":0") + " in " + std::to_string(service->m_nIndex));
      return 0;
    };
  };
  s.SendReservedMail = place("SendReservedMail");
  // Answers 1 as if new mail was found. NotifyNewMailFetched is expected at levels 1 to 4, where
  // this step runs, and not at level 0, where it does not.
  s.ReadMailList = flag("ReadMailList", 1);
  s.ReadReservedMail = bits("ReadReservedMail");
  s.ReadSentLog = place("ReadSentLog");
  s.CancelSentMail = place("CancelSentMail");
  s.NotifyNewMailFetched = [&log](CPatrolSession&) {
    log.Add("NotifyNewMailFetched");
    return 0;
  };
  s.ReadConferenceRooms = place("ReadConferenceRooms");
  s.ReadLibraryList = place("ReadLibraryList");
  s.SearchLibrary = bits("SearchLibrary");
  s.DoLibraryTransfers = place("DoLibraryTransfers");
  s.ReadNoticeTitles = place("ReadNoticeTitles");
  s.ReadReservedNotices = place("ReadReservedNotices");
  s.ReadBoardTitles = place("ReadBoardTitles");
  s.ReadReservedBoardArticles = place("ReadReservedBoardArticles");
  s.ReadHomeParty = place("ReadHomeParty");
  // Answers 1 as if something was posted, and each expected list has ReadHomeParty right after it.
  // From level 2 the home party is therefore read twice, before and after the post.
  s.PostHomeParty = place("PostHomeParty", 1);
  s.ReadUsageStatement = place("ReadUsageStatement");
  s.ReadClipCategories = place("ReadClipCategories");
  s.ReadClipTitles = clip("ReadClipTitles");
  s.ReadClipArticles = clip("ReadClipArticles");
  s.ReadWeeklyNoticeTitles = flag("ReadWeeklyNoticeTitles");
  s.ReadWeeklyNotices = place("ReadWeeklyNotices");
  s.ChangePassword = [&log](CPatrolSession&) {
    log.Add("ChangePassword");
    return 0;
  };
  s.FetchForumList = place("FetchForumList");
  s.GoToPlace = place("GoToPlace");
}

struct WalkCase {
  int level;
  Steps steps;
};

class WalkOrder : public ::testing::TestWithParam<WalkCase> {};

// Compares the whole log, so an extra step, a missing one or a changed order fails, as does a
// wrong flag or bit value.
TEST_P(WalkOrder, EachPlaceGoesToItsStepsInTreeOrder) {
  qvtest::Watchdog watchdog("walk order");
  const WalkCase& c = GetParam();
  PatrolHarness h;
  BuildWalkTree(h);
  RecordEveryStep(h);
  h.doc->m_nPatrolLevel = c.level;
  h.banner = PatrolHarness::Banner({patroltest::kWelcome, patroltest::kUnreadMailLine});
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(h.log.Entries(), c.steps);
  // The place to be skipped once was passed over, and is visited next time.
  EXPECT_EQ(h.Tree().GetFlags(kForumBoard) & PATROL_SKIP_ONCE, 0u);
  // The new notices (priority C on a first run) are read within the level,
  // and keep their mark for a later patrol outside it.
  EXPECT_EQ((h.Tree().GetFlags(kNotices) & PLACE_NEW_NOTICES) != 0, c.level < 2);
}

// Steps shared by the levels. The first-run received mail has priority B,
// the notices C.
const Steps kMailList = {"SendReservedMail@3", "ReadMailList@2:1", "ReadReservedMail@2:144"};
// Level 0 is below priority B, so the list of received mail is not read, but the reserved mail
// still is.
const Steps kMailNoList = {"SendReservedMail@3", "ReadReservedMail@2:144"};
// Kept apart from the start of the mail steps because from level 3 on the sent log is read between
// the two.
const Steps kMailEnd = {"CancelSentMail@13", "ReadReservedMail@27:144"};
const Steps kNewMail = {"NotifyNewMailFetched"};
const Steps kNoticeSteps = {"GoToPlace@10", "ReadWeeklyNoticeTitles@10:1", "ReadWeeklyNotices@10"};
// The two categories get opposite flags: 24 is due by its priority and has its titles read with 1,
// while 25 has only reservations and has its articles read with 1.
const Steps kClipSteps = {"ReadClipCategories@11", "ReadClipTitles@24:1 in 11", "ReadClipArticles@24:0 in 11",
                          "ReadClipTitles@25:0 in 11", "ReadClipArticles@25:1 in 11"};

// Joins the shared parts and the lists written in place, in the order given, into one expected
// log.
Steps Cat(std::initializer_list<Steps> parts) {
  Steps all;
  for (const Steps& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Each level adds to the one before. Level 1 adds the mail list, billing and the search of 19;
// level 2 the notices, the library list and the first read of the home party; level 3 the sent log
// and the forum notices; level 4 the search of 20. The home party at 23 comes after the patio at
// 28 at every level, because it is put off to a second pass.
INSTANTIATE_TEST_SUITE_P(
    Levels, WalkOrder,
    ::testing::Values(
        WalkCase{0, Cat({kMailNoList,
                         kMailEnd,
                         kClipSteps,
                         {"ReadConferenceRooms@17", "DoLibraryTransfers@20", "ReadConferenceRooms@28",
                          "PostHomeParty@23", "ReadHomeParty@23"}})},
        WalkCase{1, Cat({kMailList,
                         kMailEnd,
                         kNewMail,
                         {"ReadUsageStatement@9"},
                         kClipSteps,
                         {"ReadConferenceRooms@17", "SearchLibrary@19:16", "DoLibraryTransfers@19",
                          "DoLibraryTransfers@20", "ReadConferenceRooms@28", "PostHomeParty@23", "ReadHomeParty@23"}})},
        WalkCase{2, Cat({kMailList,
                         kMailEnd,
                         kNewMail,
                         {"ReadUsageStatement@9"},
                         kNoticeSteps,
                         kClipSteps,
                         {"ReadConferenceRooms@17", "ReadLibraryList@18", "SearchLibrary@19:16",
                          "DoLibraryTransfers@19", "DoLibraryTransfers@20", "ReadConferenceRooms@28",
                          "ReadHomeParty@23", "PostHomeParty@23", "ReadHomeParty@23"}})},
        WalkCase{3, Cat({kMailList,
                         {"ReadSentLog@13"},
                         kMailEnd,
                         kNewMail,
                         {"ReadUsageStatement@9"},
                         kNoticeSteps,
                         kClipSteps,
                         {"ReadNoticeTitles@15", "ReadReservedNotices@15", "ReadConferenceRooms@17",
                          "ReadLibraryList@18", "SearchLibrary@19:16", "DoLibraryTransfers@19", "DoLibraryTransfers@20",
                          "ReadConferenceRooms@28", "ReadHomeParty@23", "PostHomeParty@23", "ReadHomeParty@23"}})},
        WalkCase{4,
                 Cat({kMailList,
                      {"ReadSentLog@13"},
                      kMailEnd,
                      kNewMail,
                      {"ReadUsageStatement@9"},
                      kNoticeSteps,
                      kClipSteps,
                      {"ReadNoticeTitles@15", "ReadReservedNotices@15", "ReadConferenceRooms@17", "ReadLibraryList@18",
                       "SearchLibrary@19:16", "DoLibraryTransfers@19", "SearchLibrary@20:0", "DoLibraryTransfers@20",
                       "ReadConferenceRooms@28", "ReadHomeParty@23", "PostHomeParty@23", "ReadHomeParty@23"}})}),
    [](const auto& info) { return "level" + std::to_string(info.param.level); });

// Works on the first-run tree alone, as both steps belong to the root. Each has its own trigger: a
// new password in the context and a flag on place 0.
TEST(WalkOrder, TheRootAsksForThePasswordChangeAndTheForumList) {
  qvtest::Watchdog watchdog("root steps");
  PatrolHarness h;
  RecordEveryStep(h);
  std::snprintf(h.frame->Line().Context().newPassword, sizeof h.frame->Line().Context().newPassword, "%s", "new-2");
  h.Tree().SetFlagBits(0, ROOT_FETCH_FORUM_LIST, ROOT_FETCH_FORUM_LIST);
  EXPECT_EQ(h.Run(), 0);
  const Steps log = h.log.Entries();
  // Has to be an ASSERT, since the lines below read entries 1 and 2 and a shorter log would be
  // read past its end.
  ASSERT_GE(log.size(), 3u);
  // Entry 0 is a step that comes earlier in the walk and is not checked here; what counts is that
  // the password comes before the forum list.
  EXPECT_EQ(log[1], "ChangePassword");
  EXPECT_EQ(log[2], "FetchForumList@0");
}

TEST(WalkOrder, ACodeSetByAStepEndsBothPassesAtThePlaceBoundary) {
  qvtest::Watchdog watchdog("code ends the walk");
  PatrolHarness h;
  BuildWalkTree(h);
  RecordEveryStep(h);
  // Must follow RecordEveryStep, which would otherwise put the plain recording step back.
  h.steps.ReadConferenceRooms = [&h](CPatrolSession& s, CItemRecord* r) {
    h.log.Add(Name("ReadConferenceRooms", r));
    // The step still returns 0, so only the code in the context can end the walk.
    s.GetContext()->SetResult(PATROL_UNEXPECTED);
    return 0;
  };
  EXPECT_EQ(h.Run(), PATROL_UNEXPECTED);
  const Steps log = h.log.Entries();
  // back() on an empty log is undefined, so the test has to stop here if nothing was recorded.
  ASSERT_FALSE(log.empty());
  // Nothing after the folder's step: no libraries, no patio, no deferred home party.
  EXPECT_EQ(log.back(), "ReadConferenceRooms@17");
}

}  // namespace
