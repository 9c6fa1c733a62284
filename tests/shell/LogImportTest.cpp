// Filing communication logs into a fresh first-run store: the places and
// rooms a log shows, the messages and mails with their fields and texts,
// what ends a message, duplicates, refused place ids and the commands' file
// dialog. The logs are small texts written by each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/File.h"
#include "shell/core/LogImport.h"
#include "store/Assist.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace {

using qvtest::Sjis;

// A tree index in the first-run store, passed straight to OpenPlaceListAt, and not a place kind
// like the KIND_ constants.
constexpr int kReceivedMail = 2;

// Builds a fixed-column line by writing each text at its zero-based byte column. {0, " 1"} and {4,
// "abc"} give " 1", then two spaces of padding, then "abc" from column 4. Fields must come in
// rising column order to keep their text: a later field overwrites whatever an earlier, longer one
// left at its columns.
std::string At(std::initializer_list<std::pair<int, std::string>> fields) {
  std::string line;
  for (const auto& [column, text] : fields) {
    // The padding has to come first, because replace throws when the position lies beyond the end
    // of the string.
    if (line.size() < static_cast<size_t>(column)) line.resize(column, ' ');
    line.replace(column, text.size(), text);
  }
  return line;
}

// The two header lines of a room message as the host prints them (wide form).
std::vector<std::string> RoomHeader(int number, int room, const char* date, int link = 0, const char* title = "title") {
  char n[16];
  // Number 7 gives "00007/00099", eleven characters, which leaves column 11 blank before the id at
  // column 12.
  std::snprintf(n, sizeof n, "%05d/00099", number);
  // The room number takes at least two digits: room 3 is written "(03)" and room 12 "(12)".
  std::string second = At({{0, "(" + std::string(room < 10 ? "0" : "") + std::to_string(room) + ")"}, {7, date}});
  char to[16];
  std::snprintf(to, sizeof to, "%5d", link);
  // The link is right-aligned in five columns from column 23, so link 7 puts its digit at column
  // 27. With link 0 the field is absent altogether, which marks a message that answers no other.
  if (link > 0) second = At({{0, second}, {23, to}});
  return {At({{0, n}, {12, "ABC12345"}, {22, "handle"}, {39, title}}), second};
}

// The first of a mail's two opening lines. Callers add the subject line themselves, so that a test
// can also leave it out. A sender longer than 18 bytes would run into the id at column 22 and be
// cut there.
std::string MailHeader(const char* sender, const char* date) {
  return At({{0, " 1"}, {4, sender}, {22, "ABC12345"}, {40, date}});
}

// A copy of one list entry, so that tests can compare its fields after the list has been released.
struct Entry {
  int number, kind, link, parent, lines;
  std::string id, name, title, userId, body;
};

class LogImportFixture : public ::testing::Test {
 protected:
  // The user folder must exist and be set before the document is filled, because the first-run
  // store is built for that folder. The welcome mail is counted last, once the defaults are in
  // place, so that Mails() can leave it out.
  void SetUp() override {
    folder = dir.path() + "/ABC12345/";
    qv::File::CreateFolder(folder);
    doc.SetUserFolder(folder);
    doc.DeleteContents();
    doc.SetFirstRunDefaults("secret12");
    SetOpenDocument(&doc);
    welcome = Entries(kReceivedMail).size();
  }
  // The document is a member of the fixture and is destroyed after this call, so the global
  // pointer to it has to be cleared first.
  void TearDown() override { SetOpenDocument(nullptr); }

