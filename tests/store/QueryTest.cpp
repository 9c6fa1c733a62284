// The query: the CP932 word test, the kind and date tests, the history, the
// hit limit, abort, compositions and bodies, and the search on its thread.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DocFixture.h"
#include "WordReference.h"
#include "platform/File.h"
#include "platform/FileTime.h"
#include "platform/FrameMessages.h"
#include "store/Item.h"
#include "store/QueryState.h"
#include "store/WordSearch.h"
#include "support/CaseName.h"

namespace {

// ---------------------------------------------------------------------------
// The word test

struct WordCase {
  // Says what the case guards against; PrintTo writes it in place of the raw bytes.
  const char* fault;
  std::string text, word;
  bool matchCase;
  bool hit;
};

// GoogleTest finds this through the type's namespace, so it has to stay beside WordCase; otherwise
// a failure would print the CP932 bytes of the case.
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.fault; }

class QueryWordTable : public testing::TestWithParam<WordCase> {};

// A hit counts only where it begins at the first byte of a character. In 82 83 41 the characters
// are 82 83 and 41, so the word 83 41, found at the second byte, is no hit. The reference is held
// to the same table because the random test below takes its answers as the truth.
TEST_P(QueryWordTable, HitsOnlyAtCharacterStarts) {
  const WordCase& c = GetParam();
  EXPECT_EQ(qvstore::WordSearch(c.word, c.matchCase).Contains(c.text), c.hit);
  EXPECT_EQ(qvtest::ReferenceContains(c.text, c.word, c.matchCase), c.hit);
}

// 16 bytes of ASCII, so that the traps also sit at the filter's block edges.
const std::string kPad = "0123456789abcdef";

// Text comes first and the word second. Case folding touches one-byte letters only: the trail byte
// 61 in 83 61 never equals the 41 in 83 41. In the case with a real hit, the trap sits at offset
// 16 and the true 83 41 at offset 35, after a whole pad. A lone lead byte at the end of a word is
// dropped, so "abc" and 83 is searched as "abc".
INSTANTIATE_TEST_SUITE_P(
    Query, QueryWordTable,
    testing::Values(WordCase{"katakana a inside full width c and A", "\x82\x83\x41", "\x83\x41", true, false},
                    WordCase{"backslash as the trail of a kanji", "\x95\x5C", "\\", true, false},
                    WordCase{"A as the trail of katakana a", "\x83\x41", "A", true, false},
                    WordCase{"A as a trail byte without match case", "\x83\x41", "a", false, false},
                    WordCase{"a trail byte folded to a letter", "\x83\x61", "\x83\x41", false, false},
                    WordCase{"a trap at every block edge", kPad + "\x82\x83\x41" + kPad + kPad + "x\x82\x83\x41",
                             "\x83\x41", true, false},
                    WordCase{"after the traps a real hit", kPad + "\x82\x83\x41" + kPad + "\x83\x41", "\x83\x41", true,
                             true},
                    WordCase{"ascii letters folded", kPad + "Hello WORLD", "world", false, true},
                    WordCase{"match case keeps letters apart", "Hello WORLD", "world", true, false},
                    WordCase{"a kanji compared exactly without match case", "\x83\x61", "\x83\x61", false, true},
                    WordCase{"the empty word", "anything", "", true, true},
                    WordCase{"one byte", "xyz", "y", true, true},
                    WordCase{"a word ending in a lead byte loses it", "abc!", "abc\x83", true, true},
                    WordCase{"a line restarts the characters", "\x95\r\nA", "A", true, true},
                    WordCase{"sixty bytes at the end of a long text",
                             std::string(300, '-') + std::string(20, 'x') + "\x8A\xBF\x8E\x9A" + std::string(36, 'y'),
                             std::string(20, 'x') + "\x8A\xBF\x8E\x9A" + std::string(36, 'y'), true, true},
                    WordCase{"the word longer than the text", "ab", "abc", false, false}),
    qvtest::ByFault());

