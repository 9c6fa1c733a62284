/*
 * Turns a JSON fixture into a World and stops with a FixtureError at the first value that does not
 * fit. FromFile reads the bytes and passes them to FromText, which parses them, wraps the root in
 * an Obj and lets Load walk the sections. Obj fetches typed values, builds the JSON path for
 * messages and opens nested objects through each() and child(), which run a callback and then
 * check for unknown keys. Texts leave Obj as CP932 bytes, while IDs, dates and keywords stay
 * printable ASCII. Sections that are absent leave the World's own defaults in place.
 */
#include "nifsim/FixtureLoader.h"

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "nifsim/Cp932.h"
#include "nifsim/FixtureError.h"

namespace nifsim {
namespace {

using Json = nlohmann::json;

// One JSON object with its path; remembers which keys were read so that any
// other key is reported as unknown.
class Obj {
 public:
  // Keeps a reference to the JSON value, not a copy, so the parsed tree must outlive the Obj.
  // Since the type is checked here, the other methods can look up keys without testing for an
  // object again.
  Obj(const Json& j, std::string path) : j_(j), path_(std::move(path)) {
    if (!j_.is_object()) throw FixtureError(path_, "expected an object");
  }
  ~Obj() = default;

  const std::string& path() const { return path_; }
  std::string at(std::string_view key) const { return path_ + "." + std::string(key); }

  // The key is noted even when it is absent, so asking for an optional key is enough to make it a
  // known one. The pointer leads into the JSON tree and is null for a missing key; a JSON null
  // counts as present and then fails the caller's type check.
  const Json* get(std::string_view key) {
    known_.insert(std::string(key));
    auto it = j_.find(std::string(key));
    return it == j_.end() ? nullptr : &*it;
  }

  bool has(std::string_view key) { return get(key) != nullptr; }

  bool boolean(std::string_view key, bool fallback) {
    const Json* v = get(key);
    if (!v) return fallback;
    if (!v->is_boolean()) throw FixtureError(at(key), "expected true or false");
    return v->get<bool>();
  }

  // The range applies to a value from the fixture, not to the fallback. Callers use this for
  // required numbers: integer("number", 0, 1, 99) returns 0 for a missing key, although a written
  // 0 is refused.
  long integer(std::string_view key, long fallback, long lo, long hi) {
    const Json* v = get(key);
    if (!v) return fallback;
    if (!v->is_number_integer()) throw FixtureError(at(key), "expected an integer");
    long n = v->get<long>();
    if (n < lo || n > hi) throw FixtureError(at(key), "out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    return n;
  }

  // A plain ASCII string (IDs, short names, passwords, digits, keywords).
  std::string ascii(std::string_view key, const std::string& fallback, bool required = false) {
    // The fallback is returned unchecked; a key that is present goes through Ascii(), even if its
    // string is empty.
    const Json* v = get(key);
    if (!v) {
      if (required) throw FixtureError(at(key), "missing");
      return fallback;
    }
    return Ascii(*v, at(key));
  }

  // A text: UTF-8 string converted to CP932, or {"raw": "..."}.
  std::string text(std::string_view key, const std::string& fallback = {}, bool required = false) {
    // The fallback is returned as it is, without conversion, so it has to be CP932 already; plain
    // ASCII such as "26/01/05" is.
    const Json* v = get(key);
    if (!v) {
      if (required) throw FixtureError(at(key), "missing");
      return fallback;
    }
    return Text(*v, at(key));
  }

  std::vector<std::string> texts(std::string_view key) {
    std::vector<std::string> out;
    const Json* v = get(key);
    if (!v) return out;
    if (!v->is_array()) throw FixtureError(at(key), "expected an array");
    // Elements get an indexed path, so a bad third line of a room is reported as, for example,
    // $.forums[0].rooms[1].opening[2].
    for (size_t i = 0; i < v->size(); ++i) out.push_back(Text((*v)[i], at(key) + "[" + std::to_string(i) + "]"));
    return out;
  }

  // Calls f(object, path) for each element of an array of objects.
  template <typename F>
  void each(std::string_view key, F f) {
    const Json* v = get(key);
    if (!v) return;
    if (!v->is_array()) throw FixtureError(at(key), "expected an array");
    for (size_t i = 0; i < v->size(); ++i) {
      // The Obj lives for one element, so its set of known keys starts empty each time. done() has
      // to come after f, because f is what marks the keys as read.
      Obj o((*v)[i], at(key) + "[" + std::to_string(i) + "]");
      f(o);
      o.done();
    }
  }

  template <typename F>
  void child(std::string_view key, F f) {
    const Json* v = get(key);
    if (!v) return;
    Obj o(*v, at(key));
    f(o);
    o.done();
  }

  // Must be called by whoever made the Obj once the keys have been read. It is not left to the
  // destructor, because it throws, and a destructor that throws ends the program.
  void done() const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!known_.count(it.key())) throw FixtureError(at(it.key()), "unknown key");
  }