  // The received mail the import added (the first-run store has its welcome).
  std::vector<Entry> Mails() {
    auto all = Entries(kReceivedMail);
    // Relies on imported mail being listed behind the entries that were there at set-up.
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(welcome));
    return all;
  }
  size_t welcome = 0;

  // Joins the lines with CR LF and writes them under a new name on each call: NI1.LOG, NI2.LOG and
  // so on. With lastLineEnd false the final line stays unterminated, as in a log that was cut off.
  std::string WriteLog(const std::vector<std::string>& lines, bool lastLineEnd = true) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
      text += lines[i];
      if (i + 1 < lines.size() || lastLineEnd) text += "\r\n";
    }
    const std::string path = dir.path() + "/NI" + std::to_string(++logs) + ".LOG";
    qv::File f;
    EXPECT_TRUE(f.Open(path, qv::File::modeCreate | qv::File::modeWrite));
    f.Write(text.data(), text.size());
    f.Close();
    return path;
  }

  // Reads a place's list into plain copies. A place whose list cannot be opened gives an empty
  // result, the same as an empty list, and a list that was opened is released before returning.
  std::vector<Entry> Entries(int place) {
    std::vector<Entry> out;
    CItemArray* list = doc.OpenPlaceListAt(place);
    if (!list) return out;
    // Index 0 is skipped, so out[k] is list index k + 1: a count of 3 gives two entries. Link and
    // parent keep the list's own numbering, and a parent of 2 therefore means out[1].
    for (int i = 1; i < list->GetCount(); ++i) {
      Entry e{list->GetNumber(i), list->GetKind(i), list->GetLink(i),  list->GetParent(i), 0,
              list->GetId(i),     list->GetName(i), list->GetTitle(i), list->GetUserID(i), {}};
      list->GetBodyText(&e.body, i);
      e.lines = list->GetAt(i)->m_nLines;
      out.push_back(e);
    }
    doc.ReleasePlaceList(list);
    return out;
  }

  int Find(int kind, const std::string& id, int parent = 0) {
    return doc.GetPlaceTree().FindByIdAndKind(parent, id.c_str(), kind);
  }

  // Declared before the document, so it is destroyed after it and the folder still exists while
  // the document goes away.
  qvtest::TempDir dir;
  std::string folder;
  CNifDoc doc;
  qvtest::RecordingUi ui;
  int logs = 0;
};

