// The fixture loader: each bad fixture stops with the JSON path of its bad
// value; good ones land on the World exactly.
#include <gtest/gtest.h>

#include "ScriptedClient.h"
#include "nifsim/FixtureError.h"
#include "nifsim/FixtureLoader.h"

namespace nifsim::test {
namespace {

// One row of the table below. The name becomes the suffix of the generated test, so it must be
// unique and hold nothing but letters, digits and underscores. The path is compared as a whole
// string, not as a prefix.
struct BadFixture {
  const char* name;
  const char* json;
  const char* path;
};

class BadFixtures : public ::testing::TestWithParam<BadFixture> {};

// The catch takes FixtureError alone: any other exception type escapes the body, and gtest reports
// it as a failure. e.what() is printed on a mismatch, so the log shows the loader's full message
// and not just the two paths.
TEST_P(BadFixtures, StopWithThePathOfTheBadValue) {
  try {
    FixtureLoader::FromText(GetParam().json);
    // Reached when FromText returns normally, that is, when it accepted the bad fixture. FAIL
    // records the failure and returns from the test, so a row cannot pass by loading.
    FAIL() << "loaded";
  } catch (const FixtureError& e) {
    EXPECT_EQ(e.path(), GetParam().path) << e.what();
  }
}

// Paths start at "$" for the whole document, join keys with dots and count array elements from 0.
// Text that does not parse has no value to point at and gives "$" itself. A required key that is
// absent is reported at the place where it would stand: {"forums": [{"name": "x"}]} gives
// $.forums[0].short. An unknown key is named as it was written, misspelling included. Keep each
// fixture valid apart from its one bad value, or the row may stop at another path.
const BadFixture kBad[] = {
    {"not_json", "{\"users\": [", "$"},
    {"unknown_top_level_key", R"({"user": []})", "$.user"},
    {"unknown_nested_key", R"({"service": {"welcom": true}})", "$.service.welcom"},
    {"wrong_type", R"({"service": {"welcome": "yes"}})", "$.service.welcome"},
    {"a_choice_outside_its_list", R"({"service": {"crowded": "always"}})", "$.service.crowded"},
    {"a_text_without_a_cp932_form", R"({"forums": [{"short": "F", "name": "😀"}]})", "$.forums[0].name"},
    {"a_forum_without_a_short_name", R"({"forums": [{"name": "x"}]})", "$.forums[0].short"},
    {"a_route_out_of_range", R"({"network": {"route": 9}})", "$.network.route"},
    {"a_bad_raw_escape", R"({"users": [{"id": "A", "password": "p", "handle": {"raw": "\\xZZ"}}]})",
     "$.users[0].handle.raw"},
    {"an_unknown_dial_result", R"({"modem": {"numbers": {"123": {"result": "RING"}}}})", "$.modem.numbers.123.result"},
    {"a_number_with_letters", R"({"modem": {"numbers": {"12a": {}}}})", "$.modem.numbers.12a"},
    {"a_bad_date", R"({"clock": "yesterday"})", "$.clock"},
    {"a_user_without_a_password", R"({"users": [{"id": "A"}]})", "$.users[0].password"},
    {"a_category_name_with_a_blank", R"({"forum_list": {"categories": [{"name": "a b"}]}})",
     "$.forum_list.categories[0].name"},
    {"a_non_ascii_id", R"({"users": [{"id": "ＡＢＣ", "password": "p"}]})", "$.users[0].id"},
    {"a_post_date_without_its_time",
     R"({"forums": [{"short": "F", "name": "n", "rooms": [{"number": 1, "name": "r", "posts": [{"number": 1, "date": "97/04/30"}]}]}]})",
     "$.forums[0].rooms[0].posts[0].date"},
    {"a_library_file_date_without_its_year",
     R"({"forums": [{"short": "F", "name": "n", "libraries": [{"number": 1, "name": "l", "entries": [{"number": 1, "name": "a", "date": "04/30"}]}]}]})",
     "$.forums[0].libraries[0].entries[0].date"},
    {"a_library_file_type_of_two_letters",
     R"({"forums": [{"short": "F", "name": "n", "libraries": [{"number": 1, "name": "l", "entries": [{"number": 1, "name": "a", "type": "TX"}]}]}]})",
     "$.forums[0].libraries[0].entries[0].type"},
    {"a_clipping_mark_other_than_blank_or_star", R"({"clipping": [{"number": 1, "name": "c", "mark": "+"}]})",
     "$.clipping[0].mark"},
    {"a_clipping_article_date_with_a_year",
     R"({"clipping": [{"number": 1, "name": "c", "articles": [{"number": 1, "title": "t", "date": "26/12/20"}]}]})",
     "$.clipping[0].articles[0].date"},
};

INSTANTIATE_TEST_SUITE_P(Rows, BadFixtures, ::testing::ValuesIn(kBad), [](const auto& i) { return i.param.name; });

TEST(FixtureLoader, RawTextsGiveExactBytesAndTextsAreCp932) {
  // Inside the raw literal "\\x82" is a JSON escape for one backslash, so the loader receives the
  // text \x82 and turns it into one byte. The handle ends with a lead byte that has no trail byte,
  // which no ordinary text could express.
  World w = FixtureLoader::FromText(R"({
    "users": [{"id": "ABC12345", "password": "pw", "handle": {"raw": "\\x82\\xA0\\x82"}}],
    "forums": [{"short": "F", "name": "表示", "old_shorts": ["G"], "rooms": [{"number": 2, "name": "部屋", "mode": "P"}]}]
  })");
  EXPECT_EQ(w.findUser("ABC12345")->handle, std::string("\x82\xA0\x82"));
  // The fixture lists "G" under old_shorts and its current short name is "F", so a hit on "g"
  // needs both the old names and a comparison that ignores case.
  const Forum* f = w.findForum("g");
  ASSERT_NE(f, nullptr) << "found by its old short name, whatever the case";
  EXPECT_EQ(f->name, std::string("\x95\x5C\x8E\xA6"));  // trail byte 0x5C kept as it is
  ASSERT_NE(f->findRoom(2), nullptr);
  EXPECT_EQ(f->findRoom(2)->mode, 'P');
}

TEST(FixtureLoader, RoomPostsAndSwitches) {
  // The fixture gives the room no count for the list, so listedCount() has to come from the posts.
  // The date carries its time, which a post needs: the table above has a row where "97/04/30"
  // alone is refused.
  World w = FixtureLoader::FromText(R"({
    "forums": [{"short": "F", "name": "n", "rooms": [{"number": 1, "name": "r", "unread": 1, "title_page": 5,
      "refuse_posts": true, "posts": [{"number": 3, "id": "ABC12345", "handle": "名", "title": "題",
      "date": "26/12/24 10:05", "to": 2, "body": ["一", "二"]}]}]}]
  })");
  const Room* r = w.findForum("F")->findRoom(1);
  ASSERT_NE(r, nullptr);
  // The size is asserted, not just expected, because the next lines index posts[0] and must not
  // run on an empty vector.
  ASSERT_EQ(r->posts.size(), 1u);
  EXPECT_EQ(r->posts[0].to, 2);
  EXPECT_EQ(r->posts[0].body.size(), 2u);
  EXPECT_EQ(r->listedCount(), 1) << "the count in the list defaults to the number of posts";
  EXPECT_EQ(r->titlePage, 5);
  EXPECT_TRUE(r->refusePosts);
}

