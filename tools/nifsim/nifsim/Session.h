// One logged-in (or logging-in) connection of the host: the access network's
// dialogue, log-in, banner, the service with its stack of areas, and log-out.
// It holds the logged-in user, the terminal options (FF, MEN, PAG, DLM), the
// per-forum menu state and the area stack; all I/O goes through its Wire.
// How the line itself is opened or replaced is the front's business.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nifsim/Area.h"
#include "nifsim/HostState.h"
#include "nifsim/HostText.h"
#include "nifsim/Wire.h"

namespace nifsim {

class Session {
 public:
  // How the dialogue ended for the front.
  enum class End { Gone, NetworkAway };

  Session(HostState& host, Wire& wire, bool modemLine);
  ~Session();

  // Runs the access network of `route` (0 to 7), the log-in and everything after.
  End run(int route);

  // For the areas.
  HostState& host() { return host_; }
  Wire& wire() { return wire_; }
  Locked<World> world() { return host_.world(); }
  const std::string& userId() const { return userId_; }
  std::string handleName();
  bool menus() const { return menus_; }
  bool paging() const { return paging_; }
  bool forumMenu(const std::string& shortName);
  void setForumMenu(const std::string& shortName, bool on) { forumMenus_[UpperAscii(shortName)] = on; }
  void setForumPaging(const std::string& shortName, bool on) { forumPaging_[UpperAscii(shortName)] = on; }
  // "SET FF OFF", "SET MEN OFF", "SET PAG OFF", "SET DLM ON" and their opposites; false for others.
  bool setTerminalOption(const std::string& words);
  bool formFeeds() const { return formFeeds_; }
  bool delimiter() const { return delimiter_; }

  void send(std::string_view bytes) { wire_.send(bytes); }
  void send(Text t) { wire_.send(T(t)); }
  // "\r\n" + text.
  void line(std::string_view bytes);
  // Sends the prompt of the area the session stands in.
  void prompt();
  // "\r\n" + question + "\r\n：", then the answer.
  std::string ask(Text question, Wire::Echo echo = Wire::Echo::On);
  std::string ask(std::string_view question, Wire::Echo echo = Wire::Echo::On);
  // "\r\n" + an error line, then the prompt of the area the session stands in.
  void refuse(Text t);
  // Lines joined by CR LF, paged by spec (forced, or while paging is on). False when the user ended the listing.
  bool page(const std::vector<std::string>& lines, const PagerSpec& spec);
  bool page(const std::vector<std::string_view>& lines, const PagerSpec& spec);

  // A command line typed where an area waits for its own answer (the "＞"
  // after a list), handled as at the area's prompt.
  void runCommand(const std::string& line) { dispatch(line); }
  Area& current() { return *stack_.back(); }
  void push(std::unique_ptr<Area> area) { stack_.push_back(std::move(area)); }
  void pop();
  void toTop();
  // Pops areas until one named `name` stands on top (or only the top is left).
  void popTo(const char* name);
  // Sends "\r\nNO CARRIER\r\n" on a modem line, then closes the line.
  [[noreturn]] void closeLine(const std::string& why);

  // Thrown by "LOG" at a service prompt: the log-in starts again at the user ID.
  struct Relogin {};
  // Thrown by "BYE" once the log-out text is out.
  struct LoggedOut {};
  // Thrown when the client leaves the access network ("off" at its prompt) on a modem line.
  struct NetworkGone {};
  // "off" at the network's prompt: "DISCONNECTED", then on a modem line "NO CARRIER"
  // and command mode (throws NetworkGone), elsewhere the line closes.
  [[noreturn]] void leaveNetwork();
  void logOut();

 private:
  void network(int route);
  void serviceSelection();
  void scriptedNetwork();
  void waitSvc();
  bool login();
  void banner();
  void service();
  End afterLogout();
  void dispatch(const std::string& line);

  HostState& host_;
  Wire& wire_;
  bool modemLine_;
  std::string userId_;
  DateTime loginTime_;
  bool menus_ = true;
  bool paging_ = true;
  bool formFeeds_ = true;
  bool delimiter_ = false;
  std::map<std::string, bool> forumMenus_;
  std::map<std::string, bool> forumPaging_;
  std::vector<std::unique_ptr<Area>> stack_;
};

}  // namespace nifsim