TEST_F(LogImportFixture, AForumRoomsMessagesAndCommentsComeHomeWithTheirFields) {
  std::vector<std::string> log = {"GO FABC", Sjis("＜テストフォーラム＞    FABC"), "FORUM>MES 3"};
  // This line gives the room its title; the message headers below carry just the room number.
  log.push_back(Sjis("- FABC  MES( 3):雑談の部屋  97/05/01 -"));
  // A comment arrives before the message it answers.
  for (auto& l : RoomHeader(8, 3, "97/05/02 11:00", 7, "RE: hello")) log.push_back(l);
  log.push_back("comment text");
  // This line ends the comment and is not stored: the comment is expected to have three lines, two
  // of header and one of text.
  log.push_back(" \b");
  for (auto& l : RoomHeader(7, 3, "97/05/01 10:00", 0, "hello")) log.push_back(l);
  log.push_back("first line");
  // A quoted header of another message stays in the text.
  log.push_back(RoomHeader(2, 3, "97/04/01 09:00")[0]);
  log.push_back("> quoted");
  // A very long line has to arrive in the body whole, neither cut nor wrapped.
  log.push_back(std::string(5000, 'x'));
  // A prompt ends the message, so the text after it must not appear in the body compared below.
  log.push_back("CCS(N)>");
  log.push_back("not collected");
  const std::string path = WriteLog(log);

  const int patrolBefore = doc.GetPatrolCounter();
  CLogImport import(doc);
  EXPECT_EQ(import.ImportLog(path), 1);
  // One import advances the counter by one, although it brought in two messages.
  EXPECT_EQ(doc.GetPatrolCounter(), patrolBefore + 1);

  const int forumFolder = Find(KIND_CONFERENCE_FOLDER, "FABC");
  ASSERT_GT(forumFolder, 0);
  // The forum's id is looked up on its conference folder, and the forum itself is reached as that
  // folder's parent.
  const int forum = doc.GetPlaceParent(forumFolder);
  EXPECT_EQ(doc.GetPlaceKind(forum), KIND_FORUM);
  // The tests expect forums under tree index 5, patios under 6 and home parties under 7 of the
  // first-run tree.
  EXPECT_EQ(doc.GetPlaceParent(forum), 5);
  EXPECT_EQ(doc.GetPlaceTitle(forum), Sjis("テストフォーラム"));
  const int room = doc.GetPlaceTree().FindByIdKindNumber(forumFolder, "FABC", KIND_CONFERENCE, 3);
  ASSERT_GT(room, 0);
  EXPECT_EQ(doc.GetPlaceTitle(room), Sjis("雑談の部屋"));

  const auto entries = Entries(room);
  ASSERT_EQ(entries.size(), 2u);
  const Entry& comment = entries[0];
  const Entry& message = entries[1];
  EXPECT_EQ(comment.number, 8);
  EXPECT_EQ(comment.link, 7);
  // The comment came first and holds list index 1. The message took index 2, so linking them means
  // changing an entry that was already filed.
  EXPECT_EQ(comment.parent, 2) << "moved under the message once it arrived";
  EXPECT_EQ(comment.lines, 3);
  EXPECT_EQ(message.number, 7);
  EXPECT_EQ(message.id, "ABC12345");
  EXPECT_EQ(message.name, "handle");
  EXPECT_EQ(message.title, "hello");
  EXPECT_EQ(message.kind, KIND_MESSAGE);
  EXPECT_EQ(message.parent, 0);
  const auto header = RoomHeader(7, 3, "97/05/01 10:00", 0, "hello");
  // The stored body includes both header lines, and each line ends in CR LF.
  EXPECT_EQ(message.body, header[0] + "\r\n" + header[1] + "\r\nfirst line\r\n" +
                              RoomHeader(2, 3, "97/04/01 09:00")[0] + "\r\n> quoted\r\n" + std::string(5000, 'x') +
                              "\r\n");
}

TEST_F(LogImportFixture, ASecondImportAddsNothingAndLeavesEveryFileAsItWas) {
  std::vector<std::string> log = {Sjis("＜フォーラム＞    FDUP")};
  for (auto& l : RoomHeader(1, 1, "97/05/01 10:00")) log.push_back(l);
  log.push_back("body");
  log.push_back(" \b");
  log.push_back(MailHeader("sender", "97/05/03 08:00"));
  log.push_back(Sjis("    題名：") + "a mail");
  log.push_back("mail body");
  log.push_back("action:");
  const std::string path = WriteLog(log);
  CLogImport(doc).ImportLog(path);
  ASSERT_EQ(Mails().size(), 1u);

  // Holds the bytes of the files after the first import, by file name. Comparing contents shows
  // more than the entry count does, since a second import could rewrite a file without adding an
  // entry.
  std::map<std::string, std::string> before;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    before[e.path().filename().string()] = qvtest::ReadFileBytes(e.path().string());
  CLogImport(doc).ImportLog(path);
  EXPECT_EQ(Mails().size(), 1u);
  // With an empty map the loop below would pass without comparing anything.
  ASSERT_FALSE(before.empty());
  for (const auto& [name, bytes] : before) EXPECT_EQ(qvtest::ReadFileBytes(folder + name), bytes) << name;
}

