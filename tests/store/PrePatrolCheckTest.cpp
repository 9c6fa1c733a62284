// The checks before a patrol: destination lists, the line counts of mail and
// posts, titles left as they were made, attachments and upload files; every
// stop selects the item with its properties.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DocFixture.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "store/ReserveTexts.h"

using qvtest::Sjis;

namespace {

// Keeps the ShowItem calls in the order they come, so that a test can tell which tree index and
// entry a stop selected, and that a check which passes selected nothing.
class RecordingShell : public DocumentShell {
 public:
  struct Shown {
    int tree, entry;
    BOOL properties;
  };
  void ShowItem(int treeIndex, int entry, BOOL properties) override { shown.push_back({treeIndex, entry, properties}); }
  std::vector<Shown> shown;
};

// A document with the first-run tree plus one conference, one home party and one library. The
// fixed parents 5 and 7 and the outgoing place 3 are indexes in that first-run tree, so a change
// of the first-run defaults moves them and breaks these tests. Mail and Post put one entry into a
// place list; the check under test then runs on the document, and BoxIds and shell tell what it
// answered.
class CheckFixture {
 public:
  CheckFixture() {
    f.doc.DeleteContents();
    f.doc.SetFirstRunDefaults("secret12");
    f.doc.SetDocumentShell(&shell);
    CItemArray& tree = f.doc.GetPlaceTree();
    conference = tree.AddItemDefaults(5, 3, 0, "FABC", "CONF", KIND_CONFERENCE, 0);
    homeParty = tree.AddItemDefaults(7, 0, 0, "HABC", "HP", KIND_HOME_PARTY, 0);
    library = tree.AddItemDefaults(5, 2, 0, "FABC", "LIB", KIND_LIBRARY, 0);
    smallFile = f.folder + "/small.bin";
    // The size matters to the line counts: these 1,000 bytes add 27 lines to a mail or post that
    // attaches them. The stream is a temporary, so the file is written and closed before the next
    // statement.
    std::ofstream(smallFile) << std::string(1000, 'x');
    f.channel.ProcessPending();
  }
  // The members go in reverse order, shell before f, so the document has to let go of the shell
  // here, while both still exist.
  ~CheckFixture() { f.doc.SetDocumentShell(nullptr); }

  // A mail to send in the outgoing place with its fields set.
  int Mail(int kind, const std::string& title, const std::string& to, int lines, const std::string& files,
           const std::string& name, DWORD flags = ITEM_READ) {
    // The list is opened for the length of this call and released below; the index returned still
    // names the entry when the check opens the list again.
    CItemArray* list = f.doc.OpenOrCreatePlaceListAt(3);
    const int index = list->AddItemDefaults(0, 1, 0, "", title.c_str(), kind, lines);
    list->SetUserID(index, to);
    list->SetFilePath(index, files);
    list->SetName(index, name.c_str());
    // The flags change the count of a forward: 0x12 leaves out the subject line and 0x02 does not,
    // so 9 lines count as 10 or as 11.
    list->SetFlagBits(index, flags, 0xFF);
    // With 5 the mail check looks at the entry; MailNotReservedForThisPatrolIsNotChecked sets 1
    // instead and the entry is passed over. Post uses 6 for the post check.
    list->SetReservation(index, 5);
    f.doc.ReleasePlaceList(list);
    return index;
  }
  int Post(int place, const std::string& title, int lines, const std::string& files, const std::string& keys) {
    CItemArray* list = f.doc.OpenOrCreatePlaceListAt(place);
    // The place decides the kind: an entry in the library is an upload, which needs a file and
    // search keys, and one elsewhere is a post.
    const int kind = place == library ? KIND_UPLOAD : KIND_POST_TO_SEND;
    const int index = list->AddItemDefaults(0, 1, 0, "", title.c_str(), kind, lines);
    list->SetFilePath(index, files);
    // Search keys of an upload travel in the user ID field, so an empty string here is what the
    // row without search keys relies on.
    list->SetUserID(index, keys);
    list->SetReservation(index, 6);
    f.doc.ReleasePlaceList(list);
    return index;
  }
  // Turns the boxes shown back into string IDs. Each resource text is cut at its %1 into a head
  // and a tail, and a box matches when it starts with the one and ends with the other, whatever
  // was filled in between. A text without %1 is all head with an empty tail. The first matching ID
  // in the list is taken for a box.
  std::vector<UINT> BoxIds() const {
    std::vector<UINT> ids;
    for (const auto& box : f.ui.boxes()) {
      for (UINT id :
           {IDS_BAD_DESTINATION, IDS_DESTINATION_TOO_LONG, IDS_FILE_NOT_FOUND, IDS_FORUM_NAME_EMPTY,
            IDS_TITLE_UNCHANGED, IDS_TOO_MANY_LINES, IDS_HOME_PARTY_LINES, IDS_NO_FILE_NAME, IDS_NO_SEARCH_KEYS}) {
        const std::string text = qv::LoadString(id);
        const std::string head = text.substr(0, text.find("%1"));
        const std::string tail = text.substr(text.find("%1") == std::string::npos ? text.size() : text.find("%1") + 2);
        // The length test comes first: it keeps head and tail from overlapping in a short box and
        // keeps the subtraction for the tail's position from wrapping below zero.
        if (box.text.size() >= head.size() + tail.size() && box.text.compare(0, head.size(), head) == 0 &&
            box.text.compare(box.text.size() - tail.size(), tail.size(), tail) == 0) {
          ids.push_back(id);
          break;
        }
      }
    }
    // A box that matches none of the listed texts adds nothing, so a new message of the checks has
    // to be added to the list above before a row can expect it.
    return ids;
  }