TEST(QueryWord, AgreesWithTheCharacterReferenceOnRandomText) {
  // The fixed seed makes a failing round come back on the next run of the same build.
  std::mt19937 rng(34);
  // Bytes that make the traps common: letters, leads, trails, LF.
  const unsigned char alphabet[] = {'A', 'a', 'z', '\\', '\n', 0x82, 0x83, 0x41, 0x61, 0x5C, 0x95, 0xE0, 0x81, 0x40};
  // The upper bound is inclusive, hence the minus one. A, a and the backslash stand in the table
  // twice, as characters and as trail bytes, and so come up twice as often as the others.
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
  for (int round = 0; round < 4000; ++round) {
    // Texts of 0 to 299 bytes cover the empty text; words have 1 to 6 bytes, short enough to be
    // hit often, and the empty word is left to the table.
    std::string text(rng() % 300, ' '), word(1 + rng() % 6, ' ');
    for (char& c : text) c = static_cast<char>(alphabet[pick(rng)]);
    for (char& c : word) c = static_cast<char>(alphabet[pick(rng)]);
    const bool matchCase = rng() % 2;
    ASSERT_EQ(qvstore::WordSearch(word, matchCase).Contains(text), qvtest::ReferenceContains(text, word, matchCase))
        << testing::PrintToString(text) << " / " << testing::PrintToString(word) << " case " << matchCase;
  }
}

// ---------------------------------------------------------------------------
// The store

FILETIME Time(int year, int month, int day, int hour = 0, int minute = 0) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  FILETIME ft{};
  qv::SystemTimeToFileTime(st, &ft);
  return ft;
}

// A document whose tree holds only a root at index 0, which is why AddPlace and Run default to 0:
// new places hang under the root, and a search from there reaches them because sub-places are
// switched on. Tests add places and entries, run a query and then read the hits back as titles.
class QueryFixture {
 public:
  QueryFixture() {
    f.doc.DeleteContents();
    f.doc.GetPlaceTree().AddItemDefaults(-1, 0, 0, "", "ROOT", KIND_ROOT, 0);
    f.doc.m_bQuerySubPlaces = TRUE;
  }
  int AddPlace(const char* id, int kind, const char* title, int parent = 0) {
    return f.doc.GetPlaceTree().AddItemDefaults(parent, 1, 0, id, title, kind, 0);
  }
  // An entry with its title and body; its index.
  int Add(int place, const std::string& title, const std::string& body = "", int kind = KIND_MESSAGE,
          FILETIME time = {}) {
    CItemArray* list = f.doc.OpenOrCreatePlaceListAt(place);
    // The number runs on across all places of the fixture, so no two entries made here share one.
    const int i = qvtest::AppendWithBody(*list, ++number, body, kind);
    list->SetTitle(i, title.c_str());
    // A zero time stands for an entry without a time, which the date range lets pass.
    list->SetTime(i, time);
    f.doc.ReleasePlaceList(list);
    return i;
  }
  // A search with the document's settings, run here.
  int Run(const std::string& word, int start = 0) {
    // The query reads its word and start place from the document, so both are set before it
    // begins. BeginQuery drops the old hits, and those of this run stay after EndQuery for
    // HitTitles. The answer is 1 with hits, -1 without, 2 when the limit is passed and 0 after an
    // abort.
    f.doc.m_strLastSearchWord = word;
    f.doc.m_nQueryStartPlace = start;
    f.doc.BeginQuery();
    const int result = f.doc.RunQuery();
    f.doc.EndQuery();
    return result;
  }
  // The titles of the hits, in order.
  std::vector<std::string> HitTitles() {
    std::vector<std::string> titles;
    for (const CQueryHit& hit : f.doc.m_queryResults) {
      // A hit holds unique IDs and not indexes, so place and entry are both looked up again here.
      const int place = f.doc.FindPlaceByUniqueId(hit.m_nPlaceUniqueId);
      CItemArray* list = f.doc.OpenPlaceListAt(place);
      if (!list) continue;
      // Entry 0 is the head of the list and carries the title of the place, so a hit on it gives
      // that title; it is compared by itself before the other entries are searched. An ID found
      // nowhere gives "?", which makes the comparison fail instead of hiding the hit.
      const int i = list->GetUniqueId(0) == hit.m_nEntryUniqueId ? 0 : list->FindByUniqueId(hit.m_nEntryUniqueId);
      titles.push_back(i >= 0 ? list->GetTitle(i) : "?");
      f.doc.ReleasePlaceList(list);
    }
    return titles;
  }
  // For tests where the order does not matter; a multiset still notices a title that was hit
  // twice.
  std::multiset<std::string> HitSet() {
    auto t = HitTitles();
    return {t.begin(), t.end()};
  }
  qvtest::DocFixture f;
  int number = 0;
};

