/*
 * Lists, downloads and uploads the files of one forum library; text() picks List, Dow or Upl from
 * the command line. The area keeps just the forum's short name and the library number and looks
 * the library up under the world's lock when a command needs it, copying out what it will send.
 * Transfers go through BPlusHost, and an upload's result is read back from the world's transfer
 * list. FileLines, ListError and SendList are static so that the library folder can use them for
 * its own searches.
 */
#include "nifsim/areas/LibraryArea.h"

#include <algorithm>

#include "nifsim/BPlusHost.h"
#include "nifsim/ColumnWriter.h"
#include "nifsim/Cp932.h"
#include "nifsim/Session.h"
#include "nifsim/TextEntry.h"

namespace nifsim {

void LibraryArea::Enter(Session& s, const std::string& shortName, int number) {
  std::string libName;
  bool found = false;
  {
    auto w = s.world();
    if (const Forum* f = w->findForum(shortName))
      if (const Library* l = f->findLibrary(number)) {
        libName = l->name;
        found = true;
      }
  }
  if (!found) {
    s.line(T(Text::NoSuchLibrary));
    s.line(T(Text::PromptTop));
    return;
  }
  // Going back to the forum first makes the library take the place of a folder or another library
  // above it. An unknown library has returned by now, with the stack untouched.
  s.popTo("forum");
  s.push(std::make_unique<LibraryArea>(shortName, number));
  s.send(HostText::Fill(Text::LibraryText, {std::to_string(number), libName}));
  s.prompt();
}

std::string LibraryArea::prompt(Session&) const { return "\r\n" + T(Text::PromptLib); }

}  // namespace nifsim

