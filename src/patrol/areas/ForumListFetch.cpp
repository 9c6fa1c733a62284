#include "patrol/areas/ForumListFetch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "patrol/PatrolContext.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/NavigatorPrompts.h"
#include "patrol/areas/NavigatorStrings.h"
#include "platform/Settings.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

using namespace navprompt;

namespace {

// The list file under its temporary name: every write is checked, and the
// file takes its final name only by Commit.
class ListWriter {
 public:
  static constexpr size_t kBlock = 64 * 1024;

  explicit ListWriter(std::string path) : path_(std::move(path)), temp_(path_ + ".tmp-XXXXXX") {
    fd_ = ::mkstemp(temp_.data());
    opened_ = fd_ >= 0;
    buffer_.reserve(kBlock);
  }
  ~ListWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (opened_ && !committed_) ::unlink(temp_.c_str());
  }
  ListWriter(const ListWriter&) = delete;
  ListWriter& operator=(const ListWriter&) = delete;

  bool opened() const { return opened_; }

  // A failed write is remembered; what follows it is dropped.
  void Write(std::string_view bytes) {
    if (failed_) return;
    buffer_.append(bytes);
    if (buffer_.size() >= kBlock) Flush();
  }
  // Everything written out and the file renamed over the list.
  bool Commit() {
    Flush();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) failed_ = true;
    if (failed_ || ::rename(temp_.c_str(), path_.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

 private:
  void Flush() {
    size_t done = 0;
    while (!failed_ && done < buffer_.size()) {
      const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) failed_ = true;
      else done += static_cast<size_t>(n);
    }
    buffer_.clear();
  }

  std::string path_;
  std::string temp_;
  std::string buffer_;
  int fd_ = -1;
  bool opened_ = false;
  bool failed_ = false;
  bool committed_ = false;
};

// What the list keeps of a category name: no line breaks or NUL.
std::string CleanName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c != '\r' && c != '\n' && c != '\0') out += c;
  }
  return out;
}

std::string Number(const char* format, int n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, n);
  return buffer;
}

// The entries of one category after "ALL": each one's pages as received,
// its end as the host marks it, then CR LF. False when the host would not
// stop (or a code was set).
bool ReadEntries(CPatrolSession& s_, ListWriter& out) {
  int pages = 0;
  for (;;) {
    s_.WaitFor(kPosted);
    s_.WaitFor("\n");
    for (;;) {
      std::string text;
      const int e = s_.WaitAndCapture(&text, kTop, kMaruGt, kMore, kNext);
      if (e < 0) return false;
      // The three prompts that begin with LF took the line end of the text's
      // last line; it goes back, so that the file has CR LF line ends only
      // (a bare CR at a page join would cut a line for its readers, and an
      // entry ending CR CR LF would run into the next one).
      text += e == 1 ? kMaruCrLf : "\n";
      out.Write(text);
      if (++pages > CForumListFetch::kMaxPages) return false;
      if (e == 0 || e == 1) {
        out.Write("\r\n");
        s_.SendCommand("\r", FALSE);
        s_.WaitFor(kTop);
        return s_.GetResult() == 0;
      }
      s_.SendCommand("\r", FALSE);
      s_.WaitFor("\r\n");
      if (e == 3) {
        out.Write("\r\n");
        break;  // the next entry
      }
    }
  }
}

}  // namespace

CForumListFetch::CForumListFetch(CPatrolSession& session) : s_(session) {}

std::string CForumListFetch::ListFileName() {
  const std::string name = qv::Settings::App().GetString("Settings", "ForumList", kDefaultName);
  const bool bare = !name.empty() && name != "." && name != ".." &&
                    name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
  return bare ? name : kDefaultName;
}

int CForumListFetch::FetchForumList(CItemRecord* record) {
  if (const int code = s_.GetResult()) return code;
  CPatrolContext& c = *s_.GetContext();

  s_.SendCommand("GO FLIST\r", FALSE);
  if (const int w = s_.WaitFor("GO FLIST\r\n"); w < 0) return w;

  std::vector<std::string> categories;
  for (int n = 1;; ++n) {
    if (n > kMaxCategories) {
      if (const int w = s_.WaitFor(kTop); w < 0) return w;
      break;
    }
    const int w = s_.WaitFor(Number("%d. ", n), kTop);
    if (w < 0) return w;
    if (w == 1) break;
    std::string name;
    if (const int e = s_.WaitAndCapture(&name, " ", "\r"); e < 0) return e;
    categories.push_back(CleanName(name));
  }

  std::string folder(c.dataFolder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string path = folder + ListFileName();
  ListWriter out(path);
  if (!out.opened()) {
    s_.ReportEventText(IDS_FILE_OPEN_FAILED, path);
    return s_.GetResult();
  }

  for (size_t i = 0; i < categories.size() && s_.GetResult() == 0; ++i) {
    out.Write("[");
    out.Write(categories[i]);
    out.Write("]\r\n");
    s_.SendCommand(Number("%d\r", static_cast<int>(i + 1)), TRUE);
    const int w = s_.WaitFor(kEntryCount, kTop);
    if (w < 0) break;
    if (w == 1) continue;  // an empty category
    s_.WaitFor(kGt);
    s_.SendCommand("ALL\r", TRUE);
    if (!ReadEntries(s_, out)) return s_.GetResult();
  }

  if (s_.GetResult() != 0) return s_.GetResult();
  if (!out.Commit()) {
    s_.ReportEventText(IDS_FILE_WRITE_FAILED, path);
    return s_.GetResult();
  }
  CItemArray* tree = s_.m_pPlaceTree;
  const int root = record && record->m_nIndex >= 0 ? record->m_nIndex : 0;
  if (tree) tree->SetFlagBits(root, 0, ROOT_FETCH_FORUM_LIST);
  return 0;
}