// Filters 1 to 5 and 14 choose by the kind of the entry, so the head of the mail place is not
// among their hits. Filters 6 to 13 choose by the kind of the place and bring its head along with
// its entries. The title of the root is in none of the expected sets.
TEST(Query, TheKindFilterTable) {
  QueryFixture q;
  const std::pair<int, const char*> placeKinds[] = {
      {KIND_FORUM_NOTICES, "p4"},    {KIND_FORUM_BOARD, "p5"}, {KIND_CONFERENCE, "p6"},       {KIND_LIBRARY, "p7"},
      {KIND_PATIO_CONFERENCE, "p8"}, {KIND_HOME_PARTY, "p0"},  {KIND_SERVICE_NOTICES, "p13"}, {KIND_BILLING, "p12"}};
  for (const auto& [kind, title] : placeKinds) q.Add(q.AddPlace(title, kind, title), std::string("in ") + title);
  const int mail = q.AddPlace("MAIL", KIND_RECEIVED_MAIL_PLACE, "mail");
  for (int kind : {KIND_RECEIVED_MAIL, KIND_ABSENCE_NOTICE, KIND_SENT_BINARY_MAIL, KIND_FORWARDED_MAIL, KIND_SENT_MAIL,
                   KIND_SEND_STATUS, KIND_TEMPLATE, KIND_MAIL_TO_SEND, KIND_UPLOAD})
    q.Add(mail, "k" + std::to_string(kind), "", kind);
  using Set = std::multiset<std::string>;
  // The titles are made from the numeric kinds, so these strings spell out the values of the
  // constants: giving a kind another number makes this table fail.
  const Set mailEntries = {"k-17", "k-18", "k-22", "k-20", "k-13", "k-27", "k-16", "k-6", "k-23"};
  Set all = mailEntries;
  all.insert("mail");
  for (const auto& [kind, title] : placeKinds) {
    all.insert(title);
    all.insert(std::string("in ") + title);
  }
  const std::map<int, Set> expected = {
      {0, all},
      {1, {"k-6", "k-23"}},
      {2, {"k-17"}},
      {3, {"k-18"}},
      {4, {"k-22", "k-20", "k-13"}},
      {5, {"k-27"}},
      {6, {"p4", "in p4"}},
      {7, {"p5", "in p5"}},
      {8, {"p6", "in p6"}},
      {9, {"p7", "in p7"}},
      {10, {"p8", "in p8"}},
      {11, {"p0", "in p0"}},
      {12, {"p13", "in p13"}},
      {13, {"p12", "in p12"}},
      {14, {"k-16"}},
      {15, all},  // outside the table: every entry
  };
  for (const auto& [filter, titles] : expected) {
    q.f.doc.m_nQueryKindFilter = filter;
    // The empty word is found in every title, which leaves the filter alone to decide.
    q.Run("");
    EXPECT_EQ(q.HitSet(), titles) << "kind filter " << filter;
  }
}

// Mode 1 takes the given date, mode 2 goes back by months, mode 3 by days, and others have no
// lower bound. Going back 13 months from 31 March 2026 lands in February 2025 and is clamped to
// the 28th; 5,000 days are cut to 999 and give 6 July 2023. The time of day is kept.
TEST(Query, TheLowerDateBoundOfEachMode) {
  const FILETIME now = Time(2026, 3, 31, 12, 30);
  const FILETIME from = Time(2025, 1, 2);
  struct Row {
    int mode, months, days;
    FILETIME bound;
  } rows[] = {
      {0, 1, 1, FILETIME{}},
      {1, 1, 1, from},
      {2, 1, 1, Time(2026, 2, 28, 12, 30)},  // the 31st clamped to the month's end
      {2, 13, 1, Time(2025, 2, 28, 12, 30)},
      {2, 0, 1, Time(2026, 2, 28, 12, 30)},  // months below 1 count as 1
      {3, 1, 10, Time(2026, 3, 21, 12, 30)},
      {3, 1, 5000, Time(2023, 7, 6, 12, 30)},  // days clamped to 999
      {7, 1, 1, FILETIME{}},
  };
  for (const Row& r : rows) {
    const FILETIME got = CNifDoc::QueryLowerBound(r.mode, now, from, r.months, r.days);
    EXPECT_EQ(qv::ToTicks(got), qv::ToTicks(r.bound)) << "mode " << r.mode << " months " << r.months;
  }
  // A leap year needs another starting date than the rows share: here the 31st is clamped to 29
  // February.
  EXPECT_EQ(qv::ToTicks(CNifDoc::QueryLowerBound(2, Time(2024, 3, 31, 8), from, 1, 1)),
            qv::ToTicks(Time(2024, 2, 29, 8)));
}

