// The simulated service's state: users, forums with rooms and libraries,
// patios, home parties, mail boxes, notices, clipping, the forum directory,
// the B Plus files, settings and transfer records, and the switches that make
// the host misbehave on purpose. Tests build it with the
// chainable setters below (or load it from a fixture) and read it back after a
// dialogue changed it. Texts are held as CP932 bytes; the setters take UTF-8.
// It knows nothing about connections or the dialogue itself. Elements live in
// deques, so a reference a setter returns stays valid while more are added.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nifsim/BPlusSettings.h"
#include "nifsim/Clock.h"

namespace nifsim {

// A text handed to the world: UTF-8 converted strictly to CP932, or exact bytes.
class WText {
 public:
  WText(const char* utf8);         // NOLINT: implicit on purpose
  WText(const std::string& utf8);  // NOLINT
  WText(std::string_view utf8);    // NOLINT
  static WText Raw(std::string bytes);
  const std::string& bytes() const { return bytes_; }

 private:
  WText() = default;
  std::string bytes_;
};

enum class PagerStyle { None, More, Tsuzuki };

struct PagerSpec {
  PagerStyle style = PagerStyle::None;
  int lines = 0;        // lines per page
  bool forced = false;  // pages even after "SET PAG OFF"
};

struct Member {
  std::string id;
  std::string handle;
};

// A message of a room.
struct Post {
  int number = 0;
  std::string id = "XYZ00001";
  std::string handle;
  std::string title;
  std::string date = "97/04/30 12:00";  // "yy/MM/dd HH:mm"
  int to = 0;                           // the message it comments on
  std::vector<std::string> body;

  Post& line(const WText& text) {
    body.push_back(text.bytes());
    return *this;
  }
};

struct Room {
  int number = 0;
  std::string name;
  bool readOnly = false;
  char mode = 'N';  // the prompt's letter: CCS(N)> or CCS(P)>
  std::vector<std::string> opening;
  int messages = 0;
  int unread = 0;
  std::string date = "04/30";

  Room& setReadOnly(bool on = true) {
    readOnly = on;
    return *this;
  }
  Room& setMode(char m) {
    mode = m;
    return *this;
  }
  Room& openingLine(const WText& line) {
    opening.push_back(line.bytes());
    return *this;
  }
  Room& counts(int total, int fresh) {
    messages = total;
    unread = fresh;
    return *this;
  }

  // Messages, and each member's read pointer (the last number read; 0 none).
  std::deque<Post> posts;
  std::map<std::string, int> pointers;
  int titlePage = 0;           // title lines per "more>" page; 0 none
  bool titleDateAt14 = false;  // the title list's date at 14-24 (else 16-26)
  // Faults: "◆" to "RT"/"RM", to "MRE ROOM:", to "RD" and to "/POST"; a
  // second header line without the room number, or with this one.
  bool refuseTitles = false;
  bool refuseMarkedRead = false;
  bool refuseDelete = false;
  bool refusePosts = false;
  bool readWithoutRoomNumber = false;
  int readRoomNumber = 0;

  Post& post(int number, const WText& title, const WText& handle = "ほかの人", int to = 0);
  Post* findPost(int number);
  const Post* findPost(int number) const;
  // The count the room list shows: messages, or the number of posts when 0.
  int listedCount() const { return messages ? messages : static_cast<int>(posts.size()); }
  int lastNumber() const;
  int commentsOn(int number) const;
};

// One file of a library.
struct LibraryFile {
  int number = 0;
  bool star = false;
  std::string uploader;
  std::string date;  // "yy/MM/dd"; empty: listed as "  /  /  "
  char type = 'T';   // 'T', 'J', 'N' or another letter for binary
  std::string name;
  std::vector<std::string> description;
  std::string content;
  int references = 0;

  LibraryFile& line(const WText& text) {
    description.push_back(text.bytes());
    return *this;
  }
};

struct Library {
  int number = 0;
  std::string name;
  int files = 0;  // the count in the folder's list; 0: the number of entries
  int fresh = 0;
  std::string date = "04/30";
  char mark = ' ';

  Library& counts(int total, int added) {
    files = total;
    fresh = added;
    return *this;
  }
  Library& setMark(char m) {
    mark = m;
    return *this;
  }

