/*
 * Fills and searches the simulated service's data. The setters convert UTF-8 texts to CP932
 * through WText, and those that append return either the new element, to be filled in further, or
 * the object itself for chaining. Appending does not look for duplicates, and the finders go from
 * front to back, so the first of two equal entries is the one found. A finder returns null when
 * nothing matches, while dialResult() falls back to a default.
 */
#include "nifsim/World.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "nifsim/Cp932.h"

namespace nifsim {

WText::WText(const char* utf8) : WText(std::string_view(utf8)) {}
WText::WText(const std::string& utf8) : WText(std::string_view(utf8)) {}
WText::WText(std::string_view utf8) {
  size_t bad = 0;
  auto r = Cp932::FromUtf8(utf8, &bad);
  // Conversion is strict: a character without a CP932 form throws with the byte position reported
  // for it, instead of putting a substitute into the world.
  if (!r) throw std::invalid_argument("no CP932 form for \"" + std::string(utf8) + "\" at byte " + std::to_string(bad));
  bytes_ = std::move(*r);
}

WText WText::Raw(std::string bytes) {
  WText t;
  t.bytes_ = std::move(bytes);
  return t;
}

// Folds a to z alone, byte by byte, so "Abc" equals "aBC". It suits ASCII names: in CP932 text a
// trail byte can fall in the same range and would be folded too.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

Forum& Forum::member(std::string_view id, const WText& handle) {
  members.push_back({std::string(id), handle.bytes()});
  return *this;
}

Forum& Forum::oldShort(std::string_view s) {
  oldShorts.emplace_back(s);
  return *this;
}

Forum& Forum::paging(PagerStyle style, int lines, bool forced) {
  pager = {style, lines, forced};
  return *this;
}

// The id and date keep the defaults of Post until the caller sets them through the returned
// reference.
Post& Room::post(int n, const WText& title, const WText& handle, int to) {
  posts.push_back(Post{});
  Post& p = posts.back();
  p.number = n;
  p.title = title.bytes();
  p.handle = handle.bytes();
  p.to = to;
  return p;
}

Post* Room::findPost(int n) {
  for (auto& p : posts)
    if (p.number == n) return &p;
  return nullptr;
}

const Post* Room::findPost(int n) const {
  for (const auto& p : posts)
    if (p.number == n) return &p;
  return nullptr;
}

// The highest number, whatever the order of adding: posts 3, 7 and 5 give 7, and a room without
// posts gives 0.
int Room::lastNumber() const {
  int last = 0;
  for (const auto& p : posts) last = std::max(last, p.number);
  return last;
}

// Posts that comment on nothing have to at 0, so asking for 0 counts those.
int Room::commentsOn(int n) const {
  int count = 0;
  for (const auto& p : posts)
    if (p.to == n) ++count;
  return count;
}

// Returns the room, so calls chained after this one fill the room and not the forum.
Room& Forum::room(int number, const WText& roomName) {
  rooms.push_back(Room{});
  rooms.back().number = number;
  rooms.back().name = roomName.bytes();
  return rooms.back();
}

Library& Forum::library(int number, const WText& libraryName) {
  libraries.push_back(Library{});
  libraries.back().number = number;
  libraries.back().name = libraryName.bytes();
  return libraries.back();
}

namespace {
std::vector<std::string> Bytes(const std::vector<WText>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.bytes());
  return out;
}
}  // namespace

Forum& Forum::announcement(int number, std::string_view date, const WText& title, std::vector<WText> lines,
                           const WText& category) {
  // The braces fill the struct by position, with category before lines, unlike the parameters.
  // Reordering its fields would mix up the texts.
  announcements.push_back({number, std::string(date), title.bytes(), category.bytes(), Bytes(lines)});
  return *this;
}

Forum& Forum::boardArticle(int number, std::string_view id, std::string_view date, const WText& title,
                           std::vector<WText> lines) {
  board.push_back({number, std::string(id), std::string(date), title.bytes(), Bytes(lines)});
  return *this;
}

