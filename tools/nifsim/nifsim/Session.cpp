/*
 * Plays the host's side of one connection as text exchanged over a Wire. run() takes it through
 * the access network, the SVC line, log-in, banner and command loop, each stage blocking on the
 * client's input. Stages are left early by exceptions, which run() turns into a new log-in or an
 * End value for its caller. Commands go to a stack of areas whose bottom entry is placed by
 * banner() and must exist before current() is used. World data is reached through handles that end
 * before the next read from the client.
 */
#include "nifsim/Session.h"

#include <cstdio>

#include "nifsim/ColumnWriter.h"
#include "nifsim/areas/NoticesArea.h"
#include "nifsim/areas/TopArea.h"

namespace nifsim {

Session::Session(HostState& host, Wire& wire, bool modemLine) : host_(host), wire_(wire), modemLine_(modemLine) {
  auto w = host_.world();
  // The service gives the starting value; SET MEN later changes this session's copy alone.
  menus_ = w->service.menus;
}

Session::~Session() = default;

std::string Session::handleName() {
  auto w = world();
  const User* u = w->findUser(userId_);
  return u ? u->handle : std::string();
}

// A setting made in this session wins over the forum's own, and an unknown forum counts as having
// menus on. Keys are upper-cased here and in setForumMenu(), so the case typed does not matter.
bool Session::forumMenu(const std::string& shortName) {
  auto it = forumMenus_.find(UpperAscii(shortName));
  if (it != forumMenus_.end()) return it->second;
  auto w = world();
  const Forum* f = w->findForum(shortName);
  return f ? f->menu : true;
}

bool Session::setTerminalOption(const std::string& words) {
  std::string w = UpperAscii(words);
  size_t blank = w.find(' ');
  if (blank == std::string::npos) return false;
  // Everything after the first blank is the value: "FF OFF" splits into FF and OFF, while a
  // doubled blank leaves a value that is neither ON nor OFF.
  std::string name = w.substr(0, blank), value = w.substr(blank + 1);
  if (value != "ON" && value != "OFF") return false;
  bool on = value == "ON";
  if (name == "FF") formFeeds_ = on;
  else if (name == "MEN") menus_ = on;
  else if (name == "PAG") paging_ = on;
  else if (name == "DLM") delimiter_ = on;
  else return false;
  wire_.note("terminal option " + name + " " + value);
  return true;
}

void Session::line(std::string_view bytes) {
  send("\r\n");
  send(bytes);
}

void Session::prompt() { send(current().prompt(*this)); }

std::string Session::ask(std::string_view question, Wire::Echo echo) {
  line(question);
  send("\r\n");
  send(Text::PromptQuestion);
  return wire_.readLine(echo).bytes;
}

std::string Session::ask(Text question, Wire::Echo echo) { return ask(T(question), echo); }

void Session::refuse(Text t) {
  line(T(t));
  prompt();
}

bool Session::page(const std::vector<std::string>& lines, const PagerSpec& spec) {
  return page(std::vector<std::string_view>(lines.begin(), lines.end()), spec);
}

bool Session::page(const std::vector<std::string_view>& lines, const PagerSpec& spec) {
  bool active = spec.style != PagerStyle::None && spec.lines > 0 && (spec.forced || paging_);
  int count = 0;
  bool afterBreak = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && !afterBreak) send("\r\n");
    afterBreak = false;
    send(lines[i]);
    // Pauses only when more lines follow. With spec.lines at 2, five lines pause after the second
    // and the fourth, four lines only after the second.
    if (active && ++count == spec.lines && i + 1 < lines.size()) {
      count = 0;
      send("\r\n");
      if (spec.style == PagerStyle::More) {
        send(Text::PromptMore);
        wire_.readLine();
      } else {
        send(Text::PromptTsuzuki);
        send(Text::PromptTop);
        // This style lets the user end the list; the More prompt goes on whatever the answer
        // holds.
        if (UpperAscii(wire_.readLine().bytes) == "E") return false;
      }
      afterBreak = true;  // the echo of the CR has ended the line
    }
  }
  return true;
}

void Session::pop() {
  // The bottom area stays, since current() reads stack_.back() and needs a non-empty stack.
  if (stack_.size() > 1) stack_.pop_back();
}

void Session::toTop() {
  while (stack_.size() > 1) stack_.pop_back();
}

void Session::popTo(const char* name) {
  while (stack_.size() > 1 && std::string(current().name()) != name) stack_.pop_back();
}

void Session::closeLine(const std::string& why) {
  if (modemLine_) {
    send("\r\n");
    send(Text::ModemNoCarrier);
    send("\r\n");
  }
  // Text already sent is flushed before the drop, so the client can still get the reason for it.
  wire_.flush();
  wire_.drop(why);
}