namespace nifsim {

namespace {

// "yy/MM/dd" or "yymmdd" as a comparable yyyymmdd; 0 when malformed.
int DateKey(const std::string& text) {
  std::string d;
  for (char c : text)
    if (c >= '0' && c <= '9') d += c;
  // Only the digits count, so "24/03/05" and "240305" both give 20240305. Years 80 to 99 fall in
  // the 1900s and 00 to 79 in the 2000s.
  if (d.size() != 6) return 0;
  const int yy = std::stoi(d.substr(0, 2));
  return (yy < 80 ? 2000 + yy : 1900 + yy) * 10000 + std::stoi(d.substr(2));
}

}  // namespace

std::vector<std::string> LibraryArea::FileLines(const Library& library, const std::string& since) {
  std::vector<const LibraryFile*> files;
  // A malformed file date has the key 0 and drops out of a search with a valid date; a malformed
  // since is itself 0 and lets every file through.
  for (const auto& f : library.entries)
    if (since.empty() || DateKey(f.date) >= DateKey(since)) files.push_back(&f);
  // Sorting pointers leaves the library's own order alone and copies no file contents. The lines
  // built from them are plain strings, so the caller may release the lock afterwards.
  std::sort(files.begin(), files.end(), [](auto* a, auto* b) { return a->number < b->number; });
  std::vector<std::string> lines;
  for (const LibraryFile* f : files) {
    ColumnWriter c;
    c.number(0, f->number, 4).put(4, f->star ? "*" : " ").put(6, f->uploader, 8);
    c.put(15, f->date.empty() ? "  /  /  " : f->date, 8).number(24, static_cast<long>(f->content.size()), 7);
    c.number(32, f->references, 4).put(37, std::string(1, f->type)).put(39, f->name);
    lines.push_back(c.line());
  }
  return lines;
}

bool LibraryArea::ListError(Session& s, const std::string& error) {
  // The text selects the answer: "FORUM>" really leaves for the forum, "LIB>" only writes that
  // prompt, "処理" asks something and drops the reply, and any other non-empty text reports a
  // missing file.
  if (error.empty()) return false;
  if (error == "FORUM>") {
    s.popTo("forum");
    s.prompt();
  } else if (error == "LIB>") {
    s.line(T(Text::PromptLib));
  } else if (error == "処理") {
    s.line(T(Text::FileProcessAsk));
    s.line(T(Text::PromptTop));
    s.wire().readLine();
    s.prompt();
  } else {
    s.line(T(Text::NoSuchFile));
    s.line(T(Text::PromptTop));
  }
  return true;
}

void LibraryArea::SendList(Session& s, const std::vector<std::string>& lines, int page, bool footer) {
  s.send("\r\n");
  s.page(lines, PagerSpec{PagerStyle::More, page, true});
  if (footer) {
    s.line("");
    s.line(T(Text::FileListFooter));
  }
  s.line(T(Text::PromptTop));
}

void LibraryArea::List(Session& s, const std::string& since) {
  std::vector<std::string> lines;
  std::string error;
  int page = 0;
  bool footer = false;
  {
    auto w = s.world();
    const Forum* f = w->findForum(short_);
    const Library* l = f ? f->findLibrary(number_) : nullptr;
    if (l) {
      lines = FileLines(*l, since);
      error = l->listError;
      page = l->listPage;
      footer = l->listFooter;
    }
  }
  // The fault is answered before the empty check, so a library without files still shows it.
  if (ListError(s, error)) return;
  // With nothing to list the client stays in the library, unlike after a listing.
  if (lines.empty()) return s.prompt();
  s.line(T(Text::FileListHeader));
  // SendList ends with the prompt itself, so none follows popTo. popTo comes last because it takes
  // this area off the stack.
  SendList(s, lines, page, footer);
  // The listing leaves the library.
  s.popTo("forum");
}

void LibraryArea::Dow(Session& s, const std::string& arg) {
  std::string number = arg;
  // "12 PROT:BPL" gives "12"; the part after the blank is not looked at.
  const size_t blank = number.find(' ');
  if (blank != std::string::npos) number = number.substr(0, blank);
  int n = 0;
  if (!Number(number, &n)) return s.refuse(Text::UnknownCommand);
  LibraryFile file;
  bool found = false;
  {
    auto w = s.world();
    const Forum* f = w->findForum(short_);
    const Library* l = f ? f->findLibrary(number_) : nullptr;
    if (const LibraryFile* lf = l ? l->findFile(n) : nullptr) {
      // The whole file is copied, contents included, because the questions and the transfer below
      // run without the lock.
      file = *lf;
      found = true;
    }
  }
  if (!found) return s.prompt();
  const char* kind = file.type == 'T'   ? "テキスト"
                     : file.type == 'J' ? "JPEG"
                     : file.type == 'N' ? "NAPLPS"
                                        : "バイナリ";
  std::string date = file.date;
  s.line(HostText::Fill(Text::DataHeader, {file.name, file.uploader, date, Cp932::FromUtf8OrThrow(kind),
                                           std::to_string(file.content.size()), std::to_string(file.references)}));
  for (const auto& l : file.description) s.line(l);
  s.line(T(Text::DownloadChoice));
  s.send("\r\n");
  s.send(Text::PromptQuestion);
  const std::string answer = UpperAscii(s.wire().readLine().bytes);
  // Any answer other than "1", such as "E", returns to the prompt without a transfer.
  if (answer != "1") return s.prompt();
  // The name typed here is dropped; the transfer uses the library's own name for the file.
  s.ask(Text::FileNameAsk);
  {
    // The reference is counted before the transfer starts, so a broken transfer counts as well.
    // The header above showed the count from before.
    auto w = s.world();
    if (Forum* f = w->findForum(short_))
      for (auto& l : f->libraries)
        if (l.number == number_)
          for (auto& lf : l.entries)
            if (lf.number == n) ++lf.references;
  }
  BPlusHost::Download(s, file.name, file.content);
}

void LibraryArea::Upl(Session& s) {
  bool secondKey = false;
  {
    auto w = s.world();
    const Forum* f = w->findForum(short_);
    const Library* l = f ? f->findLibrary(number_) : nullptr;
    secondKey = l && l->secondSearchKey;
  }
  const std::string dataName = s.ask(Text::UploadNameAsk);
  s.ask(Text::UploadConfirm);
  const std::string keys = s.ask(Text::UploadKeyAsk);
  s.ask(Text::UploadConfirm);
  if (secondKey) s.ask(Text::UploadKeyAsk);
  s.line(T(Text::UploadDescription));
  s.send("\r\n");
  TextEntry::Result text = TextEntry::Read(s);
  if (!text.posted) return s.prompt();
  if (s.ask(Text::UploadItemAsk) != "1") return s.prompt();
  const std::string fileName = s.ask(Text::FileNameAsk);
  BPlusHost::Upload(s, fileName);
  auto w = s.world();
  // The last record in the transfer list tells how the upload went; without a good one nothing is
  // added to the library.
  if (w->bplus.transfers.empty() || !w->bplus.transfers.back().ok) return;
  const std::string content = w->bplus.transfers.back().content;
  if (Forum* f = w->findForum(short_))
    for (auto& l : f->libraries)
      if (l.number == number_) {
        // The new file gets the highest number plus one: after 1 and 4 comes 5, and the first file
        // of an empty library gets 1.
        int last = 0;
        for (const auto& e : l.entries) last = std::max(last, e.number);
        LibraryFile& added = l.file(last + 1, WText::Raw(dataName), s.userId(), "", 'B');
        added.content = content;
        added.description = text.lines;
      }
}

bool LibraryArea::text(Session& s, const std::string& line) {
  // Commands match in either case, and their arguments are taken from the upper-case copy: "sca
  // dt:240305" leaves "240305".
  const std::string upper = UpperAscii(line);
  if (upper == "DIR") {
    List(s, "");
  } else if (upper.rfind("UPL TYPE:", 0) == 0) {
    Upl(s);
  } else if (upper.rfind("DOW ", 0) == 0) {
    Dow(s, upper.substr(4));
  } else if (upper.rfind("SCA DT:", 0) == 0) {
    const std::string since = upper.substr(7);
    // The key typed here does not narrow the list; the date alone does.
    s.ask(Text::FileSearchKeyAsk);
    List(s, since);
  } else {
    return false;
  }
  return true;
}

}  // namespace nifsim
