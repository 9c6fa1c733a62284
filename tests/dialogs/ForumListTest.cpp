// The forum list files: reading entries, the choice between the user's and
// the shipped list, and the list page's filter and sort.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/core/ForumList.h"
#include "platform/Cp932.h"
#include "support/TempDir.h"

namespace {

using qvdialogs::ForumEntry;
using qvdialogs::ForumListRead;
using qvtest::Sjis;
using namespace std::string_view_literals;

// "short|name|kind|description" per entry, in UTF-8, for compact expectations.
std::vector<std::string> Summary(const ForumListRead& read) {
  std::vector<std::string> out;
  // The short name is compared as it is, since the parser lets only digits and capital letters
  // through; the other texts are CP932 and are decoded for readable failures.
  for (const ForumEntry& e : read.entries) {
    out.push_back(std::string(e.shortName) + "|" + qv::Cp932ToUtf8(e.name) + "|" + qv::Cp932ToUtf8(e.kind) + "|" +
                  qv::Cp932ToUtf8(e.description));
  }
  return out;
}

TEST(ForumListTest, ReadsEntriesByTheFormat) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> entries;
    // Defaults to kOk, so only the rows that expect a malformed file name a status.
    ForumListRead::Status status = ForumListRead::Status::kOk;
  };
  const std::string longName(300, 'N');
  const std::string filler = std::string(70, 'x');
  // A kind stays in force until the next complete kind line, so "[乙" without its bracket leaves 甲
  // in place. A bad short name has two outcomes: ab12 skips just that entry, while nine bytes end
  // the reading as malformed and keep the entries before it. A skipped entry still takes its
  // description lines, which is why [説明の行] does not become the kind of FOK. The NUL row needs the
  // sv literal, as a plain C string would stop at the NUL.
  const Case cases[] = {
      {"full-width opening with an ASCII closing bracket",
       Sjis("[パソコン]\r\n■パソコン通信フォーラム（FPCUG)\r\n"),
       {"FPCUG|パソコン通信フォーラム|パソコン|"}},
      {"full-width brackets win over ASCII ones", Sjis("■名前(旧)（FNEW）\r\n"), {"FNEW|名前(旧)||"}},
      {"a blank in the brackets cuts the short name", Sjis("■テスト(ABC DEF)\r\n"), {"ABC|テスト||"}},
      {"three description lines are joined without breaks",
       Sjis("[趣味]\r\n■釣り（FFISH）\r\n海と\r\n川と\r\n湖\r\n\r\n"),
       {"FFISH|釣り|趣味|海と川と湖"}},
      {"an empty line ends a description, a ■ line ends one without it",
       Sjis("■一（FONE）\r\n説明一\r\n\r\n無関係\r\n■二（FTWO）\r\n説明二\r\n■三（FTHREE）\r\n"),
       {"FONE|一||説明一", "FTWO|二||説明二", "FTHREE|三||"}},
      {"a long ■ line right after a description line is read whole",
       Sjis("■短（FA）\r\n説明\r\n■") + filler + Sjis("（FLONG）\r\n"),
       {"FA|短||説明", "FLONG|" + filler + "||"}},
      {"LF-only line ends read the same",
       Sjis("[種類]\n■名（FLF）\n行一\n行二\n\n■次（FNEXT）\n"),
       {"FLF|名|種類|行一行二", "FNEXT|次|種類|"}},
      {"a kind line without ] changes nothing", Sjis("[甲]\r\n[乙\r\n■名（FK）\r\n"), {"FK|名|甲|"}},
      {"lines without brackets or with the closing one first are ignored",
       Sjis("■括弧なし\r\n■逆）FX（\r\n■空（）\r\n■良（FOK）\r\n"),
       {"FOK|良||"}},
      {"a name is cut at 279 bytes", Sjis("■") + longName + Sjis("（FN）\r\n"), {"FN|" + std::string(279, 'N') + "||"}},
      {"a name loses its blanks", Sjis("■  名前　 （FT）\r\n"), {"FT|名前||"}},
      {"a ] or ) that is a trail byte does not end the text",
       // ソ is 0x83 0x5C and 0x5D follows in ゾ (0x83 0x5D): never a bracket.
       Sjis("[ゾ]\r\n■ゾ（FSO）\r\n"),
       {"FSO|ゾ|ゾ|"}},
      {"a NUL ends what a line holds", std::string("\x81\xA1N(FNUL)\r\nab\0cd\r\n"sv), {"FNUL|N||ab"}},
      {"the entry of an unlisted short name keeps its description",
       Sjis("■悪(ab12)\r\n[説明の行]\r\n■良(FOK)\r\n"),
       {"FOK|良||"}},
      {"short names outside 0-9 and A-Z are skipped",
       Sjis("■上(../X)\r\n■小(ab12)\r\n■漢（データ）\r\n■良(F1)\r\n"),
       {"F1|良||"}},
      {"a 9-byte short name ends the reading with the entries before it",
       Sjis("■一(FONE)\r\n■長(ABCDEFGHI)\r\n■後(FAFTER)\r\n"),
       {"FONE|一||"},
       ForumListRead::Status::kMalformed},
      {"a bracketed text of 200 bytes is malformed",
       Sjis("■名(") + std::string(200, 'A') + ")\r\n",
       {},
       ForumListRead::Status::kMalformed},
      {"an empty file", "", {}},
      {"only kind lines", Sjis("[甲]\r\n[乙]\r\n"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ForumListRead read = qvdialogs::ParseForumList(c.file);
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(Summary(read), c.entries);
  }
}

TEST(ForumListTest, OddBytesNeverGiveABadShortName) {
  // A 20,000-byte line, a lead byte at a line's end and bytes of every value.
  std::string file = Sjis("■長い行（FLONG）\r\n") + std::string(20000, 'a') + "\r\n";
  // The 0x81 before the line end is a lead byte without its trail byte; it must not swallow the
  // line break.
  file += std::string("\x81\xA1Z(FZ)\x81\r\n");
  for (int b = 0; b < 256; ++b) file += static_cast<char>(b);
  // The empty line closes a description that the odd bytes may have left open, so the last entry
  // starts afresh.
  file += Sjis("\r\n\r\n■後（FEND）\r\n");
  const ForumListRead read = qvdialogs::ParseForumList(file);
  ASSERT_EQ(read.status, ForumListRead::Status::kOk);
  ASSERT_GE(read.entries.size(), 2u);
  EXPECT_EQ(read.entries.front().shortName, "FLONG");
  EXPECT_EQ(read.entries.front().description.size(), 20000u);
  EXPECT_EQ(read.entries.back().shortName, "FEND");
  // The odd bytes may or may not form entries of their own; any that appear must still have a
  // short name of at most 8 bytes from 0-9 and A-Z.
  for (const ForumEntry& e : read.entries) {
    EXPECT_LE(e.shortName.size(), 8u);
    EXPECT_EQ(e.shortName.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
  }
}

TEST(ForumListTest, ShippedAndFetchedListsRead) {
  // Without the variable the paths are relative, so the test then has to be run from the root of
  // the source tree.
  const std::string source = std::getenv("QUORVEL_SOURCE_DIR") ? std::getenv("QUORVEL_SOURCE_DIR") : ".";
  const ForumListRead shipped = qvdialogs::ReadForumListFile(source + "/resources/FORUM.LST");
  ASSERT_EQ(shipped.status, ForumListRead::Status::kOk);
  // Tied to the contents of the shipped list: adding or removing a forum there means changing this
  // count.
  ASSERT_EQ(shipped.entries.size(), 5u);
  EXPECT_EQ(Summary(shipped)[0],
            "FPCUG|パソコン通信フォーラム|パソコン|パソコン通信の話題全般。通信ソフトの使い方から例会の案内まで。");
  const ForumListRead fetched = qvdialogs::ReadForumListFile(source + "/tests/data/forum-list-golden.usr");
  ASSERT_EQ(fetched.status, ForumListRead::Status::kOk);
  ASSERT_FALSE(fetched.entries.empty());
  EXPECT_EQ(fetched.entries[0].shortName, "FPCUG");
}

TEST(ForumListTest, AReadingKeepsItsTextsWhenMovedAndAfterTheNextReading) {
  qvtest::TempDir dir;
  qvtest::WriteFileBytes(dir.file("one"), Sjis("[趣味]\r\n■釣り（FFISH）\r\n海と\r\n川\r\n"));
  // Far longer than the first file, so a buffer shared between readings would be overwritten or
  // reallocated here. The last line also has no line end and must still be read.
  qvtest::WriteFileBytes(dir.file("two"), Sjis("[写真]\r\n■旅（FTRIP）\r\n山\r\n") + std::string(100000, 'x'));
  std::vector<ForumListRead> kept;
  kept.push_back(qvdialogs::ReadForumListFile(dir.file("one")));
  // The second file is read over the bytes of the first, and the vector
  // moves the first reading when it grows.
  kept.push_back(qvdialogs::ReadForumListFile(dir.file("two")));
  // A second move, this time out of the vector. The entries only view their text, so the bytes
  // they point to must stay where they are when the reading moves.
  const ForumListRead moved = std::move(kept.front());
  EXPECT_EQ(Summary(moved), (std::vector<std::string>{"FFISH|釣り|趣味|海と川"}));
  ASSERT_EQ(kept.back().entries.size(), 1u);
  // 山 is two bytes in CP932, so the joined description is 100002 bytes.
  EXPECT_EQ(kept.back().entries[0].description.size(), std::string(Sjis("山")).size() + 100000);
}

TEST(ForumListTest, FilesThatCannotBeReadFailToOpen) {
  qvtest::TempDir dir;
  EXPECT_EQ(qvdialogs::ReadForumListFile(dir.file("missing")).status, ForumListRead::Status::kOpenFailed);
  // A directory exists but cannot be read as a file, and is reported like a missing one.
  EXPECT_EQ(qvdialogs::ReadForumListFile(dir.path()).status, ForumListRead::Status::kOpenFailed);
  qvtest::WriteFileBytes(dir.file("list"), Sjis("■名（FOK）\r\n"));
  // Reads the file once while it is permitted, so that the failure after the chmod can only come
  // from the mode.
  EXPECT_EQ(qvdialogs::ReadForumListFile(dir.file("list")).entries.size(), 1u);
  // Root may read a file whatever its mode, so the check would fail when the tests run as root.
  if (::geteuid() != 0) {
    ::chmod(dir.file("list").c_str(), 0);
    EXPECT_EQ(qvdialogs::ReadForumListFile(dir.file("list")).status, ForumListRead::Status::kOpenFailed);
  }
}

TEST(ForumListTest, ChoosesTheUserListUnlessItIsOlder) {
  qvtest::TempDir dir;
  const std::string user = dir.file("FORUM.USR");
  const std::string shipped = dir.file("FORUM.LST");
  namespace fs = std::filesystem;
  EXPECT_EQ(qvdialogs::ChooseForumListFile(user, shipped), shipped);  // neither exists
  qvtest::WriteFileBytes(user, "u");
  EXPECT_EQ(qvdialogs::ChooseForumListFile(user, shipped), user);  // no shipped list
  qvtest::WriteFileBytes(shipped, "s");
  // The shipped file's own time is the reference, not the clock. Setting the user file's time from
  // it makes the equal case exact, whatever the resolution of the file system.
  const auto now = fs::last_write_time(shipped);
  fs::last_write_time(user, now - std::chrono::hours(24));
  EXPECT_EQ(qvdialogs::ChooseForumListFile(user, shipped), shipped);
  // On equal times the user's list wins; only a strictly older one loses.
  fs::last_write_time(user, now);
  EXPECT_EQ(qvdialogs::ChooseForumListFile(user, shipped), user);
}

TEST(ForumListTest, FilterMatchesAtCharacterStartsWithoutCase) {
  // A deque, because emplace_back leaves its existing elements in place. In a vector the strings
  // would move as it grows and the views to short ones would dangle.
  std::deque<std::string> names;  // the texts the entries view
  auto entry = [&names](const char* shortName, const char* name) {
    return ForumEntry{shortName, names.emplace_back(Sjis(name)), "", ""};
  };
  struct Case {
    const char* what;
    ForumEntry entry;
    const char* filter;
    bool shown;
  };
  // Both the short name and the name are searched, and a hit may start at any whole character, as
  // 通信 does in the middle of a name.
  const Case cases[] = {
      {"small letters find capitals in a short name", entry("TEST", "名前"), "test", true},
      {"a name matches too", entry("FA", "パソコン通信"), "通信", true},
      {"an empty filter shows all", entry("FA", "名"), "", true},
      // ソ is 0x83 0x5C: its trail byte is '\', no filter starts there.
      {"no hit on a trail byte", entry("FA", "ソフト"), "\\", false},
      // 機 is 0x8B 0x40: its trail byte is '@'.
      {"no ASCII hit inside a kanji", entry("FA", "機械"), "@", false},
      {"no match", entry("FA", "名"), "XYZ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qvdialogs::ForumMatchesFilter(c.entry, Sjis(c.filter)), c.shown);
  }
}

TEST(ForumListTest, FilterSortsByColumnBytes) {
  std::deque<std::string> texts;  // the texts the entries view
  auto text = [&texts](std::string bytes) -> std::string_view { return texts.emplace_back(std::move(bytes)); };
  const std::vector<ForumEntry> entries = {
      {"FB", text(Sjis("ｶﾅ")), text(Sjis("乙")), ""},    // half-width kana 0xB6: after ASCII, before kanji
      {"FA", text(Sjis("漢字")), text(Sjis("甲")), ""},  // 0x8A
      {"FC", "Alpha", text(Sjis("乙")), ""},
  };
  // Results are positions in entries, not the entries. Column 0 sorts by name bytes: Alpha 0x41,
  // 漢字 0x8A, ｶﾅ 0xB6, hence 2, 1, 0. Column 1 sorts by short name, FA, FB, FC, and column 2 by
  // kind, where 乙 (0x89) comes before 甲 (0x8D).
  EXPECT_EQ(qvdialogs::FilterForumList(entries, "", 0), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(qvdialogs::FilterForumList(entries, "", 1), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(qvdialogs::FilterForumList(entries, "", 2), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(qvdialogs::FilterForumList(entries, "f", 1), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(qvdialogs::FilterForumList(entries, "fb", 0), (std::vector<int>{0}));
  // With no description the text is only the heading: the name, two blanks and the short name in
  // brackets.
  EXPECT_EQ(qvdialogs::ForumDescriptionText(entries[2]), "Alpha  (FC)");
  // A byte hit on a trail byte does not hide a real hit later in the same
  // name, nor lend one to the next entry.
  const std::vector<ForumEntry> trail = {
      {"FA", text(Sjis("ソ") + "\\"), "", ""}, {"FB", text(Sjis("ソ")), "", ""}, {"FC", "x\\", "", ""}};
  // The first name is 0x83 0x5C 0x5C: the hit at byte 1 is a trail byte, so the search has to go
  // on to the real one at byte 2. The second name has only the trail byte and is left out.
  EXPECT_EQ(qvdialogs::FilterForumList(trail, "\\", 1), (std::vector<int>{0, 2}));
}

}  // namespace