// Both ends belong to the range, but an end date without a time means midnight, so the entry from
// 9:00 on that day falls outside. The head of the place has no time and passes like any other
// entry without one.
TEST(Query, TheFixedRangeIsInclusiveAndEntriesWithoutTimePass) {
  QueryFixture q;
  const int p = q.AddPlace("C1", KIND_CONFERENCE, "conf");
  q.Add(p, "before", "", KIND_MESSAGE, Time(2025, 12, 31, 23, 59));
  q.Add(p, "at start", "", KIND_MESSAGE, Time(2026, 1, 1));
  q.Add(p, "at end", "", KIND_MESSAGE, Time(2026, 1, 10));
  q.Add(p, "later that day", "", KIND_MESSAGE, Time(2026, 1, 10, 9));
  q.Add(p, "no time", "");
  q.f.doc.m_nQueryDateMode = 1;
  q.f.doc.m_timeQueryFrom = Time(2026, 1, 1);
  q.f.doc.m_timeQueryTo = Time(2026, 1, 10);  // a date without time
  EXPECT_EQ(q.Run("", p), 1);
  EXPECT_EQ(q.HitSet(), (std::multiset<std::string>{"conf", "at start", "at end", "no time"}));
  // From after to: only entries without a time remain.
  q.f.doc.m_timeQueryFrom = Time(2026, 2, 1);
  q.Run("", p);
  EXPECT_EQ(q.HitSet(), (std::multiset<std::string>{"conf", "no time"}));
  q.f.doc.m_strLastSearchWord = "at";
  // "at" occurs only in titles whose times lie outside the empty range, so the word finds nothing
  // in the entries that remain.
  EXPECT_EQ(q.Run("at", p), -1);
  // An unknown mode counts as any date.
  q.f.doc.m_nQueryDateMode = 9;
  q.Run("", p);
  // The five entries and the head of the place.
  EXPECT_EQ(q.HitTitles().size(), 6u);
}

TEST(Query, TheHistoryKeepsSixtyThreeWordsMostRecentFirst) {
  QueryFixture q;
  // One word more than the history holds, so w1 falls out and w2 becomes the oldest.
  for (int i = 1; i <= 64; ++i) q.Run("w" + std::to_string(i));
  ASSERT_EQ(q.f.doc.m_searchHistory.size(), 63u);
  EXPECT_EQ(q.f.doc.m_searchHistory.front(), "w64");
  EXPECT_EQ(q.f.doc.m_searchHistory.back(), "w2");
  // Already in the list: the word moves to the front, and neither a second copy nor a loss of
  // another word may follow.
  q.Run("w10");
  EXPECT_EQ(q.f.doc.m_searchHistory.size(), 63u);
  EXPECT_EQ(q.f.doc.m_searchHistory.front(), "w10");
  EXPECT_EQ(std::count(q.f.doc.m_searchHistory.begin(), q.f.doc.m_searchHistory.end(), "w10"), 1);
}

// The limit is looked at between places and not within one: the first place gives all 1,200 hits
// although that is too many, and the answer 2 tells that the search ended early.
TEST(Query, APlaceOverTheLimitYieldsAllItsHitsAndTheNextIsNotSearched) {
  QueryFixture q;
  const int a = q.AddPlace("C1", KIND_CONFERENCE, "first");
  const int b = q.AddPlace("C2", KIND_CONFERENCE, "second");
  CItemArray* list = q.f.doc.OpenOrCreatePlaceListAt(a);
  for (int i = 0; i < 1200; ++i) list->AddItemDefaults(0, i + 1, 0, "", "hit", KIND_MESSAGE, 0);
  q.f.doc.ReleasePlaceList(list);
  // Would be a hit if the second place were searched, so its absence shows that it was not.
  q.Add(b, "hit too");
  EXPECT_EQ(q.Run("hit"), 2);
  EXPECT_EQ(q.f.doc.m_queryResults.size(), 1200u);
  EXPECT_EQ(q.HitSet().count("hit too"), 0u);
}

