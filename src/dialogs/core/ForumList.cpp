#include "dialogs/core/ForumList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
    i += qv::IsDBCSLeadByte(c) && i + 1 < n ? 2 : 1;
  }
  return std::string_view::npos;
}

// A line as the C string it is read into: up to a NUL.
std::string_view UpToNul(std::string_view line) {
  const void* nul = std::memchr(line.data(), '\0', line.size());
  return nul ? line.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - line.data())) : line;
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
  size_t i = 0;
  while (i < text.size()) {
    const size_t width = qv::IsDBCSLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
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

EntryLine ReadEntryLine(std::string_view line, ForumEntry* entry) {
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
  entry->shortName = shortName;
  const std::string_view between = line.substr(kEntryMark.size(), open - kEntryMark.size());
  entry->name = TrimSpaces(CutWhole(between, kForumNameBytes));
  // The short name becomes file names and host commands: nothing but 0-9 and A-Z.
  return IsForumShortNameSyntax(shortName) ? EntryLine::kEntry : EntryLine::kInvalidName;
}

}  // namespace

ForumListRead ParseForumList(std::string_view bytes) {
  ForumListRead result;
  std::string kind;
  bool inEntry = false;
  bool listed = false;  // the entry in progress is in the result
  ForumEntry entry;
  std::vector<std::string_view> description;  // its lines, joined once at the end
  result.entries.reserve(bytes.size() / 256);
  const bool hasNul = std::memchr(bytes.data(), '\0', bytes.size()) != nullptr;
  auto finishEntry = [&] {
    if (inEntry && listed) {
      size_t size = 0;
      for (std::string_view piece : description) size += piece.size();
      entry.description.reserve(size);
      for (std::string_view piece : description) entry.description += piece;
      result.entries.push_back(std::move(entry));
    }
    description.clear();
    entry = ForumEntry{};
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
      if (!raw.empty() && (raw[0] == '\r' || raw[0] == '\n')) {
        finishEntry();
        continue;
      }
      if (!StartsWith(line, kEntryMark)) {
        if (listed) description.push_back(UpToLineEnd(line));
        continue;
      }
      finishEntry();
    }
    if (StartsWith(line, "[")) {
      const size_t close = FindAtCharStart(line, "]", 1);
      if (close != std::string_view::npos) kind = std::string(line.substr(1, close - 1));
      continue;
    }
    if (!StartsWith(line, kEntryMark)) continue;
    const EntryLine read = ReadEntryLine(line, &entry);
    if (read == EntryLine::kMalformed) {
      result.status = ForumListRead::Status::kMalformed;
      return result;
    }
    if (read == EntryLine::kIgnored) {
      entry = ForumEntry{};
      continue;
    }
    // A skipped entry (kInvalidName) still owns its description lines.
    inEntry = true;
    listed = read == EntryLine::kEntry;
    entry.kind = kind;
  }
  finishEntry();
  return result;
}

ForumListRead ReadForumListFile(const std::string& path) {
  ForumListRead failed;
  failed.status = ForumListRead::Status::kOpenFailed;
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return failed;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return failed;
  // Read straight into the text, grown when the file grew meanwhile.
  std::string bytes;
  const auto size = std::filesystem::file_size(path, error);
  size_t have = 0;
  bytes.resize(error ? 65536 : static_cast<size_t>(size) + 1);
  for (size_t got; (got = std::fread(bytes.data() + have, 1, bytes.size() - have, in)) > 0;) {
    have += got;
    if (have == bytes.size()) bytes.resize(bytes.size() * 2);
  }
  bytes.resize(have);
  const bool readError = std::ferror(in) != 0;
  std::fclose(in);
  if (readError) return failed;
  return ParseForumList(bytes);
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
    auto text = [&entries, column](int index) -> const std::string& {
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
  if (!entry.description.empty()) return entry.description;
  return entry.name + "  (" + entry.shortName + ")";
}

}  // namespace qvdialogs