  static std::string Ascii(const Json& v, const std::string& path) {
    if (!v.is_string()) throw FixtureError(path, "expected a string");
    std::string s = v.get<std::string>();
    // The loop variable is unsigned so that UTF-8 bytes from 0x80 up compare as greater than 0x7E
    // and are refused, whatever the sign of char.
    for (unsigned char c : s)
      if (c < 0x20 || c > 0x7E) throw FixtureError(path, "expected printable ASCII");
    return s;
  }

  static std::string Text(const Json& v, const std::string& path) {
    // The raw form may hold just the key "raw". Its bytes skip the CP932 conversion, so a fixture
    // can contain byte sequences that no UTF-8 text would give.
    if (v.is_object()) {
      Obj o(v, path);
      std::string raw = o.ascii("raw", "", true);
      o.done();
      return Unescape(raw, o.at("raw"));
    }
    if (!v.is_string()) throw FixtureError(path, "expected a string");
    std::string utf8 = v.get<std::string>();
    size_t bad = 0;
    auto r = Cp932::FromUtf8(utf8, &bad);
    if (!r) throw FixtureError(path, "no CP932 form for the text at byte " + std::to_string(bad));
    return *r;
  }

  // "\xNN" gives the byte NN, "\\" a backslash, "\r" and "\n" the control bytes.
  static std::string Unescape(const std::string& s, const std::string& path) {
    // JSON has its own escapes, which the parser has already resolved: a fixture writes
    // "\\x82\\xA0" so that this loop sees \x82\xA0 and produces the two bytes 82 A0.
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '\\') {
        out += s[i];
        continue;
      }
      if (i + 1 >= s.size()) throw FixtureError(path, "a lone backslash at the end");
      // Steps onto the character behind the backslash. For \x41 at the start, i is 1 here, the
      // digits are at 2 and 3, 'A' is added, and i becomes 3 so that the loop continues at 4.
      char e = s[++i];
      if (e == '\\') out += '\\';
      else if (e == 'r') out += '\r';
      else if (e == 'n') out += '\n';
      else if (e == 'x' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
        out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        // i already stands on the escape letter, so i - 1 is the place of the backslash.
        throw FixtureError(path, "bad escape at byte " + std::to_string(i - 1));
      }
    }
    return out;
  }

 private:
  const Json& j_;
  std::string path_;
  std::set<std::string> known_;
};

// Maps a keyword to a value, or returns the fallback when the key is absent. The list of allowed
// words grows while the loop compares, so it is complete exactly when nothing matched and the
// message needs it.
template <typename E>
E Choice(Obj& o, std::string_view key, E fallback, std::initializer_list<std::pair<const char*, E>> choices) {
  const Json* v = o.get(key);
  if (!v) return fallback;
  std::string s = Obj::Ascii(*v, o.at(key));
  std::string allowed;
  for (const auto& [name, value] : choices) {
    if (s == name) return value;
    allowed += allowed.empty() ? "" : ", ";
    allowed += std::string("\"") + name + "\"";
  }
  throw FixtureError(o.at(key), "expected one of " + allowed);
}

// The key is required here. For an optional date the caller asks has() first, as Load does for
// "clock" and "last_logout".
DateTime Date(Obj& o, std::string_view key) {
  std::string s = o.ascii(key, "", true);
  auto t = Clock::Parse(s);
  if (!t) throw FixtureError(o.at(key), "expected a date \"yyyy/MM/dd HH:mm:ss\"");
  return *t;
}

// Two separate errors: a missing key is reported by ascii(), an empty string here.
std::string Id(Obj& o, std::string_view key) {
  std::string s = o.ascii(key, "", true);
  if (s.empty()) throw FixtureError(o.at(key), "must not be empty");
  return s;
}

