/*
 * Runs the mailbox: the commands set up in the constructor list, read, download and delete
 * received mail, and write, forward, upload, resend and cancel outgoing mail. COM, FOR and UPL
 * build a SentMail and give it to Deliver, which asks for the destinations and has Keep file one
 * copy for each. Mail data is copied or changed in short locked scopes, and the user is looked up
 * anew in each, since questions to the client fall between them. uploading_ and afterDownload_
 * alter the prompt around a transfer, and last_ holds the latest delivered mail for EDI.
 */
#include "nifsim/areas/MailArea.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "nifsim/BPlusHost.h"
#include "nifsim/ColumnWriter.h"
#include "nifsim/Session.h"
#include "nifsim/TextEntry.h"

namespace nifsim {

namespace {

// Without a blank find gives npos and the whole argument is returned; "12 PROT:BPL" gives "12".
std::string FirstWord(const std::string& arg) { return arg.substr(0, arg.find(' ')); }

// A copy of the user's mail with that key, taken under the world's lock.
std::optional<Mail> FindMail(Session& s, const std::string& key) {
  auto w = s.world();
  User* u = w->findUser(s.userId());
  Mail* m = u ? u->findMail(key) : nullptr;
  if (!m) return std::nullopt;
  return *m;
}

// Takes the world's lock itself, so callers use it after their own locked scope has ended. An
// unknown user gets pages of ten lines, not forced.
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
  // padTo(54) fixes the column where the subject label starts, even when the date is shorter than
  // its field.
  w.number(0, number, 3).put(4, Sender(m), 16).put(22, m.senderId, 12).put(40, m.date, 14).padTo(54);
  return w.line() + T(Text::MailSubject) + m.subject;
}

// "MM/dd" of the host's clock.
std::string Today(Session& s) {
  const DateTime now = s.host().clock().now();
  char text[8];
  // The remainders keep both parts to two digits, so the text is five characters and fits the
  // buffer: March 5 gives "03/05".
  std::snprintf(text, sizeof text, "%02d/%02d", now.month % 100, now.day % 100);
  return text;
}

// Destinations, one per question, until an empty line or the user's limit;
// an absence notice follows the echo of a destination that has one.
std::vector<std::string> AskDestinations(Session& s) {
  int limit = 0;
  {
    auto w = s.world();
    if (User* u = w->findUser(s.userId())) limit = u->mailDestinationLimit;
  }
  std::vector<std::string> to;
  // A limit of 0 or less means none. With a limit of 3 the loop ends after the third destination,
  // without waiting for an empty line.
  while (limit <= 0 || static_cast<int>(to.size()) < limit) {
    const std::string d = s.ask(Text::MailToAsk);
    if (d.empty()) break;
    to.push_back(d);
    std::vector<std::string> notice;
    {
      auto w = s.world();
      User* u = w->findUser(s.userId());
      // The "INET:" prefix is removed for the notice lookup only; the destination is kept as
      // typed.
      const std::string id = d.rfind("INET:", 0) == 0 ? d.substr(5) : d;
      if (u)
        for (const auto& [who, lines] : u->absenceNotices)
          if (SameNoCase(who, id)) notice = lines;
    }
    if (!notice.empty()) {
      // The ID is cut or padded to eight characters, so the notice text starts at the same column
      // each time.
      std::string id = d.substr(0, 8);
      id.resize(8, ' ');
      s.send(id + T(Text::MailAbsence));
      for (const std::string& l : notice) s.line(l);
    }
  }
  return to;
}

// The sent box gains one mail per destination.
void Keep(Session& s, const SentMail& mail, const std::vector<std::string>& to) {
  auto w = s.world();
  User* u = w->findUser(s.userId());
  // For an unknown user nothing is filed.
  if (!u) return;
  for (const std::string& d : to) {
    SentMail m = mail;
    m.to = d;
    u->sentBox.push_back(std::move(m));
  }
}

// The questions after a mail was taken: destinations, the subject when none
// came, the confirmation; then the prompt. False when the mail was not sent.
bool Deliver(Session& s, SentMail mail, std::optional<SentMail>* last) {
  bool silent = false, odd = false;
  {
    auto w = s.world();
    if (User* u = w->findUser(s.userId())) {
      silent = u->mailSilentAfterPost;
      odd = u->mailUnknownQuestion;
    }
  }
  // Neither a question nor a prompt follows, so the client gets no answer to its text.
  if (silent) {
    s.wire().note("the mail goes silent");
    return false;
  }
  const std::vector<std::string> to = AskDestinations(s);
  // A subject that came with the text skips this question; an empty answer leaves the mail without
  // one.
  if (mail.subject.empty()) {
    const std::string subject = s.ask(Text::MailSubjectAsk);
    if (!subject.empty()) mail.subject = subject;
  }
  if (odd) {
    // The answer is run as a command in place of the confirmation, and the mail with its
    // destinations is dropped. An empty answer only brings the prompt back.
    const std::string answer = s.ask(Text::MailOddAsk);
    if (answer.empty()) s.prompt();
    else s.runCommand(answer);
    return false;
  }
  // The confirmation is asked even when no destination was given, because the question stands
  // first in the condition.
  if (s.ask(Text::MailSendAsk) != "1" || to.empty()) {
    s.prompt();
    return false;
  }
  // Only a confirmed mail gets this far, so one that was given up leaves the previous mail in
  // *last for EDI.
  Keep(s, mail, to);
  s.line(T(Text::MailSent));
  *last = mail;
  s.prompt();
  return true;
}

}  // namespace