TEST(Query, ThePlaceHeadIsAHitOfItsOwnAndSubPlacesAreOptional) {
  QueryFixture q;
  const int folder = q.AddPlace("F1", KIND_CONFERENCE_FOLDER, "folder");
  const int room = q.AddPlace("F1", KIND_CONFERENCE, "room word", folder);
  q.Add(room, "word in title");
  q.Add(folder, "none");
  EXPECT_EQ(q.Run("WORD", folder), 1);
  // The head comes before the entries of its list, so the title of the room is the first hit. The
  // folder has no hit of its own, which is why the search without sub-places finds nothing.
  EXPECT_EQ(q.HitTitles(), (std::vector<std::string>{"room word", "word in title"}));
  q.f.doc.m_bQuerySubPlaces = FALSE;
  EXPECT_EQ(q.Run("WORD", folder), -1);
  // A start place that is not in the tree finds nothing.
  q.f.doc.m_bQuerySubPlaces = TRUE;
  // The tree has three places here, so 40 lies beyond its end.
  EXPECT_EQ(q.Run("", 40), -1);
  EXPECT_EQ(q.Run("", -1), -1);
}

// What is left out of a body search: the lines of an encoded block, the body of a binary mail and
// a body that cannot be read. Text around an encoded block is searched, and so is the end of a
// body of more than 3 MB.
TEST(Query, TheWordIsSearchedInBodiesAsTheyAreShown) {
  QueryFixture q;
  const int p = q.AddPlace("C1", KIND_CONFERENCE, "conf");
  q.Add(p, "plain", "first line\r\nthe needle here\r\n");
  q.Add(p, "trap", "\x82\x83\x41\r\n");  // "ｃA": no "ア"
  const int uu = q.Add(p, "uu", "text\r\nbegin 644 f.bin\r\nneedle\r\nend\r\n");
  const int uuOutside = q.Add(p, "uu outside", "needle\r\nbegin 644 f.bin\r\nxx\r\nend\r\n");
  const int beyond = q.Add(p, "beyond", "needle\r\n");
  q.Add(p, "binary", "needle\r\n", KIND_SENT_BINARY_MAIL);
  q.Add(p, "big", std::string(3 << 20, 'x') + "needle");
  CItemArray* list = q.f.doc.OpenPlaceListAt(p);
  // Both bodies hold a block from begin to end; in one the word is inside it, in the other before
  // it, and only the second may be a hit.
  list->SetFlagBits(uu, ITEM_HAS_UUENCODE, ITEM_HAS_UUENCODE);
  list->SetFlagBits(uuOutside, ITEM_HAS_UUENCODE, ITEM_HAS_UUENCODE);
  // 268,435,456 lies far past the end of the data file, so this body cannot be read. The entry
  // gives no hit, and the search goes on with the next ones.
  list->SetBodyOffset(beyond, 1 << 28);
  q.f.doc.ReleasePlaceList(list);
  EXPECT_EQ(q.Run("NEEDLE", p), 1);
  EXPECT_EQ(q.HitSet(), (std::multiset<std::string>{"plain", "uu outside", "big"}));
  q.Run("\x83\x41", p);
  EXPECT_TRUE(q.HitTitles().empty());
  // No title contains the word, so without the bodies nothing is left to find.
  q.f.doc.m_bQueryTitlesOnly = TRUE;
  EXPECT_EQ(q.Run("needle", p), -1);
}

// A composition that the UI thread holds, with edits not saved yet.
class HeldComposition : public ComposedDocument {
 public:
  // Loads nothing, so the held text comes only from paragraphs and can differ from the file on
  // disk.
  void OpenFromFile(const std::string&) override {}
  std::vector<std::string> GetParagraphTexts() const override { return paragraphs; }
  std::vector<std::string> paragraphs;
};