  std::vector<LibraryFile> entries;
  int listPage = 0;         // file lines per "more>" page; 0 none
  bool listFooter = false;  // a blank line and a footer line before the list's last prompt
  // Faults: the answer to "DIR"/"SCA" and "SEA": "◆", "処理", "FORUM>" or "LIB>"; empty lists.
  std::string listError;
  bool secondSearchKey = false;  // "UPL" asks for a second search key
  LibraryFile& file(int number, const WText& name, std::string_view uploader, std::string_view date, char type = 'T');
  const LibraryFile* findFile(int number) const;
  int listedCount() const { return files ? files : static_cast<int>(entries.size()); }
};

// One announcement of a forum ("ANN"); the date "yy/MM/dd", a category of
// four bytes shown in the menu form's list.
struct Announcement {
  int number = 0;
  std::string date = "97/04/30";
  std::string title;
  std::string category;
  std::vector<std::string> lines;
};

// One article of a forum's bulletin board ("BUL", "REA"); the date "MM/dd".
struct BoardArticle {
  int number = 0;
  std::string id;
  std::string date = "04/30";
  std::string title;
  std::vector<std::string> lines;
};

struct Forum {
  std::string shortName;
  std::string name;
  std::vector<std::string> oldShorts;
  bool menu = true;  // the forum's menu at entry
  std::vector<Member> members;
  std::vector<std::string> opening;
  std::vector<std::string> guestOpening;
  std::string realtimeStatus;  // the line under the real-time conference head at the opening's top; "" for none
  PagerSpec pager;
  std::deque<Room> rooms;
  std::deque<Library> libraries;
  std::vector<Announcement> announcements;
  bool announcementMenu = false;  // "ANN" shows a menu first, "1" the list with categories
  std::vector<BoardArticle> board;
  bool boardError = false;    // "BUL" answers "◆" and stays in the forum
  bool boardRefuses = false;  // the board refuses every range of numbers

  Forum& announcement(int number, std::string_view date, const WText& title, std::vector<WText> lines = {},
                      const WText& category = "");
  Forum& boardArticle(int number, std::string_view id, std::string_view date, const WText& title,
                      std::vector<WText> lines = {});
  Forum& member(std::string_view id, const WText& handle = "");
  Forum& oldShort(std::string_view shortName);
  Forum& menuAtEntry(bool on) {
    menu = on;
    return *this;
  }
  Forum& openingLine(const WText& line) {
    opening.push_back(line.bytes());
    return *this;
  }
  Forum& guestLine(const WText& line) {
    guestOpening.push_back(line.bytes());
    return *this;
  }
  Forum& paging(PagerStyle style, int lines, bool forced = false);
  Room& room(int number, const WText& name);
  Library& library(int number, const WText& name);

  const Member* findMember(std::string_view id) const;
  const Room* findRoom(int number) const;
  Room* findRoom(int number) {
    for (auto& r : rooms)
      if (r.number == number) return &r;
    return nullptr;
  }
  const Library* findLibrary(int number) const;
};

struct Patio {
  std::string owner;
  std::string password;
  bool agreement = false;  // asks for agreement before a new member enters
  bool setUp = true;
  std::vector<std::string> opening;
  std::deque<Room> rooms;
  std::vector<Member> members;
  PagerSpec pager;

  Patio& needsAgreement(bool on = true) {
    agreement = on;
    return *this;
  }
  Patio& notSetUp() {
    setUp = false;
    return *this;
  }
  Patio& openingLine(const WText& line) {
    opening.push_back(line.bytes());
    return *this;
  }
  Patio& member(std::string_view id, const WText& handle = "");
  Patio& paging(PagerStyle style, int lines, bool forced = false);
  Room& room(int number, const WText& name);
  const Member* findMember(std::string_view id) const;
  const Room* findRoom(int number) const;
  Room* findRoom(int number) {
    for (auto& r : rooms)
      if (r.number == number) return &r;
    return nullptr;
  }
};

// One message of a home party; the date "yy/MM/dd HH:mm".
struct HomePartyMessage {
  int number = 0;
  std::string date = "97/05/01 21:00";
  std::string id;
  std::string subject;
  std::vector<std::string> lines;
};

struct HomeParty {
  std::string owner;
  std::string password;
  bool setUp = true;
  std::vector<std::string> opening;
  std::vector<HomePartyMessage> messages;
  std::map<std::string, int> readPointers;  // by member ID: the last number a reading showed
  int lineLimit = 0;                        // a post of more lines is refused; 0 no limit
  int silentAfter = 0;                      // a reading goes silent after this many messages; 0 never