MailArea::MailArea() {
  command("MEXP", [](Session& s, const std::string&) { s.prompt(); });
  command("COM", [this](Session& s, const std::string&) {
    s.line(T(Text::MailComText));
    s.send("\r\n");
    TextEntry::Result text = TextEntry::Read(s);
    if (!text.posted) return s.prompt();
    SentMail mail;
    mail.date = Today(s);
    mail.subject = text.subject;
    mail.from = text.from;
    mail.lines = std::move(text.lines);
    Deliver(s, std::move(mail), &last_);
  });
  command("FOR", [this](Session& s, const std::string& arg) {
    const std::string key = FirstWord(arg);
    // The key is checked before the text is asked for, so an unknown mail is refused at once.
    if (!FindMail(s, key)) return s.refuse(Text::MailNoSuchNumber);
    s.line(T(Text::MailComText));
    s.send("\r\n");
    TextEntry::Result text = TextEntry::Read(s);
    if (!text.posted) return s.prompt();
    SentMail mail;
    mail.date = Today(s);
    mail.subject = text.subject;
    mail.from = text.from;
    mail.lines = std::move(text.lines);
    // The forwarded mail is recorded by its key; its body is not copied into the new mail.
    mail.forwardOf = key;
    Deliver(s, std::move(mail), &last_);
  });
  command("EDI", [this](Session& s, const std::string&) {
    // last_ is empty until this area has delivered a mail.
    if (!last_) return s.refuse(Text::MailNoSuchNumber);
    if (s.ask(Text::MailEditAsk) != "2") return s.prompt();
    const std::vector<std::string> to = AskDestinations(s);
    if (s.ask(Text::MailSendAsk) == "1" && !to.empty()) {
      // The copies go out with the subject, text and date of the first sending. last_ is
      // unchanged, so EDI can be repeated.
      Keep(s, *last_, to);
      s.line(T(Text::MailSent));
    }
    s.prompt();
  });
  command("UPL", [this](Session& s, const std::string& arg) {
    // An upload without the B Plus protocol in its argument is refused before any question.
    if (UpperAscii(arg).find("PROT:BPL") == std::string::npos) return s.refuse(Text::UnknownCommand);
    const std::string name = s.ask(Text::FileNameAsk);
    bool silent = false;
    {
      auto w = s.world();
      if (User* u = w->findUser(s.userId())) silent = u->mailSilentAfterPost;
    }
    // Checked before the transfer starts; the command ends here without a prompt.
    if (silent) {
      s.wire().note("the upload goes silent");
      return;
    }
    // While this is set prompt() returns an empty string, so the usual mail prompt stays out of
    // the stream until Deliver asks its questions.
    uploading_ = true;
    BPlusHost::Upload(s, name);
    uploading_ = false;
    SentMail mail;
    bool uploaded = false;
    {
      auto w = s.world();
      // The newest transfer record is the one just made. Its contents are copied under the lock,
      // because Deliver waits for input later.
      uploaded = !w->bplus.transfers.empty() && w->bplus.transfers.back().ok;
      if (uploaded) mail.content = w->bplus.transfers.back().content;
    }
    if (!uploaded) return s.prompt();
    mail.date = Today(s);
    mail.fileName = name;
    Deliver(s, std::move(mail), &last_);
  });
  command("SDL", [](Session& s, const std::string&) {
    std::vector<std::string> lines;
    {
      auto w = s.world();
      User* u = w->findUser(s.userId());
      // Each mail gives two lines, one with date, state, destination and name and one with the
      // subject. The test of u in the condition makes an unknown user an empty log.
      for (size_t i = 0; u && i < u->sentBox.size(); ++i) {
        const SentMail& m = u->sentBox[i];
        ColumnWriter first;
        first.put(0, m.date, 5).put(8, m.deleted ? std::string("DELETED") : m.readAt, 11).put(22, m.to, 14);
        first.put(36, m.name);
        std::string line = first.line();
        // With sentLogBadDate set the first row alone is altered: "03/05" becomes "03-05".
        if (i == 0 && u->sentLogBadDate && line.size() > 2) line[2] = '-';
        lines.push_back(line);
        ColumnWriter second;
        second.put(6, m.subject);
        lines.push_back(second.line());
      }
    }
    if (lines.empty()) return s.prompt();
    s.line(T(Text::SentLogHeader));
    for (const std::string& l : lines) s.line(l);
    s.prompt();
  });
  command("CON", [](Session& s, const std::string& arg) {
    if (UpperAscii(FirstWord(arg)) != "SDL") return s.refuse(Text::UnknownCommand);
    // The second question is put only after a "1" to the first.
    if (s.ask(Text::SentLogCompactAsk) == "1" && s.ask(Text::SentLogCompactConfirm) == "1") {
      auto w = s.world();
      if (User* u = w->findUser(s.userId())) {
        // Compactions are counted even when no mail was marked as deleted.
        ++u->sentLogCompactions;
        std::erase_if(u->sentBox, [](const SentMail& m) { return m.deleted; });
      }
    }
    s.prompt();
  });
  command("CAN", [](Session& s, const std::string& arg) {
    const std::string id = FirstWord(arg);
    std::vector<size_t> open;
    std::vector<std::string> lines;
    {
      auto w = s.world();
      User* u = w->findUser(s.userId());
      for (size_t i = 0; u && i < u->sentBox.size(); ++i) {
        const SentMail& m = u->sentBox[i];
        // Only mails to this destination that are neither deleted nor read can be cancelled.
        if (!SameNoCase(m.to, id) || m.deleted || !m.readAt.empty()) continue;
        // open maps the shown numbers to places in the sent box: if mails 1 and 3 qualify, the
        // client sees 1 and 2, and the answer 2 leads to mail 3.
        open.push_back(i);
        ColumnWriter c;
        c.number(0, static_cast<int>(open.size()), 4).put(6, m.date, 5).put(14, m.subject);
        lines.push_back(c.line());
      }
    }
    if (open.empty()) return s.prompt();
    s.line(T(Text::CancelHeader));
    for (const std::string& l : lines) s.line(l);
    s.line(T(Text::PromptTop));
    const std::string answer = s.wire().readLine().bytes;
    int n = 0;
    // Anything but a number from the list gives up the cancelling.
    if (!Area::Number(answer, &n) || n < 1 || n > static_cast<int>(open.size())) return s.prompt();
    s.ask(Text::CancelTextAsk);
    if (s.ask(Text::CancelConfirm) == "1") {
      {
        auto w = s.world();
        // The mail is only marked; CON SDL removes marked mails from the box.
        if (User* u = w->findUser(s.userId())) u->sentBox[open[static_cast<size_t>(n - 1)]].deleted = true;
      }
      s.line(T(Text::CancelDone));
    }
    s.ask(Text::CancelNextId);
    s.prompt();
  });

  command("LIS", [](Session& s, const std::string&) {
    std::vector<std::string> lines;
    {
      auto w = s.world();
      User* u = w->findUser(s.userId());
      if (u) {
        int n = 0;
        for (auto& m : u->mailbox) {
          ++n;
          // The key is stored in the mailbox itself, not just shown, because REA, FOR, DOW and DEL
          // find a mail by it.
          if (m.key.empty()) m.key = MailKeyFor(static_cast<size_t>(n));
          ColumnWriter c;
          c.number(0, n, 4).put(6, Sender(m), 16).put(22, MonthDay(m.date), 5);
          c.put(29, std::string(1, m.type), 1).put(31, m.subject, 40).put(71, m.key, 8).padTo(79);
          lines.push_back(c.line());
        }
      }
    }
    // An empty mailbox, like an unknown user, gets the prompt without a header.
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
    // The header shows the mail's place in the mailbox, counted from 1, while the client gave its
    // key. It stays 0 if the mail has gone since it was copied.
    int number = 0;
    {
      auto w = s.world();
      User* u = w->findUser(s.userId());
      for (size_t i = 0; u && i < u->mailbox.size(); ++i)
        if (u->mailbox[i].key == key) number = static_cast<int>(i + 1);
    }
    s.send("\r\n");
    if (m->forwarded) {
      // A forwarded mail gets two header lines. The first shows "INET GATE" if it came by
      // internet; the copy has that flag cleared, so the second shows the sender in from.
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
    // Any line ends the reading, and only then is the mail marked as read. It is looked up again
    // because the lock was free during the wait.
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
    // Set before the transfer, so that prompts from here on offer the after-download choice until
    // number() clears it.
    afterDownload_ = true;
    // An empty answer keeps the attachment's own name.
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
            // Erasing invalidates the iterator, so the loop must end here; one mail is removed at
            // most.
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
  // Tested first, so an upload stays without a prompt whatever afterDownload_ says.
  if (uploading_) return {};
  if (afterDownload_) return "\r\n" + T(Text::MailAfterDownload) + "\r\n" + T(Text::PromptQuestion);
  return "\r\n" + T(Text::PromptMail);
}

bool MailArea::number(Session& s, int) {
  // Numbers mean something only after a download, where any of them ends the choice and brings
  // back the mail prompt.
  if (!afterDownload_) return false;
  afterDownload_ = false;
  s.prompt();
  return true;
}

}  // namespace nifsim
