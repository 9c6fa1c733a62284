// One place of the host a session can stand in (top, forum, room, library,
// mail, patio, home party, the service menus). An area registers the commands
// it takes and says what its prompt is; commands it does not know fall through
// to the areas below it on the session's stack. Handlers capture values, never
// the area itself, since moving on may destroy the area they were found in.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace nifsim {

class Session;

class Area {
 public:
  using Handler = std::function<void(Session&, const std::string& arg)>;

  virtual ~Area() = default;
  virtual const char* name() const = 0;
  // The bytes that end an answer here: "\r\n＞", "\r\nFORUM>", a menu and "\r\n＞", ...
  virtual std::string prompt(Session& s) const = 0;
  // A number typed alone; false when this area takes none.
  virtual bool number(Session&, int) { return false; }
  // A whole command line before its keyword is looked up ("#12" in a room);
  // false when this area does not take it.
  virtual bool text(Session&, const std::string&) { return false; }
  // An empty line; by default the prompt again.
  virtual void emptyLine(Session& s);

  bool takes(const std::string& keyword) const { return commands_.count(keyword) > 0; }

  // A room, library or menu number: one to six digits.
  static bool Number(const std::string& text, int* n);
  // The handler is copied first: it may replace this very area on the stack.
  void run(Session& s, const std::string& keyword, const std::string& arg) const {
    Handler h = commands_.at(keyword);
    h(s, arg);
  }

 protected:
  void command(const std::string& keyword, Handler h) { commands_[keyword] = std::move(h); }

 private:
  std::map<std::string, Handler> commands_;
};

}  // namespace nifsim