  HomeParty& notSetUp() {
    setUp = false;
    return *this;
  }
  HomeParty& message(int number, std::string_view date, std::string_view id, const WText& subject,
                     std::vector<WText> lines = {});
  HomeParty& openingLine(const WText& line) {
    opening.push_back(line.bytes());
    return *this;
  }
};

struct MailAttachment {
  std::string name;
  std::string bytes;
};

struct Mail {
  std::string from;
  std::string subject;
  bool unread = true;
  std::string key;  // 8 of '0'-'9', 'A'-'Z'; made from the position when empty
  std::string senderId;
  std::string date = "98/04/30 12:00";       // "yy/MM/dd HH:mm"
  char type = ' ';                           // ' ' text, 'B' binary, 'N' NAP
  bool internet = false;                     // listed and read as from "INET GATE"
  bool forwarded = false;                    // a "回送" line before the header when read
  std::vector<std::string> body;             // lines
  std::optional<MailAttachment> attachment;  // served by "DOW" over B Plus

  Mail& setKey(std::string_view k) {
    key = std::string(k);
    return *this;
  }
  Mail& fromId(std::string_view id) {
    senderId = std::string(id);
    return *this;
  }
  Mail& line(const WText& text) {
    body.push_back(text.bytes());
    return *this;
  }
  Mail& attach(std::string_view name, std::string bytes);
};

// A mail the user sent, kept by the host for the sent-mail log ("SDL") and
// cancelling ("CAN"); one per recipient.
struct SentMail {
  std::string to;    // the recipient as given ("INET:" kept)
  std::string name;  // the recipient's name in the log
  std::string subject;
  std::string from;            // the "FROM:" line
  std::string date = "12/27";  // "MM/dd"
  std::string readAt;          // "MM/dd HH:mm" once read; empty while unread
  bool deleted = false;
  std::vector<std::string> lines;
  std::string forwardOf;  // the key "FOR" forwarded
  std::string fileName;   // a binary mail's name and bytes
  std::string content;
};

struct User {
  std::string id;
  std::string password;
  std::string handle;
  std::optional<DateTime> lastLogout;
  bool wrongPassword = false;  // the host's password differs from whatever the client sends
  bool doubleLogin = false;    // marked as logged in elsewhere
  std::vector<Mail> mailbox;