TEST_F(LogImportFixture, MailEndsAtItsPromptAndNeedsItsSubjectLine) {
  std::vector<std::string> log = {MailHeader("first", "97/05/03 08:00"), Sjis("    題名：") + "one", "text one",
                                  // No subject line: no mail starts, the first one ends.
                                  MailHeader("second", "97/05/03 09:00"), "no subject here",
                                  MailHeader("INET GATE", "97/05/03 10:00"), Sjis("    題名：") + "from outside",
                                  "line 3", "line 4", "From: Taro <taro@example.jp>", "last line without its end"};
  // The last line has no line end in the log, yet the text must still be kept and the mail filed
  // when the file runs out.
  CLogImport(doc).ImportLog(WriteLog(log, false));
  const auto mails = Mails();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].name, "first");
  // The second header ends this mail even though no mail starts there, so neither that header nor
  // the line after it is in the body.
  EXPECT_EQ(mails[0].body, log[0] + "\r\n" + log[1] + "\r\ntext one\r\n");
  EXPECT_EQ(mails[0].kind, KIND_RECEIVED_MAIL);
  // For this sender, name and user id come from the From line inside the text, not from the
  // header's sender column.
  EXPECT_EQ(mails[1].name, "Taro");
  EXPECT_EQ(mails[1].userId, "taro@example.jp");
  EXPECT_EQ(mails[1].title, "from outside");
  // The last 27 bytes are the 25 of the text and a CR LF that the import added.
  EXPECT_EQ(mails[1].body.substr(mails[1].body.size() - 27), "last line without its end\r\n");
}

TEST_F(LogImportFixture, PatiosAndHomePartiesAreFoundOrMadeAndTheirMessagesStored) {
  // The patio's id stands on the line after the question for it, so the import has to remember the
  // question from one line to the next.
  std::vector<std::string> log = {Sjis("ID (改行のみ：自分のパティオ)"), Sjis("：DEF12345"),
                                  Sjis("- MES( 1):パティオの部屋  97/05/01 -")};
  for (auto& l : RoomHeader(4, 1, "97/05/01 10:00")) log.push_back(l);
  log.push_back("patio text");
  log.push_back("PATIO(N)>");
  // The command is in lower case here, and in upper case in the test of refused ids; both must be
  // recognised.
  log.push_back("hp>mov GHI12345");
  log.push_back(At({{2, "1"}, {5, "[97/05/01 10:05]"}, {23, "ABC12345"}, {37, "hp subject"}}));
  log.push_back("hp text");
  log.push_back("HP>");
  CLogImport(doc).ImportLog(WriteLog(log));

  const int patio = Find(KIND_PATIO, "DEF12345");
  ASSERT_GT(patio, 0);
  EXPECT_EQ(doc.GetPlaceParent(patio), 6);
  const int room = doc.GetPlaceTree().FindByIdKindNumber(patio, "DEF12345", KIND_PATIO_CONFERENCE, 1);
  ASSERT_GT(room, 0);
  EXPECT_EQ(doc.GetPlaceTitle(room), Sjis("パティオの部屋"));
  auto entries = Entries(room);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].lines, 3) << "the prompt ends the message";

  const int party = Find(KIND_HOME_PARTY, "GHI12345");
  ASSERT_GT(party, 0);
  EXPECT_EQ(doc.GetPlaceParent(party), 7);
  entries = Entries(party);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].number, 1);
  // A home party message has a single header line, so one line of text makes two. A room message
  // has two header lines and makes three.
  EXPECT_EQ(entries[0].lines, 2);
}

TEST_F(LogImportFixture, PlaceIdsThatAreNoValidIdsMakeNoPlace) {
  const int placesBefore = doc.GetPlaceCount();
  // One id has nine characters, two contain path characters and the last is no valid user id. The
  // message that follows must not create a place either, since no place was accepted for it.
  std::vector<std::string> log = {Sjis("＜長い名前＞    FABCDEFGH"), Sjis("＜点＞    ../X"), Sjis("＜斜線＞    F/ABC"),
                                  "HP>MOV abc1234x"};
  for (auto& l : RoomHeader(1, 1, "97/05/01 10:00")) log.push_back(l);
  log.push_back("body");
  CLogImport(doc).ImportLog(WriteLog(log));
  EXPECT_EQ(doc.GetPlaceCount(), placesBefore);
  int reported = 0;
  for (int i = 0; i < doc.GetEventCount(); ++i)
    if (doc.GetEvent(i)->m_strText.find(Sjis("行目")) != std::string::npos) ++reported;
  // Counts the events that mention a line of the log: one for each of the four refused ids.
  EXPECT_EQ(reported, 4);
}

