#include "dialogs/core/ForumList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/Cp932.h"
#include "store/DbcsText.h"
#include "store/Syntax.h"
#include "store/WordSearch.h"

namespace qvdialogs {

namespace {

constexpr std::string_view kEntryMark = "\x81\xA1";  // ■
constexpr std::string_view kWideOpen = "\x81\x69";   // （
constexpr std::string_view kWideClose = "\x81\x6A";  // ）
constexpr std::string_view kWideBlank = "\x81\x40";  // the full-width blank

// The first place where token (one or two bytes) starts at a character start
// of text, npos when none.
size_t FindAtCharStart(std::string_view text, std::string_view token, size_t from = 0) {
  const char first = token[0];
  const bool pair = token.size() > 1;
  const size_t n = text.size();
  for (size_t i = from; i < n;) {
    const char c = text[i];
    if (c == first && (!pair || (i + 1 < n && text[i + 1] == token[1]))) return i;
    i += qv::Cp932CharLength(text, i);
  }
  return std::string_view::npos;
}

// Up to the first CR or LF (a line holds an LF only as its last byte).
std::string_view UpToLineEnd(std::string_view line) {
  size_t n = line.size();
  if (n > 0 && line[n - 1] == '\n') --n;
  const void* cr = std::memchr(line.data(), '\r', n);
  return line.substr(0, cr ? static_cast<size_t>(static_cast<const char*>(cr) - line.data()) : n);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (text[i] != prefix[i]) return false;
  return true;
}

// The brackets of an entry line, in one walk over its characters: the
// first full-width bracket of each kind, else the first ASCII one.
struct Brackets {
  size_t open = std::string_view::npos, openWidth = 0;
  size_t close = std::string_view::npos, closeWidth = 0;
};

Brackets FindBrackets(std::string_view line) {
  size_t wideOpen = std::string_view::npos, wideClose = wideOpen, asciiOpen = wideOpen, asciiClose = wideOpen;
  const size_t n = line.size();
  for (size_t i = kEntryMark.size(); i < n;) {
    const char c = line[i];
    if (qv::IsDBCSLeadByte(c) && i + 1 < n) {
      if (c == kWideOpen[0] && line[i + 1] == kWideOpen[1] && wideOpen == std::string_view::npos) wideOpen = i;
      if (c == kWideClose[0] && line[i + 1] == kWideClose[1] && wideClose == std::string_view::npos) wideClose = i;
      i += 2;
      continue;
    }
    if (c == '(' && asciiOpen == std::string_view::npos) asciiOpen = i;
    if (c == ')' && asciiClose == std::string_view::npos) asciiClose = i;
    ++i;
  }
  Brackets b;
  if (wideOpen != std::string_view::npos) b.open = wideOpen, b.openWidth = 2;
  else if (asciiOpen != std::string_view::npos) b.open = asciiOpen, b.openWidth = 1;
  if (wideClose != std::string_view::npos) b.close = wideClose, b.closeWidth = 2;
  else if (asciiClose != std::string_view::npos) b.close = asciiClose, b.closeWidth = 1;
  return b;
}

// At most max bytes of text, never half a pair.
std::string_view CutWhole(std::string_view text, size_t max) {
  if (text.size() <= max) return text;
  size_t i = 0;
  while (i < text.size()) {
    const size_t width = qv::Cp932CharLength(text, i);
    if (i + width > max) break;
    i += width;
  }
  return text.substr(0, i);
}

// The short name cut at its first blank (ASCII blank, tab or full-width blank).
std::string_view CutAtBlank(std::string_view text) {
  size_t end = std::min({FindAtCharStart(text, " "), FindAtCharStart(text, "\t"), FindAtCharStart(text, kWideBlank)});
  return text.substr(0, std::min(end, text.size()));
}

enum class EntryLine { kIgnored, kEntry, kInvalidName, kMalformed };

// The texts of a list's entries, copied one after another into a block as
// large as the list's bytes: every byte of a text comes from a byte of its
// own in the list, so the block never fills.
class TextBlock {
 public:
  explicit TextBlock(size_t size) : bytes_(size ? new char[size] : nullptr), size_(size) {}