TEST(Query, CompositionsAreSearchedInTheirHeldTextOrTheirFile) {
  QueryFixture q;
  // Plain pointers to documents that q.f.doc owns; the test uses them only to set the held text.
  std::vector<HeldComposition*> made;
  q.f.doc.SetComposedDocumentFactory([&made] {
    auto doc = std::make_unique<HeldComposition>();
    made.push_back(doc.get());
    return doc;
  });
  const int p = q.AddPlace("MAIL", KIND_OUTGOING_MAIL_PLACE, "out");
  CItemArray* list = q.f.doc.OpenOrCreatePlaceListAt(p);
  // The entry numbers 1 and 2 tie the entries to ~C000001.MSG and ~C000002.MSG, and the 1 given to
  // OpenComposedDoc below opens the first of them.
  const int held = list->AddItemDefaults(0, 1, 0, "", "held", KIND_MAIL_TO_SEND, 0);
  list->AddItemDefaults(0, 2, 0, "", "on disk", KIND_MAIL_TO_SEND, 0);
  (void)held;
  q.f.doc.ReleasePlaceList(list);
  qvtest::WriteFileBytes(q.f.UserFile("~C000001.MSG"), "old text\r\n");
  qvtest::WriteFileBytes(q.f.UserFile("~C000002.MSG"), "line one\r\nthe edit\r\n");
  ASSERT_NE(q.f.doc.OpenComposedDoc(1, KIND_MAIL_TO_SEND), nullptr);
  made.back()->paragraphs = {"first", "the edit, unsaved"};
  EXPECT_EQ(q.Run("EDIT", p), 1);
  EXPECT_EQ(q.HitSet(), (std::multiset<std::string>{"held", "on disk"}));
  // The word stands only in the file of the open composition, so finding nothing shows that the
  // held text replaces the file and is not searched in addition to it.
  q.Run("old", p);
  EXPECT_TRUE(q.HitTitles().empty());
}

// Calls the steps that Run joins together, so that the abort can fall between two places. It stays
// in force for the rest of the query: the second place and a full RunQuery both answer 0, and the
// hit from the first place is kept.
TEST(Query, AnAbortAnswersZeroAndKeepsTheHitsFound) {
  QueryFixture q;
  const int a = q.AddPlace("C1", KIND_CONFERENCE, "a");
  const int b = q.AddPlace("C2", KIND_CONFERENCE, "b");
  q.Add(a, "x1");
  q.Add(b, "x2");
  q.f.doc.m_strLastSearchWord = "x";
  q.f.doc.BeginQuery();
  EXPECT_EQ(q.f.doc.RunQueryIn(a, {}, {}), 1);
  q.f.doc.AbortQuery();
  EXPECT_EQ(q.f.doc.RunQueryIn(b, {}, {}), 0);
  EXPECT_EQ(q.f.doc.RunQuery(), 0);
  q.f.doc.EndQuery();
  EXPECT_EQ(q.HitTitles(), std::vector<std::string>{"x1"});
}

// The shell's query hooks, recorded.
class HookShell : public DocumentShell {
 public:
  // Answers as the sheet would: true for OK, false for any other way of closing it. The hooks
  // share one list, so their order can be compared too.
  bool RunQuerySheet() override {
    calls.push_back("sheet");
    return sheetAnswer;
  }
  void HideQueryResults() override { calls.push_back("hide"); }
  void ShowQueryResults() override { calls.push_back("show"); }
  void RefreshQueryResults() override { calls.push_back("refresh"); }
  bool sheetAnswer = true;
  std::vector<std::string> calls;
};

TEST(Query, BeginningHidesTheResultsAndClearsTheHits) {
  QueryFixture q;
  HookShell shell;
  q.f.doc.SetDocumentShell(&shell);
  // A hit left over from an earlier query, there only to be cleared.
  q.f.doc.m_queryResults = {{1, 2}};
  q.f.doc.BeginQuery();
  EXPECT_TRUE(q.f.doc.m_queryResults.empty());
  EXPECT_TRUE(q.f.doc.IsQueryRunning());
  EXPECT_EQ(shell.calls, std::vector<std::string>{"hide"});
  q.f.doc.EndQuery();
  EXPECT_FALSE(q.f.doc.IsQueryRunning());
  // shell was declared after q and goes first, so the document has to drop its pointer before the
  // test returns.
  q.f.doc.SetDocumentShell(nullptr);
}

TEST(Query, TheSheetShowsTheResultsAfterOkAndOtherwiseRefreshesThem) {
  QueryFixture q;
  HookShell shell;
  q.f.doc.SetDocumentShell(&shell);
  // The place and the word are stored in the document as the sheet's starting values; the sheet
  // call has to come before the results are shown or refreshed.
  q.f.doc.RunQuerySheet(3, "word");
  EXPECT_EQ(q.f.doc.m_nQueryStartPlace, 3);
  EXPECT_EQ(q.f.doc.m_strQueryInitialWord, "word");
  shell.sheetAnswer = false;
  q.f.doc.RunQuerySheet(0, "");
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"sheet", "show", "sheet", "refresh"}));
  q.f.doc.SetDocumentShell(nullptr);
}

}  // namespace
