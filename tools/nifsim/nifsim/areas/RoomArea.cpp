/*
 * Lists, reads, posts and deletes the messages of one room and keeps a read pointer for each user.
 * text() splits a line into keyword and argument and picks the method, which reaches the room
 * through WithRoom. Each such call looks the room up anew under the world's lock; the methods copy
 * out or change what they need there and talk to the user only afterwards. The pointers are keyed
 * by the user ID in capitals; Titles, ReadPointer and ReadMarked move them, while Read leaves them
 * alone.
 */
#include "nifsim/areas/RoomArea.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "nifsim/ColumnWriter.h"
#include "nifsim/Session.h"
#include "nifsim/TextEntry.h"

namespace nifsim {
namespace {

// Fills with zeros on the left: 7 at width 5 gives "00007". A longer number is not cut.
std::string Padded(int n, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, n);
  return buf;
}

// The result points into the world, so it may be used only while the caller holds the world.
Room* FindRoom(World& w, RoomArea::Owner owner, const std::string& key, int number) {
  if (owner == RoomArea::Owner::Forum) {
    Forum* f = w.findForum(key);
    return f ? f->findRoom(number) : nullptr;
  }
  Patio* p = w.findPatio(key);
  return p ? p->findRoom(number) : nullptr;
}

// The pointers lead into room.posts, so the room must outlive them and its posts must not be added
// to or erased while they are in use.
std::vector<const Post*> Sorted(const Room& room) {
  std::vector<const Post*> posts;
  for (const auto& p : room.posts) posts.push_back(&p);
  std::sort(posts.begin(), posts.end(), [](const Post* a, const Post* b) { return a->number < b->number; });
  return posts;
}

// The two header lines, the body and the " " + BS line of one message.
void SendMessage(Session& s, const Room& room, const Post& p) {
  ColumnWriter first;
  first.put(0, Padded(p.number, 5)).put(5, "/").put(6, Padded(room.lastNumber(), 5));
  first.put(12, p.id, 8).put(22, p.handle, 16).put(39, p.title);
  ColumnWriter second;
  // The second line opens with the room number, as in "(03)"; a readRoomNumber other than zero
  // stands in for the real one.
  if (!room.readWithoutRoomNumber)
    second.put(0, "(" + Padded(room.readRoomNumber ? room.readRoomNumber : room.number, 2) + ")");
  second.put(7, p.date, 14);
  if (p.to > 0) second.put(23, Padded(p.to, 5));
  // Bytes 52-53 stay blank: the comment count stands from 54.
  if (const int comments = room.commentsOn(p.number)) second.put(54, std::to_string(comments));
  s.line(first.line());
  s.line(second.line());
  for (const auto& l : p.body) s.line(l);
  s.line(" \b");
}

// "1-3,5" into room numbers; empty on anything else.
std::vector<int> Ranges(const std::string& text) {
  std::vector<int> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t comma = text.find(',', at);
    std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    size_t dash = item.find('-');
    int a = 0, b = 0;
    // Without a dash the whole item is taken, so "5" gives a = b = 5.
    if (!Area::Number(item.substr(0, dash), &a)) return {};
    b = a;
    if (dash != std::string::npos && !Area::Number(item.substr(dash + 1), &b)) return {};
    // The list stops at 100 numbers in all: "1-200" gives 1 to 100. A backward range such as "5-3"
    // adds nothing.
    for (int n = a; n <= b && out.size() < 100; ++n) out.push_back(n);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

}  // namespace

RoomArea::RoomArea(Owner owner, std::string key, int number, char mode, bool readOnly)
    : owner_(owner), key_(key), number_(number), mode_(mode), readOnly_(readOnly) {
  command("RX", [owner, key](Session& s, const std::string& arg) {
    int n = 0;
    if (!Number(arg, &n)) return s.refuse(Text::UnknownCommand);
    Enter(s, owner, key, n);
  });
}

// When the room is gone f does not run. The callers ignore the result and go by the values they
// set beforehand: Read and Delete then refuse, and Titles sends its header without rows.
template <typename F>
bool RoomArea::WithRoom(Session& s, F&& f) const {
  auto w = s.world();
  Room* room = FindRoom(*w, owner_, key_, number_);
  if (!room) return false;
  f(*room);
  return true;
}

void RoomArea::Enter(Session& s, Owner owner, const std::string& key, int number) {
  std::optional<Room> room;
  {
    auto w = s.world();
    if (const Room* r = FindRoom(*w, owner, key, number)) room = *r;
  }
  if (!room) {
    s.line(T(Text::NoSuchRoom));
    s.line(T(Text::PromptTop));
    return;
  }
  s.popTo(owner == Owner::Forum ? "forum" : "patio");
  // Only a forum room can be read-only here; the flag of a patio room is not looked at.
  s.push(std::make_unique<RoomArea>(owner, key, number, room->mode, owner == Owner::Forum && room->readOnly));
  std::vector<std::string> lines = room->opening;
  if (lines.empty()) lines.push_back(HostText::Fill(Text::RoomText, {std::to_string(number), room->name}));
  s.page(lines, PagerSpec{});
  s.prompt();
}

std::string RoomArea::prompt(Session&) const {
  std::string p = "\r\n";
  if (readOnly_) p += T(Text::ReadOnly) + "\r\n";
  if (owner_ == Owner::Patio) return p + T(mode_ == 'P' ? Text::PromptPatioP : Text::PromptPatioN);
  return p + T(mode_ == 'P' ? Text::PromptCcsP : Text::PromptCcsN);
}

bool RoomArea::text(Session& s, const std::string& line) {
  // Only the keyword is compared in capitals; the argument is cut from the line as it was typed.
  const std::string upper = UpperAscii(line);
  size_t blank = upper.find(' ');
  const std::string keyword = upper.substr(0, blank);
  const std::string arg = blank == std::string::npos ? std::string() : line.substr(blank + 1);
  int n = 0;
  if (keyword == "RT" || keyword == "RM") {
    if (!Number(arg, &n)) return false;
    Titles(s, keyword == "RM", arg);
  } else if (keyword == "RTN" || keyword == "RMN") {
    // The empty start tells Titles to begin after the read pointer.
    Titles(s, keyword == "RMN", "");
  } else if (keyword == "E") {
    s.prompt();
  } else if (keyword == "RC") {
    ReadPointer(s, arg);
  } else if (keyword == "RD") {
    Delete(s, arg);
  } else if (keyword == "SAY" || keyword == "COM") {
    Say(s, keyword == "COM");
  } else if (line.size() > 1 && line[0] == '#' && Number(line.substr(1), &n)) {
    Read(s, n);
  } else {
    return false;
  }
  return true;
}

void RoomArea::Titles(Session& s, bool comments, const std::string& from) {
  std::vector<std::string> lines;
  int page = 0;
  bool refused = false;
  const std::string user = UpperAscii(s.userId());
  WithRoom(s, [&](Room& room) {
    refused = room.refuseTitles;
    if (refused) return;
    page = room.titlePage;
    int start = 0;
    // With the pointer at 40 the list starts at 41, unless a start number is given.
    if (from.empty() || !Number(from, &start)) start = room.pointers[user] + 1;
    // Starting from the old pointer keeps it from moving back when an earlier part of the room is
    // listed.
    int last = room.pointers[user];
    for (const Post* p : Sorted(room)) {
      if (p->number < start || (!comments && p->to > 0)) continue;
      ColumnWriter c;
      c.number(0, p->number, 6);
      // "yy/MM/dd HH:mm": the month, day and time.
      c.put(room.titleDateAt14 ? 14 : 16, p->date.size() > 3 ? p->date.substr(3) : p->date, 11);
      c.put(28, p->id, 8);
      if (p->to > 0) c.number(38, p->to, 6);
      c.number(44, room.commentsOn(p->number), 6);
      c.put(50, p->title);
      lines.push_back(c.line());
      last = std::max(last, p->number);
    }
    room.pointers[user] = last;
  });
  if (refused) return s.refuse(Text::TitleRefused);
  s.line(T(Text::TitleHeader));
  int shown = 0;
  for (const auto& l : lines) {
    // The question stands between pages, not after the last row: with a page of 10 it comes before
    // rows 11 and 21. Zero turns paging off.
    if (page > 0 && shown > 0 && shown % page == 0) {
      s.line(T(Text::PromptMore));
      s.wire().readLine();
    }
    s.line(l);
    ++shown;
  }
  s.prompt();
}

void RoomArea::ReadPointer(Session& s, const std::string& arg) {
  int n = 0;
  if (!Number(arg, &n)) return s.refuse(Text::UnknownCommand);
  int last = 0;
  const std::string user = UpperAscii(s.userId());
  WithRoom(s, [&](Room& room) {
    last = room.lastNumber();
    // A number beyond the last message is cut to it: 90 in a room that ends at 50 sets 50, and the
    // lines below report that. A smaller number may set the pointer back.
    room.pointers[user] = std::min(n, last);
  });
  if (n > last) {
    s.line(T(Text::ReadPointerOutOfRange));
    s.line(HostText::Fill(Text::ReadPointerSet, {std::to_string(last)}));
  }
  s.prompt();
}

void RoomArea::Read(Session& s, int number) {
  std::optional<Room> copy;
  WithRoom(s, [&](Room& room) {
    // The whole room is copied, not just the post, because SendMessage also needs the last number
    // and the comment count.
    if (room.findPost(number)) copy = room;
  });
  if (!copy) return s.refuse(Text::NoSuchMessage);
  const bool comments = copy->commentsOn(number) > 0;
  // findPost cannot fail here, as the copy is made only when the post exists.
  SendMessage(s, *copy, *copy->findPost(number));
  if (comments) {
    s.line(T(Text::PromptNext));
    s.wire().readLine();
  }
  s.prompt();
}

void RoomArea::Delete(Session& s, const std::string& arg) {
  int n = 0;
  if (!Number(arg, &n)) return s.refuse(Text::UnknownCommand);
  bool can = false;
  WithRoom(s, [&](Room& room) { can = !room.refuseDelete && room.findPost(n); });
  if (!can) return s.refuse(Text::CannotDelete);
  // The answer to this question is not used; the confirmation below decides.
  s.ask(HostText::Fill(Text::DeleteAsk, {std::to_string(n)}));
  if (s.ask(Text::DeleteConfirm) == "1") {
    // The lock was free during the questions, so the post is searched for again by number; if it
    // is gone by now, nothing is erased.
    WithRoom(s, [&](Room& room) {
      room.posts.erase(
          std::remove_if(room.posts.begin(), room.posts.end(), [n](const Post& p) { return p.number == n; }),
          room.posts.end());
    });
  }
  s.prompt();
}

void RoomArea::Say(Session& s, bool comment) {
  if (!comment) s.ask(Text::PostAttribute);
  s.line(T(Text::PostEntry));
  s.send("\r\n");
  TextEntry::Result text = TextEntry::Read(s);
  if (!text.posted) return s.prompt();
  // A refusal, from the read-only flag or from refusePosts, is told only after the text has been
  // entered.
  bool refused = readOnly_;
  int number = 0;
  const DateTime now = s.host().clock().now();
  char date[32];
  // Two digits for each part, as in "95/03/07 09:05". That fills the 14 bytes SendMessage gives
  // the date, and Titles drops the year by cutting the first three.
  std::snprintf(date, sizeof date, "%02d/%02d/%02d %02d:%02d", now.year % 100, now.month, now.day, now.hour,
                now.minute);
  const std::string handle = s.handleName();
  WithRoom(s, [&](Room& room) {
    if (room.refusePosts) refused = true;
    if (refused) return;
    // The number is taken under the same lock that adds the post, so two sessions posting at once
    // cannot get the same one.
    number = room.lastNumber() + 1;
    Post p;
    p.number = number;
    p.id = s.userId();
    p.handle = handle;
    p.title = text.subject;
    p.date = date;
    int to = 0;
    if (comment && Number(text.re, &to)) p.to = to;
    p.body = text.lines;
    room.posts.push_back(std::move(p));
    ++room.unread;
  });
  if (refused) return s.refuse(Text::PostRefused);
  s.line(HostText::Fill(Text::Posted, {std::to_string(number)}));
  s.prompt();
}

void RoomArea::ReadMarked(Session& s, Owner owner, const std::string& key, const std::string& arg) {
  const std::string upper = UpperAscii(arg);
  if (upper.rfind("ROOM:", 0) != 0) return s.refuse(Text::UnknownCommand);
  const std::vector<int> rooms = Ranges(arg.substr(5));
  if (rooms.empty()) return s.refuse(Text::UnknownCommand);
  const std::string user = UpperAscii(s.userId());
  // What each room shows, taken under the lock and sent after it.
  std::vector<std::pair<Room, std::vector<int>>> shown;
  bool refused = false;
  {
    auto w = s.world();
    // All rooms are checked before a pointer moves, so one refusing room leaves every pointer as
    // it was.
    for (int n : rooms) {
      Room* room = FindRoom(*w, owner, key, n);
      if (room && room->refuseMarkedRead) refused = true;
    }
    for (int n : rooms) {
      Room* room = FindRoom(*w, owner, key, n);
      // Unknown rooms are passed over without a message.
      if (!room || refused) continue;
      int& pointer = room->pointers[user];
      std::vector<int> numbers;
      for (const Post* p : Sorted(*room))
        if (p->number > pointer) numbers.push_back(p->number);
      // Moved only after the new numbers are collected. A room named twice therefore shows its
      // messages once, since the second turn finds none above the pointer.
      pointer = std::max(pointer, room->lastNumber());
      shown.emplace_back(*room, std::move(numbers));
    }
  }
  if (refused) return s.refuse(Text::ReadRefused);
  s.line(HostText::Fill(Text::MarkedReadHead, {arg.substr(5)}));
  for (const auto& [room, numbers] : shown)
    for (int n : numbers) SendMessage(s, room, *room.findPost(n));
  s.prompt();
}

}  // namespace nifsim