Session::End Session::run(int route) {
  try {
    network(route);
    bool relogin = false;
    while (true) {
      try {
        // Only the first round waits for SVC here; after LOG or a log-out the client is already
        // past that step.
        if (!relogin) waitSvc();
        relogin = false;
        if (!login()) continue;
        banner();
        service();
      } catch (const Relogin&) {
        // LOG skips afterLogout() and leads straight back to the user ID prompt.
        relogin = true;
        continue;
      } catch (const LoggedOut&) {}
      End end = afterLogout();
      if (end == End::NetworkAway) return end;
      relogin = true;  // "stay" or the network prompt's "C NIF" come back here
    }
  } catch (const NetworkGone&) {
    return End::NetworkAway;
  } catch (const LineClosed&) {
    // A closed line unwinds to this point from whichever stage was running.
    return End::Gone;
  }
}

void Session::leaveNetwork() {
  line(T(Text::Disconnected));
  send("\r\n");
  // closeLine() does not return, so the lines below run on a modem line only.
  if (!modemLine_) closeLine("the network was left with off");
  line(T(Text::ModemNoCarrier));
  send("\r\n");
  wire_.flush();
  wire_.note("the network went away; the modem is back in command mode");
  throw NetworkGone{};
}

// The access networks in front of the service.
void Session::network(int route) {
  wire_.setPhase(Phase::Network);
  switch (route) {
    case 0:
      wire_.readUntil(".00+");
      serviceSelection();
      return;
    case 1:
      while (UpperAscii(wire_.readLine().bytes) != "@P") {}
      line(T(Text::NetPrompt));
      [[fallthrough]];
    case 2: {
      int refusals = world()->network.cNifRefusals;
      while (true) {
        std::string l = UpperAscii(wire_.readLine().bytes);
        if (l == "OFF") leaveNetwork();
        // The counter drops only on C NIF. With cNifRefusals at 2, the first two get the prompt
        // again and the third goes through.
        if (l == "C NIF" && refusals-- <= 0) break;
        line(T(Text::NetPrompt));
      }
      serviceSelection();
      return;
    }
    case 3:
      while (true) {
        line(T(Text::NetLogin));
        std::string name = wire_.readLine().bytes;
        line(T(Text::NetPassword));
        wire_.readLine(Wire::Echo::Secret);
        // The name must match in upper case as typed, unlike on route 4. The password is read but
        // not compared.
        if (name == "NIFTY") break;
      }
      serviceSelection();
      return;
    case 4:
      while (true) {
        wire_.readLine();
        line(T(Text::HostName));
        if (UpperAscii(wire_.readLine().bytes) == "NIFTY") break;
      }
      serviceSelection();
      return;
    case 6:
    case 7: scriptedNetwork(); return;
    default: serviceSelection(); return;
  }
}

void Session::serviceSelection() { line(T(Text::ServiceSelection)); }

void Session::scriptedNetwork() {
  // A copy, so that no world handle is held while the script waits for input. After the last step
  // run() goes on to waitSvc() without the service selection text, which the script has to send
  // itself if the client expects it.
  std::vector<ScriptStep> script = world()->network.script;
  for (size_t i = 0; i < script.size(); ++i) {
    send(script[i].send);
    std::string got;
    if (!wire_.expectBytes(script[i].expect, &got)) {
      wire_.note("script step " + std::to_string(i) + ": expected " + Transcript::Readable(script[i].expect) +
                 ", got " + Transcript::Readable(got));
      closeLine("the script was not followed");
    }
  }
}

void Session::waitSvc() {
  wire_.setPhase(Phase::Login);
  bool twice = world()->service.svcTwice;
  while (true) {
    std::string l = UpperAscii(wire_.readLine().bytes);
    // With svcTwice set, the first SVC only brings the selection text again and the second one
    // passes.
    if (l == "SVC" && !twice) return;
    if (l == "SVC") twice = false;
    serviceSelection();
  }
}

bool Session::login() {
  wire_.setPhase(Phase::Login);
  int tries = 0;
  while (true) {
    line(T(Text::UserIdPrompt));
    std::string id = wire_.readLine().bytes;
    // Read anew on each try, once the ID is in; the same value decides the exit here and the one
    // after the password.
    Crowded crowded = world()->service.crowded;
    if (crowded == Crowded::BeforePassword) {
      send(Text::Crowded);
      send("\r\n");
      closeLine("the service is crowded");
    }
    line(T(Text::PasswordPrompt));
    std::string password = wire_.readLine(Wire::Echo::Secret).bytes;
    bool ok = false, doubleLogin = false;
    int maxTries = 3;
    {
      auto w = world();
      const User* u = w->findUser(id);
      // wrongPassword rejects even a matching password. An unknown ID fails in the same way and
      // gets the same text.
      ok = u && !u->wrongPassword && u->password == password;
      doubleLogin = u && u->doubleLogin;
      maxTries = w->service.passwordTries;
      // Keeps the ID as stored with the user, not as typed, for the later lookups.
      if (ok) userId_ = u->id;
    }
    if (!ok) {
      line(T(Text::PasswordError));
      send("\r\n");
      // With maxTries at 3, the first two misses ask for the ID again and the third closes the
      // line.
      if (++tries >= maxTries) closeLine("too many wrong passwords");
      continue;
    }
    wire_.setPhase(Phase::Banner);
    if (doubleLogin) {
      line(T(Text::DoubleLogin));
      send("\r\n");
      closeLine("double log-in");
    }
    if (crowded == Crowded::Banner) {
      line(T(Text::Crowded));
      send("\r\n");
      closeLine("the service is crowded");
    }
    return true;
  }
}