TEST_F(LogImportFixture, OnePlaceTakesItsRoomOnlyAndOtherKindsRecordNothing) {
  CItemArray& tree = doc.GetPlaceTree();
  const int forum = tree.AddForum(5, "FONE", "forum");
  // Adding the forum also made its conference and library folders, so they are looked up rather
  // than added.
  const int folderIndex = tree.FindChildOfKind(forum, KIND_CONFERENCE_FOLDER);
  const int room = tree.AddItem(folderIndex, 2, 0, "FONE", "room", KIND_CONFERENCE, 0, {}, "", "", 0, 0);
  const int library = tree.AddItem(tree.FindChildOfKind(forum, KIND_LIBRARY_FOLDER), 1, 0, "FONE", "lib", KIND_LIBRARY,
                                   0, {}, "", "", 0, 0);
  // Message 5 was listed by title only before.
  {
    CItemArray* list = doc.OpenOrCreatePlaceListAt(room);
    // The entry has a number, title and date but no body. The import must therefore fill it in,
    // and not skip number 5 as a duplicate.
    list->AddItem(0, 5, 0, "ABC12345", "title", KIND_MESSAGE, 0, ParseDateText("97/05/01 10:00", 0), "", "", 0, 0);
    doc.SavePlaceList(list);
    doc.ReleasePlaceList(list);
  }
  std::vector<std::string> log;
  // Messages 5 and 9 belong to room 2, the target, and message 6 to room 3. The message in between
  // must be left out, and still end the one before it.
  for (auto& l : RoomHeader(5, 2, "97/05/01 10:00")) log.push_back(l);
  log.push_back("now with text");
  for (auto& l : RoomHeader(6, 3, "97/05/01 10:00")) log.push_back(l);
  log.push_back("another room");
  for (auto& l : RoomHeader(9, 2, "97/05/01 12:00")) log.push_back(l);
  for (int i = 0; i < 4000; ++i) log.push_back("line " + std::to_string(i));
  const std::string path = WriteLog(log);

  const int patrol = doc.GetPatrolCounter();
  CLogImport(doc).ImportLogIntoPlace(path, library);
  EXPECT_EQ(doc.GetPatrolCounter(), patrol) << "a library is no target";

  CLogImport(doc).ImportLogIntoPlace(path, room);
  const auto entries = Entries(room);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].number, 5);
  EXPECT_EQ(entries[0].lines, 3) << "the header of room 3 ends it";
  EXPECT_NE(entries[0].body.find("now with text"), std::string::npos);
  EXPECT_EQ(entries[1].number, 9);
  EXPECT_EQ(entries[1].lines, CLogImport::kMaxMessageLines);
  EXPECT_NE(entries[1].body.find("line 3096\r\n"), std::string::npos);
  EXPECT_EQ(entries[1].body.find("line 3097"), std::string::npos);
}

TEST_F(LogImportFixture, APlaceWhoseBodyFileCannotBeOpenedGetsNoEntries) {
  CItemArray& tree = doc.GetPlaceTree();
  const int forum = tree.AddForum(5, "FBAD", "forum");
  const int room = tree.AddItem(tree.FindChildOfKind(forum, KIND_CONFERENCE_FOLDER), 1, 0, "FBAD", "room",
                                KIND_CONFERENCE, 0, {}, "", "", 0, 0);
  CItemArray* list = doc.OpenOrCreatePlaceListAt(room);
  // The list is opened just to learn where its data file lies, and released again before that path
  // is blocked.
  const std::string body = list->GetDataFilePath();
  doc.ReleasePlaceList(list);
  // A folder at the data file's path makes opening it as a file fail.
  std::filesystem::create_directories(body);

  std::vector<std::string> log = {Sjis("＜フォーラム＞    FBAD")};
  for (auto& l : RoomHeader(1, 1, "97/05/01 10:00")) log.push_back(l);
  log.push_back("body");
  const std::string path = WriteLog(log);
  CLogImport(doc).ImportLog(path);
  EXPECT_TRUE(Entries(room).empty());
  // Both ways of importing are tried: an entry must not be listed when its text could not be
  // stored.
  CLogImport(doc).ImportLogIntoPlace(path, room);
  EXPECT_TRUE(Entries(room).empty());
}