  User& setHandle(const WText& h) {
    handle = h.bytes();
    return *this;
  }
  User& loggedOutAt(const DateTime& t) {
    lastLogout = t;
    return *this;
  }
  User& mail(const WText& from, const WText& subject, bool unread = true);
  // The mail just added by mail(), to fill in.
  Mail& lastMail() { return mailbox.back(); }
  Mail* findMail(std::string_view key);
  // Sending: the sent box; absence notices by recipient (CP932 lines) told
  // after that destination; destinations asked per round (0: until an empty
  // line); faults: a question no client knows after the destinations, no
  // answer at all after "/POST" (and after an upload's name), the log's first
  // line without '/' at byte 2.
  std::vector<SentMail> sentBox;
  std::map<std::string, std::vector<std::string>> absenceNotices;
  int mailDestinationLimit = 0;
  bool mailUnknownQuestion = false;
  bool mailSilentAfterPost = false;
  bool sentLogBadDate = false;
  int sentLogCompactions = 0;
  int mailPageLines = 10;        // list and text lines per "more>" page (while paging is on)
  bool mailPagerForced = false;  // the mail pages even after "SET PAG OFF"
  User& refusePassword(bool on = true) {
    wrongPassword = on;
    return *this;
  }
  User& loggedInElsewhere(bool on = true) {
    doubleLogin = on;
    return *this;
  }
};

struct WeeklyNotice {
  std::string title;
  int number = 0;                  // 0: its place in the list, from 1
  std::string date = "26/01/05";   // "YY/MM/DD", bytes 6-13 of its text
  std::vector<std::string> lines;  // CP932
};

struct ClipArticle {
  int number = 0;
  std::string date = "01/05 09:00";  // "MM/dd HH:mm"
  std::string title;
  std::vector<std::string> lines;  // CP932
};

struct ClipCategory {
  int number = 0;
  std::string name;
  bool askDelete = false;  // leaving asks the "記事削除" question
  std::vector<std::string> text;
  char mark = ' ';  // byte 0 of its row in the news menu
  std::vector<ClipArticle> articles;
  bool noHeader = false;  // the article list comes without its header line
  PagerSpec pager;
  ClipCategory& article(int number, std::string_view date, const WText& title, std::vector<WText> lines = {});
};

struct ForumListEntry {
  std::string name;
  std::string shortName;
  std::vector<std::string> lines;
};

struct ForumListCategory {
  std::string name;
  std::vector<ForumListEntry> entries;
  ForumListCategory& entry(const WText& name, std::string_view shortName, std::vector<WText> lines = {});
};

struct DialResult {
  std::string result = "CONNECT";  // CONNECT, BUSY, NO CARRIER, NO DIALTONE, NO ANSWER, FORBIDDEN, DELAYED, ERROR
  int delayMs = 0;
};

struct ScriptStep {
  std::string send;    // CP932 bytes the host sends
  std::string expect;  // bytes the host then expects, in order
};

enum class Crowded { None, BeforePassword, Banner };
enum class AfterLogout { Close, NetPrompt, FenicsPrompt, Stay };

struct ServiceSettings {
  bool welcome = true;
  DateStyle dateStyle = DateStyle::Long;
  Crowded crowded = Crowded::None;
  bool svcTwice = false;
  bool menus = true;  // top-level menus until "SET MEN OFF"
  AfterLogout afterLogout = AfterLogout::Close;
  bool refuseAtEnd = false;            // a wrong current password is refused after the confirmation
  int passwordTries = 3;               // wrong log-in passwords before the line is closed
  std::vector<std::string> statement;  // the usage statement's lines (CP932) behind the bill menu's "2"
};

struct NetworkSettings {
  int route = 5;        // after CONNECT on a modem line
  int telnetRoute = 5;  // on a Telnet or stdio connection: 5, or 6/7 for the script
  int cNifRefusals = 0;
  std::vector<ScriptStep> script;
};

struct ModemSettings {
  std::vector<std::string> bad;               // a command holding one of these (case-insensitive) answers ERROR
  std::map<std::string, DialResult> numbers;  // digits only
  DialResult fallback;
};

struct TelnetSettings {
  bool willEcho = true;
  int repeatDoBinary = 0;
  std::vector<int> unknownOptions;
  bool gaAfterPrompts = false;
  bool nopAfterPrompts = false;
  int longSb = 0;  // bytes of an unknown option's subnegotiation sent at connect
  bool closeAfterAccept = false;
  bool neverAnswerBinary = false;
};

struct ForumListSettings {
  bool endWithMaru = false;  // "。＞" right after the last entry instead of "\r\n＞"
  int pageLines = 0;         // "more>" after this many lines of an entry
  std::deque<ForumListCategory> categories;
  ForumListCategory& category(const WText& name);
};

class World {
 public:
  ServiceSettings service;
  NetworkSettings network;
  ModemSettings modem;
  TelnetSettings telnet;
  ForumListSettings forumList;
  std::deque<User> users;
  std::deque<Forum> forums;
  std::deque<Patio> patios;
  std::deque<HomeParty> homeParties;
  std::vector<WeeklyNotice> weeklyNotices;
  std::deque<ClipCategory> clipCategories;
  std::optional<DateTime> clock;  // the host clock at start
  BPlusSettings bplus;

  User& user(std::string_view id, std::string_view password);
  Forum& forum(std::string_view shortName, const WText& name);
  Patio& patio(std::string_view owner, std::string_view password);
  HomeParty& homeParty(std::string_view owner, std::string_view password);
  World& weeklyNotice(const WText& title);
  ClipCategory& clipCategory(int number, const WText& name);
  World& dial(std::string_view number, std::string_view result, int delayMs = 0);
  // A file "BPLDOW <name>" sends (exact bytes); turns the test commands on.
  World& bplusFile(const WText& name, std::string bytes);

  User* findUser(std::string_view id);
  const User* findUser(std::string_view id) const;
  // By current or old short name, case-insensitive.
  const Forum* findForum(std::string_view shortName) const;
  Forum* findForum(std::string_view shortName);
  Patio* findPatio(std::string_view owner);
  HomeParty* findHomeParty(std::string_view owner);
  const ClipCategory* findClipCategory(int number) const;
  DialResult dialResult(std::string_view digits) const;
};

// ASCII case-insensitive comparison used for IDs, short names and commands.
bool SameNoCase(std::string_view a, std::string_view b);
// The key a mail gets from its place in the box (from 1) when it has none.
std::string MailKeyFor(size_t position);
std::string UpperAscii(std::string_view s);

}  // namespace nifsim