void Session::banner() {
  wire_.setPhase(Phase::Banner);
  loginTime_ = host_.clock().now();
  // A second log-in on the same line starts from a fresh stack, so no area of the previous log-in
  // remains.
  stack_.clear();
  stack_.push_back(std::make_unique<TopArea>());
  send("\r\n");
  auto w = world();
  const User* u = w->findUser(userId_);
  if (w->service.welcome) {
    send(Text::Welcome);
    send("\r\n");
  }
  if (u && u->lastLogout) {
    ColumnWriter c;
    c.put(0, T(Text::LastLogout)).put(12, Clock::Format(*u->lastLogout, w->service.dateStyle));
    send(c.line());
    send("\r\n");
  }
  if (u && !u->mailbox.empty()) {
    int unread = 0;
    for (const auto& m : u->mailbox) unread += m.unread;
    std::string total = std::to_string(u->mailbox.size());
    send(unread ? HostText::Fill(Text::MailUnread, {total, std::to_string(unread)})
                : HostText::Fill(Text::MailCount, {total}));
    send("\r\n");
  }
  if (!w->weeklyNotices.empty()) {
    // The banner lists the notices and takes their numbers at its "＞".
    send(Text::NoticesNew);
    send(NoticesArea::Rows(*w));
    send("\r\n");
    send(T(Text::PromptTop));
    return;
  }
  // The top menu and "＞" end the banner.
  std::string p = current().prompt(*this);
  // The prompt must hold at least two bytes, as substr throws when the start lies past the end.
  send(p.substr(2));  // the banner's last line already ended
}

void Session::service() {
  wire_.setPhase(Phase::Service);
  while (true) {
    Wire::Line l = wire_.readLine();
    // Checked before the bytes are looked at, so an overlong line is not run as a command.
    if (l.tooLong) {
      refuse(Text::LineTooLong);
      continue;
    }
    if (l.bytes.empty()) {
      current().emptyLine(*this);
      continue;
    }
    dispatch(l.bytes);
  }
}

void Session::dispatch(const std::string& text) {
  int n = 0;
  bool digits = Area::Number(text, &n);
  // The current area gets the first chance at a number or a text; false means it did not take it.
  if (digits && current().number(*this, n)) return;
  if (!digits && current().text(*this, text)) return;
  size_t blank = text.find(' ');
  std::string keyword = UpperAscii(text.substr(0, blank));
  // "set FF OFF" gives the keyword SET and the argument "FF OFF", whose case is kept.
  std::string arg = blank == std::string::npos ? std::string() : text.substr(blank + 1);
  if (!digits) {
    // Goes from the innermost area outwards, so an inner area's keyword hides the same one further
    // out. The return right after run() matters: run() may push or pop areas, which would
    // invalidate the iterator.
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      if ((*it)->takes(keyword)) {
        (*it)->run(*this, keyword, arg);
        return;
      }
    }
  }
  refuse(Text::UnknownCommand);
}

void Session::logOut() {
  wire_.setPhase(Phase::Logout);
  DateTime now = host_.clock().now();
  long secs = Clock::SecondsBetween(loginTime_, now);
  // A clock set back during the session would give a negative span, which is shown as zero.
  if (secs < 0) secs = 0;
  char elapsed[32];
  // 3725 seconds give "01:02:05".
  std::snprintf(elapsed, sizeof elapsed, "%02ld:%02ld:%02ld", secs / 3600, secs / 60 % 60, secs % 60);
  {
    auto w = world();
    line(T(Text::LogoutHead));
    send(Clock::Format(now, w->service.dateStyle));
    send("\r\n");
    send(HostText::Fill(Text::ConnectTime, {elapsed}));
    send("\r\n");
    send(Text::Thanks);
    send("\r\n");
    // Stored for the next log-in, whose banner shows it.
    if (User* u = w->findUser(userId_)) u->lastLogout = now;
  }
  throw LoggedOut{};
}

Session::End Session::afterLogout() {
  AfterLogout after = world()->service.afterLogout;
  switch (after) {
    // closeLine() does not return, so control does not run into the next case.
    case AfterLogout::Close: closeLine("log-out");
    case AfterLogout::NetPrompt:
      while (true) {
        line(T(Text::NetPrompt));
        std::string l = UpperAscii(wire_.readLine().bytes);
        if (l == "OFF") leaveNetwork();
        if (l == "C NIF") {
          serviceSelection();
          waitSvc();
          // Gone only has to differ from NetworkAway here. SVC has been read already, so run()
          // goes on at the user ID prompt.
          return End::Gone;  // the caller logs in again
        }
      }
    case AfterLogout::FenicsPrompt:
      // No input leaves this loop; it ends when an exception such as LineClosed comes out of the
      // Wire.
      while (true) {
        line(T(Text::FenicsPrompt));
        wire_.readLine();
      }
    case AfterLogout::Stay:
      while (UpperAscii(wire_.readLine().bytes) != "LOG") {}
      return End::Gone;
  }
  return End::Gone;
}

}  // namespace nifsim