  std::string_view Put(std::string_view text) {
    char* at = Reserve(text.size());
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    return std::string_view(at, text.size());
  }
  // Room for size bytes, filled by the caller.
  char* Reserve(size_t size) {
    char* at = bytes_.get() + used_;
    used_ += size;
    if (used_ > size_) std::abort();
    return at;
  }
  std::unique_ptr<char[]> Take() { return std::move(bytes_); }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
  size_t used_ = 0;
};

EntryLine ReadEntryLine(std::string_view line, ForumEntry* entry, TextBlock* block) {
  line = UpToLineEnd(line);
  const Brackets b = FindBrackets(line);
  if (b.open == std::string_view::npos || b.close == std::string_view::npos || b.close <= b.open) {
    return EntryLine::kIgnored;
  }
  const size_t open = b.open, close = b.close;
  const size_t inner = open + b.openWidth;
  const std::string_view bracketed = close > inner ? line.substr(inner, close - inner) : std::string_view();
  const std::string_view shortName = CutAtBlank(CutWhole(bracketed, kForumBracketBytes));
  if (shortName.empty()) return EntryLine::kIgnored;
  if (shortName.size() > kForumShortNameBytes) return EntryLine::kMalformed;
  const std::string_view between = line.substr(kEntryMark.size(), open - kEntryMark.size());
  entry->shortName = block->Put(shortName);
  entry->name = block->Put(TrimSpacesView(CutWhole(between, kForumNameBytes)));
  // The short name becomes file names and host commands: nothing but 0-9 and A-Z.
  return IsForumShortNameSyntax(shortName) ? EntryLine::kEntry : EntryLine::kInvalidName;
}

}  // namespace

ForumListRead ParseForumList(std::string_view bytes) {
  ForumListRead result;
  TextBlock block(bytes.size());
  std::string_view kind;
  // The entry in progress: its entry line was read and it owns the lines up
  // to the next empty or entry line. A listed one is already the last of the
  // entries, its description lines joined once when it ends.
  bool inEntry = false;
  bool listed = false;
  std::vector<std::string_view> description;
  size_t descriptionSize = 0;
  result.entries.reserve(bytes.size() / 128 + 16);
  const bool hasNul = std::memchr(bytes.data(), '\0', bytes.size()) != nullptr;
  auto finishEntry = [&] {
    if (inEntry && listed && descriptionSize > 0) {
      char* joined = block.Reserve(descriptionSize);
      result.entries.back().description = std::string_view(joined, descriptionSize);
      for (std::string_view piece : description) {
        std::memcpy(joined, piece.data(), piece.size());
        joined += piece.size();
      }
    }
    description.clear();
    descriptionSize = 0;
    inEntry = false;
  };
  for (size_t pos = 0; pos < bytes.size();) {
    // A line ends after its LF or after kForumListLineBytes bytes.
    const size_t room = std::min(bytes.size() - pos, kForumListLineBytes);
    const void* lf = std::memchr(bytes.data() + pos, '\n', room);
    const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - bytes.data()) + 1 : pos + room;
    const std::string_view raw = bytes.substr(pos, end - pos);
    pos = end;
    const std::string_view line = hasNul ? UpToNul(raw) : raw;
    if (inEntry) {
      // An empty line ends the description and is consumed; the next entry
      // line ends it and is read whole as that entry.
      if (raw[0] == '\r' || raw[0] == '\n') {
        finishEntry();
        continue;
      }
      if (!StartsWith(line, kEntryMark)) {
        if (listed) {
          const std::string_view piece = UpToLineEnd(line);
          if (!piece.empty()) {
            description.push_back(piece);
            descriptionSize += piece.size();
          }
        }
        continue;
      }
      finishEntry();
    }
    if (StartsWith(line, "[")) {
      const size_t close = FindAtCharStart(line, "]", 1);
      if (close != std::string_view::npos) kind = block.Put(line.substr(1, close - 1));
      continue;
    }
    if (!StartsWith(line, kEntryMark)) continue;
    ForumEntry& entry = result.entries.emplace_back();
    const EntryLine read = ReadEntryLine(line, &entry, &block);
    if (read != EntryLine::kEntry) result.entries.pop_back();
    if (read == EntryLine::kMalformed) {
      result.status = ForumListRead::Status::kMalformed;
      result.text = block.Take();
      return result;
    }
    if (read == EntryLine::kIgnored) continue;
    // A skipped entry (kInvalidName) still owns its description lines.
    inEntry = true;
    listed = read == EntryLine::kEntry;
    if (listed) result.entries.back().kind = kind;
  }
  finishEntry();
  result.text = block.Take();
  return result;
}

