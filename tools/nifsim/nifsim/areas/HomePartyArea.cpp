/*
 * Runs a home party: Open decides who may enter, pushes the area and pages the opening, and REA,
 * COM and DEL then work on the owner's messages. The commands know the home party only by its
 * owner's ID and look it up under the world's lock whenever they need it, because it may be gone
 * after a wait for input. The read pointer stored per member decides where REA NEW begins.
 */
#include "nifsim/areas/HomePartyArea.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "nifsim/Session.h"
#include "nifsim/TextEntry.h"

namespace nifsim {

namespace {

// The header line: number right-aligned in 0-2, '[' at 5, the date and
// time in 6-19, ']' at 20, the ID in 23-30, the subject from 37.
std::string HeaderLine(const HomePartyMessage& m) {
  char number[16];
  // The width of 3 is a minimum: 7 is padded to the right edge, but a number above 999 pushes the
  // later columns to the right.
  std::snprintf(number, sizeof number, "%3d", m.number);
  std::string id = m.id.substr(0, 8);
  // Exactly eight characters, cut or padded, keep the subject at column 37 when the date has its
  // 14 characters.
  id.resize(8, ' ');
  return std::string(number) + "  [" + m.date + "]  " + id + "      " + m.subject;
}

void Read(Session& s, const std::string& owner, const std::string& arg) {
  HomeParty hp;
  int from = 0;
  {
    auto w = s.world();
    HomeParty* p = w->findHomeParty(owner);
    if (!p) return s.prompt();
    // A copy, so that the messages can be written out without holding the lock.
    hp = *p;
  }
  if (UpperAscii(arg) == "NEW") {
    // A member with no pointer yet gets 0 from the map, so NEW starts at message 1. The entry this
    // creates is in the copy only.
    from = hp.readPointers[UpperAscii(s.userId())] + 1;
  } else if (!Area::Number(arg, &from)) {
    return s.refuse(Text::UnknownCommand);
  }
  s.line(T(Text::HpReadHead));
  int shown = 0, last = 0;
  for (const auto& m : hp.messages) {
    if (m.number < from) continue;
    // With silentAfter at 2 the third matching message stops the reading. No prompt follows and
    // the read pointer stays where it was.
    if (hp.silentAfter > 0 && shown == hp.silentAfter) {
      s.wire().note("the reading goes silent");
      return;
    }
    s.line(HeaderLine(m));
    for (const auto& l : m.lines) s.line(l);
    ++shown;
    last = std::max(last, m.number);
  }
  {
    auto w = s.world();
    if (HomeParty* p = w->findHomeParty(owner)) {
      int& pointer = p->readPointers[UpperAscii(s.userId())];
      // The pointer moves forward only: listing up to 4 after having read up to 10 leaves it at
      // 10, and so does a listing that showed nothing.
      pointer = std::max(pointer, last);
    }
  }
  s.prompt();
}

void Comment(Session& s, const std::string& owner) {
  const std::string subject = s.ask(Text::HpComSubject);
  if (s.ask(Text::HpComConfirm) != "1") return s.prompt();
  s.line(T(Text::HpComText));
  TextEntry::Result r = TextEntry::Read(s);
  if (!r.posted) return s.prompt();
  DateTime now = s.host().clock().now();
  auto w = s.world();
  HomeParty* p = w->findHomeParty(owner);
  if (!p) return s.prompt();
  // A lineLimit of 0 or less means no limit.
  if (p->lineLimit > 0 && r.lines.size() > static_cast<size_t>(p->lineLimit)) {
    s.line(T(Text::HpTooLong));
    return s.prompt();
  }
  HomePartyMessage m;
  // The new number is one above the highest still present, so 1, 2 and 5 are followed by 6.
  // Deleting the highest message frees its number for the next post.
  for (const auto& old : p->messages) m.number = std::max(m.number, old.number);
  ++m.number;
  m.date = Clock::Format(now, DateStyle::Short);
  m.id = s.userId();
  m.subject = subject;
  m.lines = r.lines;
  p->messages.push_back(std::move(m));
  s.wire().note("home party post " + std::to_string(p->messages.back().number));
  s.prompt();
}

void Delete(Session& s, const std::string& owner, const std::string& arg) {
  int n = 0;
  bool there = false;
  if (Area::Number(arg, &n)) {
    auto w = s.world();
    if (HomeParty* p = w->findHomeParty(owner))
      for (const auto& m : p->messages) there = there || m.number == n;
  }
  // An argument that is not a number ends here too, with the same answer as an unknown message.
  if (!there) {
    s.line(T(Text::HpBadNumber));
    return s.prompt();
  }
  if (s.ask(Text::HpDelConfirm) == "1") {
    auto w = s.world();
    if (HomeParty* p = w->findHomeParty(owner))
      std::erase_if(p->messages, [n](const HomePartyMessage& m) { return m.number == n; });
  }
  s.prompt();
}

}  // namespace

HomePartyArea::HomePartyArea(std::string owner) : owner_(std::move(owner)) {
  command("MOV", [](Session& s, const std::string& arg) { Open(s, arg); });
  // The handlers carry their own copy of the owner and so do not depend on this object while they
  // run.
  std::string o = owner_;
  command("REA", [o](Session& s, const std::string& arg) { Read(s, o, arg); });
  command("COM", [o](Session& s, const std::string&) { Comment(s, o); });
  command("DEL", [o](Session& s, const std::string& arg) { Delete(s, o, arg); });
}

void HomePartyArea::Open(Session& s, const std::string& owner) {
  bool own = owner.empty() || SameNoCase(owner, s.userId());
  std::optional<HomeParty> hp;
  {
    auto w = s.world();
    if (HomeParty* h = w->findHomeParty(own ? s.userId() : owner)) hp = *h;
  }
  // A record that is not set up counts as no home party. The answer to the question is dropped,
  // and the area stack stays as it was.
  if (own && (!hp || !hp->setUp)) {
    s.ask(Text::HpNotSet);
    s.prompt();
    return;
  }
  if (!own) {
    if (!hp) {
      s.line(T(Text::NoHomeParty));
      s.line(T(Text::PromptTop));
      return;
    }
    std::string password = s.ask(Text::PasswordAsk, Wire::Echo::Secret);
    // The first password and up to five more are compared, case included; the sixth wrong one ends
    // the attempt.
    for (int retries = 0; password != hp->password; ++retries) {
      s.line(T(Text::WrongPassword));
      if (retries == 5) {
        s.line(T(Text::PromptTop));
        return;
      }
      s.line(T(Text::PromptQuestion));
      password = s.wire().readLine(Wire::Echo::Secret).bytes;
    }
  }
  // The stack changes only once entry is granted, so the refusals above leave the client in the
  // area it came from.
  s.toTop();
  s.push(std::make_unique<HomePartyArea>(hp->owner));
  s.page(hp->opening, PagerSpec{});
  s.prompt();
}

std::string HomePartyArea::prompt(Session&) const { return "\r\n" + T(Text::PromptHp); }

}  // namespace nifsim
