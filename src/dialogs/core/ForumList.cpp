#include "dialogs/core/ForumList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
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

// The first place where token starts at a character start of text, npos when none.
size_t FindAtCharStart(std::string_view text, std::string_view token, size_t from = 0) {
  for (size_t i = from; i < text.size();) {
    if (text.compare(i, token.size(), token) == 0) return i;
    i += qv::IsDBCSLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
  }
  return std::string_view::npos;
}

// A line as the C string it is read into: up to a NUL.
std::string_view UpToNul(std::string_view line) { return line.substr(0, line.find('\0')); }

// Up to the first CR or LF.
std::string_view UpToLineEnd(std::string_view line) { return line.substr(0, line.find_first_of("\r\n")); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The first bracket of a pair: the full-width one, else the ASCII one; its
// position and width.
bool FindBracket(std::string_view line, std::string_view wide, char ascii, size_t* at, size_t* width) {
  size_t pos = FindAtCharStart(line, wide, kEntryMark.size());
  if (pos != std::string_view::npos) {
    *at = pos;
    *width = wide.size();
    return true;
  }
  pos = FindAtCharStart(line, std::string_view(&ascii, 1), kEntryMark.size());
  if (pos == std::string_view::npos) return false;
  *at = pos;
  *width = 1;
  return true;
}

// The short name cut at its first blank (ASCII blank, tab or full-width blank).
std::string CutAtBlank(std::string_view text) {
  size_t end = std::min({FindAtCharStart(text, " "), FindAtCharStart(text, "\t"), FindAtCharStart(text, kWideBlank)});
  return std::string(text.substr(0, std::min(end, text.size())));
}

enum class EntryLine { kIgnored, kEntry, kInvalidName, kMalformed };

EntryLine ReadEntryLine(std::string_view line, ForumEntry* entry) {
  line = UpToLineEnd(line);
  size_t open = 0, openWidth = 0, close = 0, closeWidth = 0;
  if (!FindBracket(line, kWideClose, ')', &close, &closeWidth)) return EntryLine::kIgnored;
  if (!FindBracket(line, kWideOpen, '(', &open, &openWidth)) return EntryLine::kIgnored;
  if (close <= open) return EntryLine::kIgnored;
  const size_t inner = open + openWidth;
  const std::string_view bracketed = close > inner ? line.substr(inner, close - inner) : std::string_view();
  const std::string shortName = CutAtBlank(CopyTextDbcsSafe(bracketed, kForumBracketBytes + 1));
  if (shortName.empty()) return EntryLine::kIgnored;
  if (shortName.size() > kForumShortNameBytes) return EntryLine::kMalformed;
  entry->shortName = shortName;
  const std::string_view between = line.substr(kEntryMark.size(), open - kEntryMark.size());
  entry->name = TrimSpaces(CopyTextDbcsSafe(between, kForumNameBytes + 1));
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
  auto finishEntry = [&] {
    if (inEntry && listed) result.entries.push_back(std::move(entry));
    entry = ForumEntry{};
    inEntry = false;
  };
  for (size_t pos = 0; pos < bytes.size();) {
    size_t end = bytes.find('\n', pos);
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    end = std::min(end, pos + kForumListLineBytes);
    const std::string_view raw = bytes.substr(pos, end - pos);
    pos = end;
    const std::string_view line = UpToNul(raw);
    if (inEntry) {
      // An empty line ends the description and is consumed; the next entry
      // line ends it and is read whole as that entry.
      if (!raw.empty() && (raw[0] == '\r' || raw[0] == '\n')) {
        finishEntry();
        continue;
      }
      if (!StartsWith(line, kEntryMark)) {
        if (listed) entry.description += UpToLineEnd(line);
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
  std::ifstream in(path, std::ios::binary);
  if (!in) return failed;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return failed;
  return ParseForumList(bytes.view());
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

std::vector<int> FilterForumList(const std::vector<ForumEntry>& entries, std::string_view filter, int sortColumn) {
  const qvstore::WordSearch search(filter, false);
  std::vector<int> shown;
  shown.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const ForumEntry& e = entries[i];
    if (search.IsEmpty() || search.Contains(e.name) || search.Contains(e.shortName))
      shown.push_back(static_cast<int>(i));
  }
  auto column = [&entries, sortColumn](int index) -> const std::string& {
    const ForumEntry& e = entries[static_cast<size_t>(index)];
    return sortColumn == 1 ? e.shortName : sortColumn == 2 ? e.kind : e.name;
  };
  std::stable_sort(shown.begin(), shown.end(), [&column](int a, int b) { return column(a) < column(b); });
  return shown;
}

std::string ForumDescriptionText(const ForumEntry& entry) {
  if (!entry.description.empty()) return entry.description;
  return entry.name + "  (" + entry.shortName + ")";
}

}  // namespace qvdialogs