HomeParty& HomeParty::message(int number, std::string_view date, std::string_view id, const WText& subject,
                              std::vector<WText> lines) {
  messages.push_back({number, std::string(date), std::string(id), subject.bytes(), Bytes(lines)});
  return *this;
}

const Member* Forum::findMember(std::string_view id) const {
  for (const auto& m : members)
    if (SameNoCase(m.id, id)) return &m;
  return nullptr;
}

const Room* Forum::findRoom(int number) const {
  for (const auto& r : rooms)
    if (r.number == number) return &r;
  return nullptr;
}

// The entries are kept in a vector, so adding another file can move them. Finish with the returned
// reference before the next call.
LibraryFile& Library::file(int n, const WText& fileName, std::string_view uploader, std::string_view date, char type) {
  entries.push_back(LibraryFile{});
  LibraryFile& f = entries.back();
  f.number = n;
  f.name = fileName.bytes();
  f.uploader = std::string(uploader);
  f.date = std::string(date);
  f.type = type;
  return f;
}

const LibraryFile* Library::findFile(int n) const {
  for (const auto& f : entries)
    if (f.number == n) return &f;
  return nullptr;
}

const Library* Forum::findLibrary(int number) const {
  for (const auto& l : libraries)
    if (l.number == number) return &l;
  return nullptr;
}

Patio& Patio::member(std::string_view id, const WText& handle) {
  members.push_back({std::string(id), handle.bytes()});
  return *this;
}

Patio& Patio::paging(PagerStyle style, int lines, bool forced) {
  pager = {style, lines, forced};
  return *this;
}

Room& Patio::room(int number, const WText& roomName) {
  rooms.push_back(Room{});
  rooms.back().number = number;
  rooms.back().name = roomName.bytes();
  return rooms.back();
}

const Member* Patio::findMember(std::string_view id) const {
  for (const auto& m : members)
    if (SameNoCase(m.id, id)) return &m;
  return nullptr;
}

const Room* Patio::findRoom(int number) const {
  for (const auto& r : rooms)
    if (r.number == number) return &r;
  return nullptr;
}

// Gives 8 characters, M and seven digits: position 12 becomes M0000012. The remainder keeps the
// number to seven digits, so 10000000 becomes M0000000 and keys repeat after that.
std::string MailKeyFor(size_t position) {
  char key[16];
  std::snprintf(key, sizeof key, "M%07zu", position % 10000000);
  return key;
}

User& User::mail(const WText& from, const WText& subject, bool unread) {
  Mail m;
  m.from = from.bytes();
  m.subject = subject.bytes();
  m.unread = unread;
  mailbox.push_back(std::move(m));
  // Set after the push, so the first mail gets position 1. The key is stored with the mail, and
  // findMail() does not work it out again.
  mailbox.back().key = MailKeyFor(mailbox.size());
  return *this;
}

// Compares exactly, case included, unlike the finders for IDs. The mailbox is a vector, so the
// pointer should not be kept while mails are added or removed.
Mail* User::findMail(std::string_view k) {
  for (auto& m : mailbox)
    if (m.key == k) return &m;
  return nullptr;
}

Mail& Mail::attach(std::string_view name, std::string bytes) {
  attachment = MailAttachment{std::string(name), std::move(bytes)};
  type = 'B';
  return *this;
}

ForumListCategory& ForumListCategory::entry(const WText& entryName, std::string_view shortName,
                                            std::vector<WText> lines) {
  ForumListEntry e;
  e.name = entryName.bytes();
  e.shortName = std::string(shortName);
  for (const auto& l : lines) e.lines.push_back(l.bytes());
  entries.push_back(std::move(e));
  return *this;
}

ForumListCategory& ForumListSettings::category(const WText& name) {
  categories.push_back({name.bytes(), {}});
  return categories.back();
}