// Five characters with a slash in the third place, as in "04/30". The default goes through the
// same test.
std::string ShortDate(Obj& o, std::string_view key) {
  std::string s = o.ascii(key, "04/30");
  if (s.size() != 5 || s[2] != '/') throw FixtureError(o.at(key), "expected \"MM/dd\"");
  return s;
}

// An empty object is a valid entry and means CONNECT without delay. The result must match one of
// the known words exactly, upper case and blanks included.
DialResult Dial(Obj& o) {
  static const std::set<std::string> known = {"CONNECT",   "BUSY",      "NO CARRIER", "NO DIALTONE",
                                              "NO ANSWER", "FORBIDDEN", "DELAYED",    "ERROR"};
  DialResult r;
  r.result = o.ascii("result", "CONNECT");
  if (!known.count(r.result)) throw FixtureError(o.at("result"), "unknown dial result");
  r.delayMs = static_cast<int>(o.integer("delay_ms", 0, 0, 600000));
  return r;
}

// Without a "pager" key p keeps the values it came with. With an empty object it is set to More,
// 10 lines and not forced.
void Pager(Obj& o, PagerSpec& p) {
  o.child("pager", [&](Obj& g) {
    p.style = Choice(g, "style", PagerStyle::More, {{"more", PagerStyle::More}, {"tsuzuki", PagerStyle::Tsuzuki}});
    p.lines = static_cast<int>(g.integer("lines", 10, 1, 10000));
    p.forced = g.boolean("forced", false);
  });
}

void Rooms(Obj& o, std::deque<Room>& rooms) {
  o.each("rooms", [&](Obj& r) {
    Room room;
    room.number = static_cast<int>(r.integer("number", 0, 1, 99));
    // A missing number got past integer() as the fallback 0, so it is caught here. This keeps
    // "missing" apart from "out of range", the message for a written 0.
    if (!r.has("number")) throw FixtureError(r.at("number"), "missing");
    room.name = r.text("name", "", true);
    room.readOnly = r.boolean("read_only", false);
    std::string mode = r.ascii("mode", "N");
    if (mode != "N" && mode != "P") throw FixtureError(r.at("mode"), "expected \"N\" or \"P\"");
    // The test above leaves exactly one character, so taking the first is enough.
    room.mode = mode[0];
    room.opening = r.texts("opening");
    room.messages = static_cast<int>(r.integer("messages", 0, 0, 9999999));
    room.unread = static_cast<int>(r.integer("unread", 0, 0, 9999));
    room.date = ShortDate(r, "date");
    r.each("posts", [&](Obj& m) {
      Post post;
      post.number = static_cast<int>(m.integer("number", 0, 1, 9999999));
      if (!m.has("number")) throw FixtureError(m.at("number"), "missing");
      post.id = m.ascii("id", "XYZ00001");
      post.handle = m.text("handle");
      post.title = m.text("title");
      post.date = m.ascii("date", "97/04/30 12:00");
      // Checks the fixed places of "97/04/30 12:00": 14 characters, slashes at 2 and 5, the colon
      // at 11.
      if (post.date.size() != 14 || post.date[2] != '/' || post.date[5] != '/' || post.date[11] != ':')
        throw FixtureError(m.at("date"), "expected \"yy/MM/dd HH:mm\"");
      post.to = static_cast<int>(m.integer("to", 0, 0, 9999999));
      post.body = m.texts("body");
      // The post is moved into the room while the room is still a local; the room itself joins the
      // deque at the end, when it is fully filled.
      room.posts.push_back(std::move(post));
    });
    room.titlePage = static_cast<int>(r.integer("title_page", 0, 0, 10000));
    room.titleDateAt14 = r.boolean("title_date_at_14", false);
    room.refuseTitles = r.boolean("refuse_titles", false);
    room.refuseMarkedRead = r.boolean("refuse_marked_read", false);
    room.refuseDelete = r.boolean("refuse_delete", false);
    room.refusePosts = r.boolean("refuse_posts", false);
    room.readWithoutRoomNumber = r.boolean("read_without_room_number", false);
    room.readRoomNumber = static_cast<int>(r.integer("read_room_number", 0, 0, 99));
    rooms.push_back(std::move(room));
  });
}

// Shared by forums and patios, which use the same "members" layout. An ID is required; a missing
// handle becomes an empty text.
void Members(Obj& o, std::vector<Member>& members) {
  o.each("members", [&](Obj& m) { members.push_back({Id(m, "id"), m.text("handle")}); });
}