TEST_F(LogImportFixture, TheCommandsAskForTheLogAndRememberFolderAndFilter) {
  const std::string path = WriteLog({MailHeader("sender", "97/05/03 08:00"), Sjis("    題名：") + "x", "y"});
  doc.m_strImportPath = dir.path() + "/";
  // The document counts filters from 1 and the dialog from 0. The stored 2 is requested as index
  // 1, and the chosen index 0 comes back as a stored 1.
  doc.m_nImportFilterIndex = 2;
  ui.ScriptFileChoice(qv::FileChoice{path, 0});
  EXPECT_TRUE(ImportAllLogs(doc));
  ASSERT_EQ(ui.fileRequests().size(), 1u);
  const auto request = ui.fileRequests()[0];
  EXPECT_EQ(request.title, Sjis("すべてのｲﾝﾎﾟｰﾄ"));
  // The trailing slash of the stored path is removed before the dialog gets it.
  EXPECT_EQ(request.firstFolder, dir.path());
  EXPECT_EQ(request.filterIndex, 1);
  EXPECT_EQ(request.defaultExtension, "LOG");
  ASSERT_EQ(request.filters.size(), 3u);
  EXPECT_EQ(request.filters[0].patterns, std::vector<std::string>{"NI*.LOG"});
  EXPECT_EQ(doc.m_nImportFilterIndex, 1);
  EXPECT_EQ(Mails().size(), 1u);

  // A single file choice was scripted and the first command used it up, so this dialog comes back
  // without a file.
  EXPECT_FALSE(ImportLogHere(doc, kReceivedMail)) << "cancelled";
  EXPECT_EQ(ui.fileRequests().back().title, Sjis("この場所へｲﾝﾎﾟｰﾄ"));

  CLogImport(doc).ImportLog(dir.path() + "/missing.LOG");
  ASSERT_FALSE(ui.boxes().empty());
  EXPECT_NE(ui.boxes().back().text.find("missing.LOG"), std::string::npos);
}

TEST_F(LogImportFixture, TheMailAssistantFilesTheImportedMailByTheRules) {
  const int folderPlace = doc.InsertMailFolder(1);
  ASSERT_GT(folderPlace, 0);
  auto rule = std::make_unique<CAssist>();
  rule->m_strTitle = "sort me";
  rule->m_dwKinds = CAssist::kAllKinds;
  // A rule names its target by the folder's link number, not by its tree index.
  rule->m_nFolder = doc.GetPlaceLinkNumber(folderPlace);
  rule->m_bEnabled = TRUE;
  doc.m_assistRules.push_back(std::move(rule));
  const std::vector<std::string> log = {MailHeader("first", "97/05/03 08:00"),
                                        Sjis("    題名：") + "please sort me",
                                        "text",
                                        MailHeader("second", "97/05/03 09:00"),
                                        Sjis("    題名：") + "stays here",
                                        "text",
                                        "action:"};
  CLogImport(doc).ImportLog(WriteLog(log));
  const auto filed = Entries(folderPlace);
  // The rule's text is part of the first subject and not of the second, so one mail moves and the
  // other stays. The moved mail must also be gone from the received mail checked below.
  ASSERT_EQ(filed.size(), 1u);
  EXPECT_EQ(filed[0].title, "please sort me");
  const auto mails = Mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].title, "stays here");
}

}  // namespace