TEST(FixtureLoader, LibrariesClippingAndTheStatement) {
  // Three date shapes meet in this loader, and each record takes its own: a library file has
  // "26/12/20" without a time, a clipping article "12/20 09:15" without a year, and a room's post,
  // in the test above, has both. The library gives no count either, so its one entry decides
  // listedCount().
  World w = FixtureLoader::FromText(R"({
    "service": {"statement": ["基本料金", "合計"]},
    "forums": [{"short": "F", "name": "n", "realtime_status": "  会議室1  3人",
      "libraries": [{"number": 2, "name": "l", "list_footer": true, "second_search_key": true, "list_error": "処理",
        "entries": [{"number": 7, "star": true, "uploader": "ABC12345", "date": "26/12/20", "type": "B", "name": "TOOL.LZH",
          "description": ["説明"], "content": {"raw": "\\x00\\x01"}, "references": 4}]}]}],
    "clipping": [{"number": 3, "name": "経済", "mark": "*", "no_header": true,
      "articles": [{"number": 5, "date": "12/20 09:15", "title": "円相場", "lines": ["本文"]}]}]
  })");
  EXPECT_EQ(w.service.statement.size(), 2u);
  const Forum* f = w.findForum("F");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->realtimeStatus.empty());
  ASSERT_EQ(f->libraries.size(), 1u);
  const Library& lib = f->libraries[0];
  EXPECT_TRUE(lib.listFooter);
  EXPECT_TRUE(lib.secondSearchKey);
  EXPECT_EQ(lib.listedCount(), 1) << "the count in the folder list defaults to the number of files";
  const LibraryFile* file = lib.findFile(7);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->star);
  EXPECT_EQ(file->date, "26/12/20");
  EXPECT_EQ(file->type, 'B');
  // The length 2 is needed: built from the literal alone, the string would stop at the leading
  // zero byte and come out empty.
  EXPECT_EQ(file->content, std::string("\x00\x01", 2)) << "raw content keeps every byte";
  EXPECT_EQ(file->references, 4);
  const ClipCategory* c = w.findClipCategory(3);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->mark, '*');
  EXPECT_TRUE(c->noHeader);
  ASSERT_EQ(c->articles.size(), 1u);
  EXPECT_EQ(c->articles[0].date, "12/20 09:15");
  EXPECT_EQ(c->articles[0].lines.size(), 1u);
}

// The program tests in LifetimeTest.cpp run on this same file and log in as ABC12345 and go to
// FPCUG, so renaming either in the fixture breaks them as well.
TEST(FixtureLoader, TheDemoFixtureLoads) {
  World w = FixtureLoader::FromFile(std::string(NIFSIM_FIXTURE_DIR) + "/demo.json");
  ASSERT_NE(w.findUser("ABC12345"), nullptr);
  EXPECT_NE(w.findForum("FPCUG"), nullptr);
}

// A World filled from code has no JSON path to report, so its builder throws std::invalid_argument
// where the loader throws FixtureError. The second call has a name that can be encoded, which
// leaves the empty short name as the reason for the refusal.
TEST(FixtureLoader, BuilderRefusesTextsWithoutACp932Form) {
  World w;
  EXPECT_THROW(w.forum("F", "😀"), std::invalid_argument);
  EXPECT_THROW(w.forum("", "名前"), std::invalid_argument);
}

}  // namespace
}  // namespace nifsim::test