  qvtest::DocFixture f;
  RecordingShell shell;
  int conference = -1, homeParty = -1, library = -1;
  std::string smallFile;
};

}  // namespace

// Each row puts one mail into a fresh document. The count is the body lines plus the attachment's
// 27 plus one each for subject and sender: 2,971 + 27 + 2 = 3,000 still passes, while 2,990 gives
// 3,019 and stops. A row without a sender name or with the 0x10 flag counts fewer. The long-mail
// row reaches its 271 as 269 + 2.
TEST(PrePatrolCheck, MailLineCountsTitlesDestinationsAndFiles) {
  const std::string title = Sjis("件名");
  struct Row {
    const char* what;
    std::function<int(CheckFixture&)> make;
    int answer;
    BOOL result;
    UINT box;  // 0 none
    int longMail;
  };
  const Row rows[] = {
      {"2,990 lines, one attachment, subject and from: 3,019 fail",
       [&](CheckFixture& c) { return c.Mail(KIND_MAIL_TO_SEND, title, "ABC00001", 2990, c.smallFile, "Taro"); }, IDOK,
       FALSE, IDS_TOO_MANY_LINES, 0},
      {"2,971 lines with the same attachment count 3,000 and pass",
       [&](CheckFixture& c) { return c.Mail(KIND_MAIL_TO_SEND, title, "ABC00001", 2971, c.smallFile, "Taro"); }, IDOK,
       TRUE, 0, 1},
      {"a forward of 10 lines passes (no subject line with 0x10)",
       [&](CheckFixture& c) { return c.Mail(KIND_MAIL_TO_FORWARD, title, "ABC00001", 9, "", "Taro", 0x12); }, IDOK,
       TRUE, 0, 0},
      {"a forward of 11 lines fails",
       [&](CheckFixture& c) { return c.Mail(KIND_MAIL_TO_FORWARD, title, "ABC00001", 9, "", "Taro", 0x02); }, IDOK,
       FALSE, IDS_TOO_MANY_LINES, 0},
      {"a mail of 271 lines sets the long-mail flag",
       [&](CheckFixture& c) { return c.Mail(KIND_MAIL_TO_SEND, title, "ABC00001", 269, "", "Taro"); }, IDOK, TRUE, 0,
       1},
      {"an untouched title asks, and No stops",
       [&](CheckFixture& c) { return c.Mail(KIND_MAIL_TO_SEND, Sjis("新しいﾒｰﾙ"), "ABC00001", 3, "", ""); }, IDNO,
       FALSE, IDS_TITLE_UNCHANGED, 0},
      {"an untouched title asks, and Yes goes on",
       [&](CheckFixture& c) { return c.Mail(KIND_MAIL_TO_SEND, Sjis("新しいﾒｰﾙ"), "ABC00001", 3, "", ""); }, IDYES,
       TRUE, IDS_TITLE_UNCHANGED, 0},
      {"no destination", [&](CheckFixture& c) { return c.Mail(KIND_MAIL_TO_SEND, title, "", 3, "", ""); }, IDOK, FALSE,
       IDS_BAD_DESTINATION, 0},
      {"only commas resolve to nothing",
       [&](CheckFixture& c) { return c.Mail(KIND_MAIL_TO_SEND, title, ",,", 3, "", ""); }, IDOK, FALSE,
       IDS_BAD_DESTINATION, 0},
      {"a destination carrying a second host command",
       [&](CheckFixture& c) { return c.Mail(KIND_MAIL_TO_SEND, title, "a@b.jp\rBYE", 3, "", ""); }, IDOK, FALSE,
       IDS_BAD_DESTINATION, 0},
      {"a missing attachment",
       [&](CheckFixture& c) { return c.Mail(KIND_MAIL_TO_SEND, title, "ABC00001", 3, c.f.folder + "/none", ""); }, IDOK,
       FALSE, IDS_FILE_NOT_FOUND, 0},
      {"binary mail without a file",
       [&](CheckFixture& c) { return c.Mail(KIND_BINARY_MAIL_TO_SEND, title, "ABC00001", 0, "", ""); }, IDOK, FALSE,
       IDS_NO_FILE_NAME, 0},
      {"binary mail naming a folder",
       [&](CheckFixture& c) { return c.Mail(KIND_BINARY_MAIL_TO_SEND, title, "ABC00001", 0, c.f.folder, ""); }, IDOK,
       FALSE, IDS_FILE_NOT_FOUND, 0},
      {"binary mail with its file is not counted",
       [&](CheckFixture& c) { return c.Mail(KIND_BINARY_MAIL_TO_SEND, title, "ABC00001", 5000, c.smallFile, ""); },
       IDOK, TRUE, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CheckFixture c;
    // Neither 0 nor 1, so the expectation below shows that the check writes the flag itself, also
    // when it stops at a mail.
    c.f.doc.m_nLongMail = 7;
    // The answer has to be in place before the check runs, because the box is answered inside it.
    c.f.ui.SetAnswer(row.answer);
    const int index = row.make(c);
    EXPECT_EQ(c.f.doc.CheckMailReservations(), row.result);
    // At most one box per row: the check stops at its first error, and a question answered with
    // Yes still leaves its box in the record.
    EXPECT_EQ(c.BoxIds(), row.box ? std::vector<UINT>{row.box} : std::vector<UINT>{});
    EXPECT_EQ(c.f.doc.m_nLongMail.load(), row.longMail);
    EXPECT_EQ(c.f.view.count(HINT_COMMIT_EDITS), 1);
    if (!row.result) {
      // An assertion rather than an expectation, since the lines below read the first element.
      ASSERT_EQ(c.shell.shown.size(), 1u);
      EXPECT_EQ(c.shell.shown[0].tree, 3);
      EXPECT_EQ(c.shell.shown[0].entry, index);
      EXPECT_TRUE(c.shell.shown[0].properties);
    } else {
      EXPECT_TRUE(c.shell.shown.empty());
    }
  }
}

TEST(PrePatrolCheck, MailNotReservedForThisPatrolIsNotChecked) {
  CheckFixture c;
  // The destination is empty, which stops the check for a mail that is looked at; so a pass
  // without any box shows that this one was left out.
  const int index = c.Mail(KIND_MAIL_TO_SEND, Sjis("件名"), "", 3, "", "");
  CItemArray* list = c.f.doc.OpenPlaceListAt(3);
  list->SetReservation(index, 1);
  c.f.doc.ReleasePlaceList(list);
  EXPECT_TRUE(c.f.doc.CheckMailReservations());
  EXPECT_TRUE(c.f.ui.boxes().empty());
}

// The limits differ by place: 299 lines pass in a conference and 300 fail, while a home party
// takes 20 without a word, asks at 21 and refuses 101. Uploads are tested for their file first and
// then for their search keys.
TEST(PrePatrolCheck, PostLineCountsHomePartiesAndUploads) {
  const std::string title = Sjis("件名");
  struct Row {
    const char* what;
    std::function<int(CheckFixture&, int* place)> make;
    int answer;
    BOOL result;
    UINT box;
  };
  // Builds the maker of a row. The place is a pointer to member because its index exists only once
  // the row's own fixture is built. The inner lambda copies its values, as the parameters are gone
  // by the time the row runs; post(&CheckFixture::homeParty, 21) later makes a 21-line post in
  // that fixture's home party and reports the place through at.
  auto post = [&](int CheckFixture::*place, int lines, std::string files = "", std::string keys = "") {
    return [=](CheckFixture& c, int* at) {
      *at = c.*place;
      return c.Post(c.*place, title, lines, files, keys);
    };
  };
  const Row rows[] = {
      {"a forum post of 299 lines passes", post(&CheckFixture::conference, 299), IDOK, TRUE, 0},
      {"a forum post of 300 lines fails", post(&CheckFixture::conference, 300), IDOK, FALSE, IDS_TOO_MANY_LINES},
      {"a home-party post of 20 lines passes", post(&CheckFixture::homeParty, 20), IDOK, TRUE, 0},
      {"a home-party post of 21 lines asks, and No stops", post(&CheckFixture::homeParty, 21), IDNO, FALSE,
       IDS_HOME_PARTY_LINES},
      {"a home-party post of 21 lines asks, and Yes goes on", post(&CheckFixture::homeParty, 21), IDYES, TRUE,
       IDS_HOME_PARTY_LINES},
      {"a home-party post of 101 lines fails", post(&CheckFixture::homeParty, 101), IDOK, FALSE, IDS_TOO_MANY_LINES},
      {"an attachment is counted in a forum post",
       [&](CheckFixture& c, int* at) {
         *at = c.conference;
         // No subject or sender line is added as in a mail, so lines and file alone reach 300, the
         // first count that fails.
         return c.Post(c.conference, title, 273, c.smallFile, "");  // 273 + 27
       },
       IDOK, FALSE, IDS_TOO_MANY_LINES},
      {"an upload without a file", post(&CheckFixture::library, 3, "", "KEY"), IDOK, FALSE, IDS_NO_FILE_NAME},
      {"an upload naming a folder",
       [&](CheckFixture& c, int* at) {
         *at = c.library;
         // The folder exists but is no file to upload, so the stop is for a file not found and not
         // for a missing name.
         return c.Post(c.library, title, 3, c.f.folder, "KEY");
       },
       IDOK, FALSE, IDS_FILE_NOT_FOUND},
      {"an upload without search keys",
       [&](CheckFixture& c, int* at) {
         *at = c.library;
         return c.Post(c.library, title, 3, c.smallFile, "");
       },
       IDOK, FALSE, IDS_NO_SEARCH_KEYS},
      {"a complete upload passes",
       [&](CheckFixture& c, int* at) {
         *at = c.library;
         return c.Post(c.library, title, 3, c.smallFile, "KEY");
       },
       IDOK, TRUE, 0},
      {"an untouched post title asks",
       [&](CheckFixture& c, int* at) {
         *at = c.conference;
         // Posts have a default title of their own, different from the one a new mail gets.
         return c.Post(c.conference, Sjis("新しいﾒｯｾｰｼﾞ"), 3, "", "");
       },
       IDNO, FALSE, IDS_TITLE_UNCHANGED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CheckFixture c;
    c.f.ui.SetAnswer(row.answer);
    int place = -1;
    const int index = row.make(c, &place);
    EXPECT_EQ(c.f.doc.CheckPostReservations(), row.result);
    EXPECT_EQ(c.BoxIds(), row.box ? std::vector<UINT>{row.box} : std::vector<UINT>{});
    if (!row.result) {
      ASSERT_EQ(c.shell.shown.size(), 1u);
      EXPECT_EQ(c.shell.shown[0].tree, place);
      EXPECT_EQ(c.shell.shown[0].entry, index);
    }
  }
}

TEST(PrePatrolCheck, AForumWithoutShortNameStopsAtThePlace) {
  CheckFixture c;
  // No entry is made in any list: the empty ID of the forum is enough to stop the check, and the
  // item shown is the forum itself.
  const int forum = c.f.doc.GetPlaceTree().AddItemDefaults(5, 0, 0, "", "FORUM", KIND_FORUM, 0);
  EXPECT_FALSE(c.f.doc.CheckPostReservations());
  EXPECT_EQ(c.BoxIds(), std::vector<UINT>{IDS_FORUM_NAME_EMPTY});
  ASSERT_EQ(c.shell.shown.size(), 1u);
  EXPECT_EQ(c.shell.shown[0].tree, forum);
}

// ResolveDestinations answers 0 for a usable list, 1 for a bad destination and 2 for one that
// grows too long. The resolved text is compared only after a 0. The rows share one fixture, since
// they change nothing but the ID test setting.
TEST(PrePatrolCheck, DestinationLists) {
  struct Row {
    const char* what;
    std::string list;
    bool checkIds;
    int result;
    std::string out;
  };
  // 2,222 IDs of 8 bytes and 2,221 commas; adding ",F" brings the list to exactly 19,999 bytes,
  // and F alone counts as a forum name.
  const std::string ids2222 = [] {
    std::string s;
    for (int i = 0; i < 2222; ++i) s += (i ? "," : "") + std::string("ABC00001");
    return s;  // 19,997 bytes
  }();
  const Row rows[] = {
      {"two commas join as one", "ABC00001,,DEF00002", true, 0, "ABC00001,DEF00002"},
      {"leading and trailing commas", ",ABC00001,", true, 0, "ABC00001"},
      {"an address-book name becomes its ID unchecked", "taro", true, 0, "abc"},
      {"a book name that looks like an ID is still a name", "ABD00009", true, 0, "XYZ99999"},
      {"blanks after an ID pass", "ABC00001   ", true, 0, "ABC00001   "},
      {"any other byte after an ID fails", "ABC00001x", true, 1, ""},
      {"a lower-case ID fails", "abc00001", true, 1, ""},
      {"a nine-character ID fails", "ABCD00001", true, 1, ""},
      {"a seven-byte ID fails", "ABC0001", true, 1, ""},
      {"forum, internet and gateway addresses are taken", "FGALA,INET:a@b,x@y.jp,PCV>12,NTT>3", true, 0,
       "FGALA,INET:a@b,x@y.jp,PCV>12,NTT>3"},
      {"CR in an internet address", "x@y.jp\r\nBYE", true, 1, ""},
      {"NUL in a gateway address", std::string("PCV>1\0x", 7), true, 1, ""},
      {"DEL in a forum name", "FGA\x7fLA", true, 1, ""},
      {"a control byte in a book ID", "evil", true, 1, ""},
      {"a name ending in a dangling lead byte is no book name", "taro\x82", true, 1, ""},
      {"the limit reached exactly at a comma", ids2222 + ",F", true, 0, ids2222 + ",F"},
      {"what lies beyond the copied 19,999 bytes is not read", ids2222 + ",F,ABC00002", true, 0, ids2222 + ",F"},
      {"an expansion past the limit",
       [] {
         // The list itself has only 15,000 bytes, but each name becomes two IDs of 17 bytes with
         // their comma, over 50,000 bytes in all, so it is the expansion that passes the limit.
         std::string s;
         for (int i = 0; i < 3000; ++i) s += "long,";
         return s;
       }(),
       true, 2, ""},
      {"without the ID test other tokens pass", "abc,ABC0001", false, 0, "abc,ABC0001"},
      {"without the ID test control bytes still fail", "abc\r", false, 1, ""},
  };
  CheckFixture c;
  // The address book owns its entries, so each one is built complete and then moved in.
  auto add = [&](const char* name, const std::string& id) {
    auto entry = std::make_unique<CIDInfo>();
    entry->SetName(name);
    entry->SetID(id);
    c.f.doc.m_addressBook.push_back(std::move(entry));
  };
  // As a typed destination "abc" would fail the ID test; coming from the book it passes. The
  // control byte in the ID of "evil" is refused all the same.
  add("taro", "abc");
  add("ABD00009", "XYZ99999");
  add("evil", "a@b\rBYE");
  add("long", "ABC00001,ABC00002");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    c.f.doc.m_bCheckMailDestinations = row.checkIds ? TRUE : FALSE;
    // Filled beforehand, so that a resolver which appended to the string instead of replacing it
    // would fail the comparison.
    std::string out = "junk";
    EXPECT_EQ(c.f.doc.ResolveDestinations(&out, row.list), row.result);
    if (row.result == 0) {
      EXPECT_EQ(out, row.out);
    }
    // Holds for failed rows too: whatever is left in the string after an error stays within the
    // limit.
    EXPECT_LE(out.size(), CNifDoc::kMaxDestinationBytes);
  }
  std::string id;
  EXPECT_TRUE(c.f.doc.FindAddressBookID(&id, "taro"));
  EXPECT_EQ(id, "abc");
  EXPECT_FALSE(c.f.doc.FindAddressBookID(&id, "Taro"));  // names are case-sensitive
}
