#include "nifsim/areas/MailArea.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "nifsim/BPlusHost.h"
#include "nifsim/ColumnWriter.h"
#include "nifsim/Session.h"

namespace nifsim {

namespace {

std::string FirstWord(const std::string& arg) { return arg.substr(0, arg.find(' ')); }

// A copy of the user's mail with that key, taken under the world's lock.
std::optional<Mail> FindMail(Session& s, const std::string& key) {
  auto w = s.world();
  User* u = w->findUser(s.userId());
  Mail* m = u ? u->findMail(key) : nullptr;
  if (!m) return std::nullopt;
  return *m;
}

PagerSpec MailPager(Session& s) {
  auto w = s.world();
  User* u = w->findUser(s.userId());
  return PagerSpec{PagerStyle::More, u ? u->mailPageLines : 10, u && u->mailPagerForced};
}

std::string Sender(const Mail& m) { return m.internet ? std::string("INET GATE") : m.from; }

// "yy/MM/dd HH:mm" gives "MM/dd".
std::string MonthDay(const std::string& date) { return date.size() >= 8 ? date.substr(3, 5) : date; }

std::string HeaderLine(int number, const Mail& m) {
  ColumnWriter w;
  w.number(0, number, 3).put(4, Sender(m), 16).put(22, m.senderId, 12).put(40, m.date, 14).padTo(54);
  return w.line() + T(Text::MailSubject) + m.subject;
}

}  // namespace

MailArea::MailArea() {
  command("LIS", [](Session& s, const std::string&) {
    std::vector<std::string> lines;
    {
      auto w = s.world();
      User* u = w->findUser(s.userId());
      if (u) {
        int n = 0;
        for (auto& m : u->mailbox) {
          ++n;
          if (m.key.empty()) m.key = MailKeyFor(static_cast<size_t>(n));
          ColumnWriter c;
          c.number(0, n, 4).put(6, Sender(m), 16).put(22, MonthDay(m.date), 5);
          c.put(29, std::string(1, m.type), 1).put(31, m.subject, 40).put(71, m.key, 8).padTo(79);
          lines.push_back(c.line());
        }
      }
    }
    if (lines.empty()) return s.prompt();
    ColumnWriter head;
    head.put(0, T(Text::MailListHead)).put(71, T(Text::MailListKey));
    s.line(head.line());
    s.send("\r\n");
    s.page(lines, MailPager(s));
    s.prompt();
  });
  command("REA", [](Session& s, const std::string& arg) {
    const std::string key = FirstWord(arg);
    std::optional<Mail> m = FindMail(s, key);
    if (!m) return s.refuse(Text::MailNoSuchNumber);
    int number = 0;
    {
      auto w = s.world();
      User* u = w->findUser(s.userId());
      for (size_t i = 0; u && i < u->mailbox.size(); ++i)
        if (u->mailbox[i].key == key) number = static_cast<int>(i + 1);
    }
    s.send("\r\n");
    if (m->forwarded) {
      Mail original = *m;
      original.internet = false;
      s.send(T(Text::MailForwarded) + " " + HeaderLine(number, *m) + "\r\n");
      s.send(HeaderLine(number, original));
    } else {
      s.send(HeaderLine(number, *m));
    }
    if (!m->body.empty()) {
      s.send("\r\n");
      s.page(m->body, MailPager(s));
    }
    s.send("\r\n");
    s.send(Text::PromptAction);
    s.wire().readLine();
    {
      auto w = s.world();
      User* u = w->findUser(s.userId());
      if (Mail* mail = u ? u->findMail(key) : nullptr) mail->unread = false;
    }
    s.prompt();
  });
  command("SAV", [](Session& s, const std::string&) { s.prompt(); });
  // The area stays on the stack while the transfer runs, so the handler may use it.
  command("DOW", [this](Session& s, const std::string& arg) {
    std::optional<Mail> m = FindMail(s, FirstWord(arg));
    if (!m) return s.refuse(Text::MailNoSuchNumber);
    if (!m->attachment) return s.refuse(Text::NoSuchFile);
    const std::string name = s.ask(Text::FileNameAsk);
    afterDownload_ = true;
    BPlusHost::Download(s, name.empty() ? m->attachment->name : name, m->attachment->bytes);
  });
  command("DEL", [](Session& s, const std::string& arg) {
    const std::string key = FirstWord(arg);
    if (!FindMail(s, key)) return s.refuse(Text::MailNoSuchNumber);
    if (s.ask(Text::MailDeleteAsk) == "1") {
      auto w = s.world();
      if (User* u = w->findUser(s.userId())) {
        for (auto it = u->mailbox.begin(); it != u->mailbox.end(); ++it) {
          if (it->key == key) {
            u->mailbox.erase(it);
            break;
          }
        }
      }
    }
    s.prompt();
  });
}

std::string MailArea::prompt(Session&) const {
  if (afterDownload_) return "\r\n" + T(Text::MailAfterDownload) + "\r\n" + T(Text::PromptQuestion);
  return "\r\n" + T(Text::PromptMail);
}

bool MailArea::number(Session& s, int) {
  if (!afterDownload_) return false;
  afterDownload_ = false;
  s.prompt();
  return true;
}

}  // namespace nifsim