// One block per top-level key. The keys used here make up the set that root.done() in FromText
// accepts, so a new section has to be read in this function.
void Load(Obj& root, World& w) {
  if (root.has("clock")) w.clock = Date(root, "clock");

  root.child("service", [&](Obj& s) {
    auto& v = w.service;
    // The current value is passed as the fallback, here and in the lines below, so the defaults of
    // the service stay defined in one place, the World.
    v.welcome = s.boolean("welcome", v.welcome);
    v.dateStyle = Choice(s, "date_style", v.dateStyle, {{"long", DateStyle::Long}, {"short", DateStyle::Short}});
    v.crowded =
        Choice(s, "crowded", v.crowded,
               {{"none", Crowded::None}, {"before_password", Crowded::BeforePassword}, {"banner", Crowded::Banner}});
    v.svcTwice = s.boolean("svc_twice", v.svcTwice);
    v.menus = s.boolean("menus", v.menus);
    v.afterLogout = Choice(s, "after_logout", v.afterLogout,
                           {{"close", AfterLogout::Close},
                            {"*", AfterLogout::NetPrompt},
                            {"01+", AfterLogout::FenicsPrompt},
                            {"stay", AfterLogout::Stay}});
    // Choice works for bool as well: the fixture says "current" or "end", the World keeps false or
    // true.
    v.refuseAtEnd = Choice(s, "refuse_at", v.refuseAtEnd, {{"current", false}, {"end", true}});
    v.passwordTries = static_cast<int>(s.integer("password_tries", v.passwordTries, 1, 10));
    // texts() returns an empty list both for a missing key and for an empty array. has() tells
    // them apart: no key keeps the default statement, [] removes it.
    if (s.has("statement")) v.statement = s.texts("statement");
  });

  root.child("network", [&](Obj& n) {
    auto& v = w.network;
    v.route = static_cast<int>(n.integer("route", v.route, 0, 7));
    v.telnetRoute = static_cast<int>(n.integer("telnet_route", v.telnetRoute, 5, 7));
    v.cNifRefusals = static_cast<int>(n.integer("c_nif_refusals", v.cNifRefusals, 0, 11));
    // Either side of a step may be left out and is then an empty text.
    n.each("script", [&](Obj& st) { v.script.push_back({st.text("send"), st.text("expect")}); });
  });

  root.child("modem", [&](Obj& m) {
    const Json* bad = m.get("bad");
    if (bad) {
      // Read by hand rather than with texts(), because the entries must be printable ASCII;
      // texts() would also take Japanese text and raw bytes.
      if (!bad->is_array()) throw FixtureError(m.at("bad"), "expected an array");
      for (size_t i = 0; i < bad->size(); ++i)
        w.modem.bad.push_back(Obj::Ascii((*bad)[i], m.at("bad") + "[" + std::to_string(i) + "]"));
    }
    m.child("default", [&](Obj& d) { w.modem.fallback = Dial(d); });
    const Json* numbers = m.get("numbers");
    if (numbers) {
      // The keys of this object are data, namely the dialled digits, not fixed names. Making the
      // Obj first also ensures that it really is an object before the loop reads its keys.
      Obj nums(*numbers, m.at("numbers"));
      for (auto it = numbers->begin(); it != numbers->end(); ++it) {
        std::string digits = it.key();
        for (char c : digits)
          if (c < '0' || c > '9') throw FixtureError(nums.at(digits), "a number is digits only");
        // child() marks the digits as known, so done() below finds no key left over. The lambda
        // runs at once, so capturing the loop's local by reference is fine.
        nums.child(digits, [&](Obj& d) { w.modem.numbers[digits] = Dial(d); });
      }
      nums.done();
    }
  });

  root.child("telnet", [&](Obj& t) {
    auto& v = w.telnet;
    v.willEcho = t.boolean("will_echo", v.willEcho);
    v.repeatDoBinary = static_cast<int>(t.integer("repeat_do_binary", 0, 0, 100));
    const Json* opts = t.get("unknown_options");
    if (opts) {
      if (!opts->is_array()) throw FixtureError(t.at("unknown_options"), "expected an array");
      for (size_t i = 0; i < opts->size(); ++i) {
        const Json& o = (*opts)[i];
        std::string p = t.at("unknown_options") + "[" + std::to_string(i) + "]";
        // The type test must come first: get<int>() throws the library's own exception on a
        // string, and the error would lose its path.
        if (!o.is_number_integer() || o.get<int>() < 0 || o.get<int>() > 255)
          throw FixtureError(p, "expected an option number 0..255");
        v.unknownOptions.push_back(o.get<int>());
      }
    }
    v.gaAfterPrompts = t.boolean("ga_after_prompts", false);
    v.nopAfterPrompts = t.boolean("nop_after_prompts", false);
    v.longSb = static_cast<int>(t.integer("long_sb", 0, 0, 4096));
    v.closeAfterAccept = t.boolean("close_after_accept", false);
    v.neverAnswerBinary = t.boolean("never_answer_binary", false);
  });

  root.each("users", [&](Obj& u) {
    // w.user() returns a reference, and the rest of the block fills in that user in place.
    User& user = w.user(Id(u, "id"), u.ascii("password", "", true));
    user.handle = u.text("handle");
    if (u.has("last_logout")) user.lastLogout = Date(u, "last_logout");
    user.wrongPassword = u.boolean("wrong_password", false);
    user.doubleLogin = u.boolean("double_login", false);
    user.mailPageLines = static_cast<int>(u.integer("mail_page_lines", 10, 1, 10000));
    user.mailPagerForced = u.boolean("mail_pager_forced", false);
    u.each("mail", [&](Obj& m) {
      // text() has already produced CP932 bytes, so they go in through WText::Raw. The mail is
      // created first and completed afterwards through lastMail().
      user.mail(WText::Raw(m.text("from")), WText::Raw(m.text("subject")), m.boolean("unread", true));
      Mail& mail = user.lastMail();
      // The key and the date the new mail already has serve as fallbacks, so a fixture names them
      // only when a test depends on them.
      std::string key = m.ascii("key", mail.key);
      if (key.size() != 8) throw FixtureError(m.at("key"), "a mail key has 8 characters");
      mail.key = key;
      mail.senderId = m.ascii("sender_id", "");
      mail.date = m.ascii("date", mail.date);
      std::string type = m.ascii("type", " ");
      if (type.size() != 1) throw FixtureError(m.at("type"), "expected one character");
      mail.type = type[0];
      mail.internet = m.boolean("internet", false);
      mail.forwarded = m.boolean("forwarded", false);
      mail.body = m.texts("body");
      // The content goes through text(), so {"raw": "..."} can describe a binary attachment byte
      // by byte.
      m.child("attachment", [&](Obj& a) { mail.attach(a.ascii("name", "", true), a.text("bytes", "", true)); });
    });
  });

  root.each("forums", [&](Obj& f) {
    std::string shortName = f.ascii("short", "");
    // "short" is not marked as required above, so a missing key and an empty string both end in
    // this message.
    if (shortName.empty()) throw FixtureError(f.at("short"), "a forum needs a short name");
    Forum& forum = w.forum(shortName, WText::Raw(f.text("name", "", true)));
    const Json* olds = f.get("old_shorts");
    if (olds) {
      if (!olds->is_array()) throw FixtureError(f.at("old_shorts"), "expected an array");
      for (size_t i = 0; i < olds->size(); ++i)
        forum.oldShorts.push_back(Obj::Ascii((*olds)[i], f.at("old_shorts") + "[" + std::to_string(i) + "]"));
    }
    forum.menu = f.boolean("menu", true);
    Members(f, forum.members);
    forum.opening = f.texts("opening");
    forum.guestOpening = f.texts("guest_opening");
    forum.realtimeStatus = f.text("realtime_status");
    Pager(f, forum.pager);
    Rooms(f, forum.rooms);
    f.each("libraries", [&](Obj& l) {
      // Asked before library() is called, because a missing number would otherwise reach it as the
      // fallback 0. The entries, announcements and board articles below follow the same order.
      if (!l.has("number")) throw FixtureError(l.at("number"), "missing");
      Library& lib =
          forum.library(static_cast<int>(l.integer("number", 0, 1, 99)), WText::Raw(l.text("name", "", true)));
      lib.files = static_cast<int>(l.integer("files", 0, 0, 99999));
      lib.fresh = static_cast<int>(l.integer("new", 0, 0, 9999));
      lib.date = ShortDate(l, "date");
      std::string mark = l.ascii("mark", " ");
      if (mark != " " && mark != "*") throw FixtureError(l.at("mark"), "expected \" \" or \"*\"");
      lib.mark = mark[0];
      lib.listPage = static_cast<int>(l.integer("list_page", 0, 0, 9999));
      lib.listFooter = l.boolean("list_footer", false);
      lib.secondSearchKey = l.boolean("second_search_key", false);
      // Unlike the other texts this one is stored as UTF-8. The way through text() still refuses
      // characters without a CP932 form, and raw bytes that do not convert show up as \xNN.
      lib.listError = Cp932::ToUtf8(l.text("list_error"));
      l.each("entries", [&](Obj& e) {
        if (!e.has("number")) throw FixtureError(e.at("number"), "missing");
        const std::string type = e.ascii("type", "T");
        if (type.size() != 1) throw FixtureError(e.at("type"), "expected one letter");
        const std::string date = e.ascii("date", "");
        // An empty date is allowed and is the default; otherwise it must have the shape of
        // "97/04/30", with slashes at 2 and 5.
        if (!date.empty() && (date.size() != 8 || date[2] != '/' || date[5] != '/'))
          throw FixtureError(e.at("date"), "expected \"yy/MM/dd\"");
        LibraryFile& file = lib.file(static_cast<int>(e.integer("number", 0, 1, 9999)),
                                     WText::Raw(e.text("name", "", true)), e.ascii("uploader", ""), date, type[0]);
        file.star = e.boolean("star", false);
        file.description = e.texts("description");
        file.content = e.text("content");
        file.references = static_cast<int>(e.integer("references", 0, 0, 9999));
      });
    });
    forum.announcementMenu = f.boolean("announcement_menu", false);
    f.each("announcements", [&](Obj& a) {
      if (!a.has("number")) throw FixtureError(a.at("number"), "missing");
      Announcement ann;
      ann.number = static_cast<int>(a.integer("number", 0, 1, 999));
      ann.date = a.ascii("date", "97/04/30");
      // Also covers the default, which has the required 8 characters.
      if (ann.date.size() != 8 || ann.date[2] != '/' || ann.date[5] != '/')
        throw FixtureError(a.at("date"), "expected \"yy/MM/dd\"");
      ann.title = a.text("title", "", true);
      ann.category = a.text("category");
      ann.lines = a.texts("lines");
      forum.announcements.push_back(std::move(ann));
    });
    forum.boardError = f.boolean("board_error", false);
    forum.boardRefuses = f.boolean("board_refuses", false);
    f.each("board", [&](Obj& b) {
      if (!b.has("number")) throw FixtureError(b.at("number"), "missing");
      BoardArticle art;
      art.number = static_cast<int>(b.integer("number", 0, 1, 999));
      art.id = b.ascii("id", "");
      // Board articles carry "MM/dd", while the announcements above carry a year, so the two use
      // different checks.
      art.date = ShortDate(b, "date");
      art.title = b.text("title", "", true);
      art.lines = b.texts("lines");
      forum.board.push_back(std::move(art));
    });
  });

  root.each("patios", [&](Obj& p) {
    // Only the owner is required. The password may be absent and is then empty, and set_up is true
    // unless the fixture says otherwise.
    Patio& patio = w.patio(Id(p, "owner"), p.ascii("password", ""));
    patio.agreement = p.boolean("agreement", false);
    patio.setUp = p.boolean("set_up", true);
    patio.opening = p.texts("opening");
    // Rooms, members and pager use the same helpers as a forum, so a change to one of those
    // helpers affects both.
    Rooms(p, patio.rooms);
    Members(p, patio.members);
    Pager(p, patio.pager);
  });

  root.each("home_parties", [&](Obj& h) {
    HomeParty& hp = w.homeParty(Id(h, "owner"), h.ascii("password", ""));
    hp.setUp = h.boolean("set_up", true);
    hp.opening = h.texts("opening");
    hp.lineLimit = static_cast<int>(h.integer("line_limit", 0, 0, 100000));
    h.each("messages", [&](Obj& m) {
      if (!m.has("number")) throw FixtureError(m.at("number"), "missing");
      HomePartyMessage msg;
      msg.number = static_cast<int>(m.integer("number", 0, 1, 999));
      msg.date = m.ascii("date", "97/05/01 21:00");
      // For "97/05/01 21:00" the slash is looked for at 2, the blank at 8 and the colon at 11.
      if (msg.date.size() != 14 || msg.date[2] != '/' || msg.date[8] != ' ' || msg.date[11] != ':')
        throw FixtureError(m.at("date"), "expected \"yy/MM/dd HH:mm\"");
      msg.id = m.ascii("id", "");
      msg.subject = m.text("subject", "", true);
      msg.lines = m.texts("lines");
      hp.messages.push_back(std::move(msg));
    });
  });

  root.each("weekly_notices", [&](Obj& n) {
    WeeklyNotice notice;
    notice.title = n.text("title", "", true);
    // The range starts at 0 and there is no has() test, so a notice without a number is valid and
    // gets 0.
    notice.number = static_cast<int>(n.integer("number", 0, 0, 99));
    // Read as a text, not as ASCII with a shape check, so any wording with a CP932 form is
    // accepted.
    notice.date = n.text("date", "26/01/05");
    notice.lines = n.texts("lines");
    w.weeklyNotices.push_back(notice);
  });

  root.each("clipping", [&](Obj& c) {
    if (!c.has("number")) throw FixtureError(c.at("number"), "missing");
    ClipCategory& cat =
        w.clipCategory(static_cast<int>(c.integer("number", 0, 1, 9)), WText::Raw(c.text("name", "", true)));
    cat.askDelete = c.boolean("ask_delete", false);
    cat.text = c.texts("text");
    const std::string mark = c.ascii("mark", " ");
    if (mark != " " && mark != "*") throw FixtureError(c.at("mark"), "expected \" \" or \"*\"");
    cat.mark = mark[0];
    cat.noHeader = c.boolean("no_header", false);
    Pager(c, cat.pager);
    c.each("articles", [&](Obj& a) {
      if (!a.has("number")) throw FixtureError(a.at("number"), "missing");
      ClipArticle art;
      art.number = static_cast<int>(a.integer("number", 0, 1, 999));
      art.date = a.ascii("date", art.date);
      // Shape "05/01 21:00": 11 characters, slash at 2, blank at 5, colon at 8. The default from
      // ClipArticle is checked too, so changing it to another shape would make articles without a
      // date fail.
      if (art.date.size() != 11 || art.date[2] != '/' || art.date[5] != ' ' || art.date[8] != ':')
        throw FixtureError(a.at("date"), "expected \"MM/dd HH:mm\"");
      art.title = a.text("title", "", true);
      art.lines = a.texts("lines");
      cat.articles.push_back(std::move(art));
    });
  });

  root.child("forum_list", [&](Obj& l) {
    auto& v = w.forumList;
    v.endWithMaru = Choice(l, "end", v.endWithMaru, {{"prompt", false}, {"maru", true}});
    v.pageLines = static_cast<int>(l.integer("page_lines", 0, 0, 100000));
    l.each("categories", [&](Obj& c) {
      ForumListCategory& cat = v.category(WText::Raw(c.text("name", "", true)));
      // Comparing single bytes is enough: the second byte of a CP932 character is never 0x20. A
      // full-width blank is 0x81 0x40 and passes.
      for (unsigned char b : cat.name)
        if (b == ' ') throw FixtureError(c.at("name"), "a category name has no blanks");
      c.each("entries", [&](Obj& e) {
        ForumListEntry entry;
        entry.name = e.text("name", "", true);
        entry.shortName = e.ascii("short", "");
        // Reports a missing short name and an empty one alike.
        if (entry.shortName.empty()) throw FixtureError(e.at("short"), "an entry needs a short name");
        entry.lines = e.texts("lines");
        cat.entries.push_back(std::move(entry));
      });
    });
  });
}

}  // namespace

World FixtureLoader::FromText(std::string_view json) {
  Json j;
  try {
    // Syntax errors are turned into a FixtureError at "$", so callers have one exception type to
    // handle for them and for bad values.
    j = Json::parse(json.begin(), json.end());
  } catch (const Json::parse_error& e) {
    throw FixtureError("$", std::string("not JSON: ") + e.what());
  }
  World w;
  // root refers to j, so both stay in this scope until loading is over; the World takes its own
  // copies of the strings.
  Obj root(j, "$");
  Load(root, w);
  // Checks the top level, which no each() or child() does: a misspelled section name is an error
  // and is not silently ignored.
  root.done();
  return w;
}

World FixtureLoader::FromFile(const std::string& path) {
  // Binary mode keeps the bytes as they are, so byte offsets in error messages match the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FixtureError("$", "cannot open " + path);
  std::ostringstream s;
  s << in.rdbuf();
  // An empty file arrives here as an empty string and is refused by the parser as "not JSON".
  return FromText(s.str());
}

}  // namespace nifsim
