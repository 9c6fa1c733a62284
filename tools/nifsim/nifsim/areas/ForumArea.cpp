/*
 * Handles a forum's entry, its commands and joining. Enter copies the forum and the caller's
 * membership from the world, resets the session to the top, pushes the area and sends the opening
 * page. Commands and numbers then lead to the conference, library and board areas. Join adds the
 * member to the world and replaces the guest's area with a member's one, ending in the same
 * opening page.
 */
#include "nifsim/areas/ForumArea.h"

#include "nifsim/Session.h"
#include "nifsim/areas/BoardArea.h"
#include "nifsim/areas/ConferenceFolderArea.h"
#include "nifsim/areas/LibraryArea.h"
#include "nifsim/areas/LibraryFolderArea.h"
#include "nifsim/areas/RoomArea.h"

namespace nifsim {
ForumArea::ForumArea(std::string shortName, bool guest) : short_(std::move(shortName)), guest_(guest) {
  // Each handler that needs the name captures a copy of it rather than this object.
  std::string sn = short_;
  command("MES", [sn](Session& s, const std::string& arg) {
    int n = 0;
    if (arg.empty()) return ConferenceFolderArea::Enter(s, sn);
    // "MES" alone opens the room list, "MES 3" goes straight to room 3, and text that is not a
    // number is refused; "LIB" follows the same pattern.
    if (!Number(arg, &n)) return s.refuse(Text::UnknownCommand);
    RoomArea::Enter(s, RoomArea::Owner::Forum, sn, n);
  });
  command("LIB", [sn](Session& s, const std::string& arg) {
    int n = 0;
    if (arg.empty()) return LibraryFolderArea::Enter(s, sn);
    if (!Number(arg, &n)) return s.refuse(Text::UnknownCommand);
    LibraryArea::Enter(s, sn, n);
  });
  command("MRE",
          [sn](Session& s, const std::string& arg) { RoomArea::ReadMarked(s, RoomArea::Owner::Forum, sn, arg); });
  command("ANN", [sn](Session& s, const std::string&) { BoardArea::Announcements(s, sn); });
  command("BUL", [sn](Session& s, const std::string&) { BoardArea::Enter(s, sn); });
  command("SET", [sn](Session& s, const std::string& arg) {
    // Upper case serves only the comparison, so "men off" works; other options are passed on as
    // typed. An accepted option ends in the prompt, a refused one returns first.
    std::string w = UpperAscii(arg);
    if (w == "MEN OFF" || w == "MEN ON") s.setForumMenu(sn, w == "MEN ON");
    else if (w == "PAG OFF" || w == "PAG ON") s.setForumPaging(sn, w == "PAG ON");
    else if (!s.setTerminalOption(arg)) return s.refuse(Text::UnknownCommand);
    s.prompt();
  });
  command("SEND", [](Session& s, const std::string& arg) {
    std::string w = UpperAscii(arg);
    if (w != "OFF" && w != "ON") return s.refuse(Text::UnknownCommand);
    // The setting is only noted on the wire; nothing in the forum or session is changed here.
    s.wire().note("message sending " + w);
    s.prompt();
  });
}

bool ForumArea::Enter(Session& s, const std::string& shortName) {
  Forum f;
  bool member = false;
  {
    auto w = s.world();
    const Forum* p = w->findForum(shortName);
    // Returns before toTop, so after an unknown name the session still stands where it was.
    if (!p) return false;
    f = *p;
    // Decided in the same look at the world as the copy, so the membership and the forum data
    // belong together.
    member = p->findMember(s.userId()) != nullptr;
  }
  s.toTop();
  s.push(std::make_unique<ForumArea>(f.shortName, !member));
  SendOpening(s, f, !member);
  return true;
}

void ForumArea::SendOpening(Session& s, const Forum& f, bool guest) {
  std::vector<std::string> lines = guest ? f.guestOpening : f.opening;
  if (!f.realtimeStatus.empty()) {
    // Both inserts go to the front, so the head added second ends up above the status, and the
    // opening text follows.
    lines.insert(lines.begin(), f.realtimeStatus);
    lines.insert(lines.begin(), T(Text::RealtimeStatusHead));
  }
  lines.push_back(HostText::Fill(Text::TitleLine, {f.name, f.shortName}));
  s.page(lines, f.pager);
  s.prompt();
}

std::string ForumArea::prompt(Session& s) const {
  // Guest state comes first, so a guest sees this menu whatever the forum menu setting says.
  if (guest_) return "\r\n" + T(Text::GuestMenu) + "\r\n" + T(Text::JoinLast) + "\r\n" + T(Text::PromptTop);
  if (s.forumMenu(short_)) return "\r\n" + T(Text::ForumMenu) + "\r\n" + T(Text::PromptTop);
  return "\r\n" + T(Text::PromptForum);
}

bool ForumArea::number(Session& s, int n) {
  // Join clears the stack down to the top, this area included, so the name it is given must not
  // live in this object.
  std::string sn = short_;
  if (guest_) {
    if (n == 3) Join(s, sn);
    else if (n == 1 || n == 2) s.prompt();
    else return false;
    return true;
  }
  if (n == 1) ConferenceFolderArea::Enter(s, sn);
  else if (n == 2) LibraryFolderArea::Enter(s, sn);
  else return false;
  return true;
}

void ForumArea::Join(Session& s, const std::string& shortName) {
  std::string handle = s.ask(Text::JoinName);
  // The second question is asked only after a "1" to the first; any other answer to either leaves
  // the world unchanged.
  if (s.ask(Text::JoinConfirm) != "1" || s.ask(Text::JoinRegister) != "1") return s.prompt();
  Forum f;
  {
    auto w = s.world();
    Forum* p = w->findForum(shortName);
    if (!p) return s.prompt();
    // Added to the world's own forum, so the next Enter finds the caller as a member; the copy is
    // taken afterwards and includes the new entry.
    p->members.push_back({s.userId(), handle});
    f = *p;
  }
  s.line(T(Text::JoinDone));
  s.send("\r\n");
  s.toTop();
  // A new area is built because the old one was made for a guest and would go on showing the guest
  // menu.
  s.push(std::make_unique<ForumArea>(f.shortName, false));
  SendOpening(s, f, false);
}

}  // namespace nifsim