User& World::user(std::string_view id, std::string_view password) {
  users.push_back(User{});
  users.back().id = std::string(id);
  users.back().password = std::string(password);
  return users.back();
}

Forum& World::forum(std::string_view shortName, const WText& name) {
  // Two empty names compare equal in SameNoCase(), so a forum without a short name would answer an
  // empty search.
  if (shortName.empty()) throw std::invalid_argument("a forum needs a short name");
  forums.push_back(Forum{});
  forums.back().shortName = std::string(shortName);
  forums.back().name = name.bytes();
  return forums.back();
}

Patio& World::patio(std::string_view owner, std::string_view password) {
  patios.push_back(Patio{});
  patios.back().owner = std::string(owner);
  patios.back().password = std::string(password);
  return patios.back();
}

HomeParty& World::homeParty(std::string_view owner, std::string_view password) {
  homeParties.push_back(HomeParty{});
  homeParties.back().owner = std::string(owner);
  homeParties.back().password = std::string(password);
  return homeParties.back();
}

World& World::weeklyNotice(const WText& title) {
  weeklyNotices.push_back(WeeklyNotice{});
  weeklyNotices.back().title = title.bytes();
  return *this;
}

ClipCategory& ClipCategory::article(int n, std::string_view date, const WText& title, std::vector<WText> lines) {
  ClipArticle a;
  a.number = n;
  a.date = std::string(date);
  a.title = title.bytes();
  for (const WText& l : lines) a.lines.push_back(l.bytes());
  articles.push_back(std::move(a));
  return *this;
}

ClipCategory& World::clipCategory(int number, const WText& name) {
  clipCategories.push_back(ClipCategory{});
  clipCategories.back().number = number;
  clipCategories.back().name = name.bytes();
  return clipCategories.back();
}

World& World::dial(std::string_view number, std::string_view result, int delayMs) {
  // The key is the text as given, and dialResult() compares it exactly, so it must be written in
  // digits alone. A second call for the same number replaces the first result.
  modem.numbers[std::string(number)] = {std::string(result), delayMs};
  return *this;
}

World& World::bplusFile(const WText& name, std::string bytes) {
  bplus.testCommands = true;
  bplus.files[name.bytes()] = std::move(bytes);
  return *this;
}

User* World::findUser(std::string_view id) {
  for (auto& u : users)
    if (SameNoCase(u.id, id)) return &u;
  return nullptr;
}

// Casting const away holds as long as the other overload changes nothing, so keep that one a plain
// search.
const User* World::findUser(std::string_view id) const { return const_cast<World*>(this)->findUser(id); }

Forum* World::findForum(std::string_view shortName) {
  for (auto& f : forums)
    if (SameNoCase(f.shortName, shortName)) return &f;
  // Old names are tried after all current ones. If one forum once was FX and another is FX now,
  // the search for FX finds the second, wherever it stands in the list.
  for (auto& f : forums)
    for (const auto& old : f.oldShorts)
      if (SameNoCase(old, shortName)) return &f;
  return nullptr;
}

const Forum* World::findForum(std::string_view shortName) const {
  return const_cast<World*>(this)->findForum(shortName);
}

Patio* World::findPatio(std::string_view owner) {
  for (auto& p : patios)
    if (SameNoCase(p.owner, owner)) return &p;
  return nullptr;
}

HomeParty* World::findHomeParty(std::string_view owner) {
  for (auto& h : homeParties)
    if (SameNoCase(h.owner, owner)) return &h;
  return nullptr;
}

const ClipCategory* World::findClipCategory(int number) const {
  for (const auto& c : clipCategories)
    if (c.number == number) return &c;
  return nullptr;
}

DialResult World::dialResult(std::string_view digits) const {
  // find() adds no entry for an unknown number, as [] would. Such a number gets modem.fallback,
  // which is CONNECT without delay unless changed.
  auto it = modem.numbers.find(std::string(digits));
  return it == modem.numbers.end() ? modem.fallback : it->second;
}

}  // namespace nifsim