ForumListRead ReadForumListFile(const std::string& path) {
  ForumListRead failed;
  failed.status = ForumListRead::Status::kOpenFailed;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return failed;
  }
  // Read into a buffer kept between readings (the wizard reads the list each
  // time it opens), grown when the file grew meanwhile; a large one is let go.
  thread_local std::unique_ptr<char[]> buffer;
  thread_local size_t capacity = 0;
  const size_t want = S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) + 1 : 65536;
  if (capacity < want) {
    buffer.reset(new char[want]);
    capacity = want;
  }
  size_t have = 0;
  bool readError = false;
  for (;;) {
    if (have == capacity) {
      std::unique_ptr<char[]> grown(new char[capacity * 2]);
      std::memcpy(grown.get(), buffer.get(), have);
      buffer = std::move(grown);
      capacity *= 2;
    }
    const ssize_t got = read(fd, buffer.get() + have, capacity - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      readError = got < 0;
      break;
    }
    have += static_cast<size_t>(got);
  }
  close(fd);
  ForumListRead result = readError ? std::move(failed) : ParseForumList(std::string_view(buffer.get(), have));
  if (capacity > (size_t{4} << 20)) {
    buffer.reset();
    capacity = 0;
  }
  return result;
}

std::string ChooseForumListFile(const std::string& userPath, const std::string& shippedPath) {
  std::error_code error;
  const auto user = std::filesystem::last_write_time(userPath, error);
  if (error) return shippedPath;
  const auto shipped = std::filesystem::last_write_time(shippedPath, error);
  if (error) return userPath;
  return user >= shipped ? userPath : shippedPath;
}

bool ForumMatchesFilter(const ForumEntry& entry, std::string_view filter) {
  const qvstore::WordSearch search(filter, false);
  return search.IsEmpty() || search.Contains(entry.name) || search.Contains(entry.shortName);
}

ForumListIndex::ForumListIndex(const std::vector<ForumEntry>& entries) : entries_(&entries) {
  size_t size = 0;
  for (const ForumEntry& e : entries) size += e.name.size() + e.shortName.size() + 2;
  block_.reserve(size);
  starts_.reserve(entries.size() + 1);
  for (const ForumEntry& e : entries) {
    starts_.push_back(block_.size());
    // A name ends at a NUL as every text the search reads; an LF is a
    // character start, so no hit runs from one text into the next.
    block_ += UpToNul(e.name);
    block_ += '\n';
    block_ += e.shortName;
    block_ += '\n';
  }
  starts_.push_back(block_.size());
}

const std::vector<int>& ForumListIndex::Order(int column) const {
  column = column == 1 || column == 2 ? column : 0;
  std::vector<int>& order = orders_[column];
  if (order.size() != entries_->size()) {
    order.resize(entries_->size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    const std::vector<ForumEntry>& entries = *entries_;
    auto text = [&entries, column](int index) -> std::string_view {
      const ForumEntry& e = entries[static_cast<size_t>(index)];
      return column == 1 ? e.shortName : column == 2 ? e.kind : e.name;
    };
    std::stable_sort(order.begin(), order.end(), [&text](int a, int b) { return text(a) < text(b); });
  }
  return order;
}

std::vector<int> ForumListIndex::Filter(std::string_view filter, int sortColumn) const {
  const std::vector<int>& order = Order(sortColumn);
  const qvstore::WordSearch search(filter, false);
  if (search.IsEmpty()) return order;
  const std::vector<ForumEntry>& entries = *entries_;
  std::vector<char> shown(entries.size(), 0);
  size_t count = 0;
  // One pass over the block finds the entries whose bytes hold the filter;
  // each is then tested at its character starts.
  for (size_t from = 0; from < block_.size();) {
    const size_t at = search.FindBytes(block_, from);
    if (at == std::string_view::npos) break;
    const size_t k = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin()) - 1;
    if (k >= entries.size()) break;
    const ForumEntry& e = entries[k];
    if (search.Contains(e.name) || search.Contains(e.shortName)) {
      shown[k] = 1;
      ++count;
    }
    from = starts_[k + 1];
  }
  std::vector<int> result;
  result.reserve(count);
  for (int index : order)
    if (shown[static_cast<size_t>(index)]) result.push_back(index);
  return result;
}

std::vector<int> FilterForumList(const std::vector<ForumEntry>& entries, std::string_view filter, int sortColumn) {
  return ForumListIndex(entries).Filter(filter, sortColumn);
}

std::string ForumDescriptionText(const ForumEntry& entry) {
  if (!entry.description.empty()) return std::string(entry.description);
  std::string text(entry.name);
  text += "  (";
  text += entry.shortName;
  text += ")";
  return text;
}

}  // namespace qvdialogs
