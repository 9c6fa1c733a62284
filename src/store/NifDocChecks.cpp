// The checks before a patrol of what is reserved for sending, and the
// destination lists of mail.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "store/DbcsText.h"
#include "store/NifDoc.h"
#include "store/ReserveTexts.h"
#include "store/Syntax.h"

namespace {

// The two mail places are checked by CheckMailReservations, and every place from index 5 on by
// CheckPostReservations. The 5 of kReserveMail is a reservation value and has nothing to do with
// the place index 5 of kFirstPostPlace.
constexpr int kReceivedMailIndex = 2;
constexpr int kOutgoingMailIndex = 3;
constexpr int kFirstPostPlace = 5;
constexpr int kReserveMail = 5;
constexpr int kReservePost = 6;
// These limits are not all tested alike: kMaxPostLines is itself refused, while the other limits
// are the largest count that still passes.
constexpr int kMaxMailLines = 3000;
constexpr int kMaxForwardLines = 10;
constexpr int kLongMailLines = 270;
constexpr int kMaxPostLines = 300;
constexpr int kMaxHomePartyLines = 100;
constexpr int kPlainHomePartyLines = 20;
constexpr DWORD kAutoTitle = 0x10;

// The cast matters where char is signed: a CP932 lead byte such as 0x83 would be negative there,
// compare below 0x20 and make every Japanese destination fail.
bool HasControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

// A user ID: three capitals, five digits, then nothing but blanks.
bool IsUserIdToken(std::string_view token) {
  // This test must come first, because the loops index up to 7 and the last line starts at begin()
  // + 8.
  if (token.size() < 8) return false;
  for (size_t i = 0; i < 3; ++i)
    if (token[i] < 'A' || token[i] > 'Z') return false;
  for (size_t i = 3; i < 8; ++i)
    if (token[i] < '0' || token[i] > '9') return false;
  return std::all_of(token.begin() + 8, token.end(), [](char c) { return c == ' '; });
}

// The token must not be empty, since front() has no defined result then; ResolveDestinations skips
// empty tokens before it asks. The prefixes are case-sensitive. A match only spares the token the
// user ID test, not the one for control bytes.
bool TakenAsItIs(std::string_view token) {
  return token.front() == 'F' || token.substr(0, 5) == "INET:" || token.find('@') != std::string_view::npos ||
         token.substr(0, 4) == "PCV>" || token.substr(0, 4) == "NTT>";
}

// The status of a stored CP932 path: false when it does not convert or
// cannot be read.
bool StatStored(std::string_view stored, struct stat* st) {
  // A directory also gives true, so callers that need a regular file test S_ISREG themselves. The
  // contents of st count only after true.
  auto native = qv::Cp932ToUtf8Strict(stored);
  return native && !native->empty() && ::stat(native->c_str(), st) == 0;
}

// Paths are stored one to a line. Empty lines are dropped, so "a\n\nb\n" gives a and b, and a
// caller can take an empty result to mean that no file was named.
std::vector<std::string> AttachmentPaths(const std::string& text) {
  std::vector<std::string> paths;
  if (text.empty()) return paths;
  SplitString(paths, text, "\n");
  paths.erase(std::remove(paths.begin(), paths.end(), std::string()), paths.end());
  return paths;
}

}  // namespace

// The first entry whose name matches exactly wins; on FALSE the output is left as it was. strnlen
// bounds both fields because a name or ID that fills its array need not end in a zero byte.
BOOL CNifDoc::FindAddressBookID(std::string* out, std::string_view name) const {
  for (const auto& entry : m_addressBook) {
    if (entry && std::string_view(entry->m_szName, strnlen(entry->m_szName, sizeof entry->m_szName)) == name) {
      out->assign(entry->m_szID, strnlen(entry->m_szID, sizeof entry->m_szID));
      return TRUE;
    }
  }
  return FALSE;
}

// Turns a comma-separated list of names and addresses into the list to be sent. It returns 0 when
// all is well, 1 for a bad destination and 2 when the result would be too long; after 1 or 2 the
// output may hold the destinations resolved so far. A list of nothing but commas returns 0 with an
// empty output, which the caller has to catch.
int CNifDoc::ResolveDestinations(std::string* out, std::string_view list) const {
  out->clear();
  const std::string_view copy = list.substr(0, std::min(list.size(), kMaxDestinationBytes));
  size_t from = 0;
  // The <= is harmless at the end: substr accepts a start equal to the size and gives an empty
  // token, which is skipped. After the last token, from is size + 1 and the loop ends.
  while (from <= copy.size()) {
    size_t comma = copy.find(',', from);
    if (comma == std::string_view::npos) comma = copy.size();
    const std::string_view token = copy.substr(from, comma - from);
    from = comma + 1;
    if (token.empty()) continue;
    std::string value;
    // The address book comes first, so a name in it wins even when it looks like a user ID or an
    // address.
    if (FindAddressBookID(&value, token)) {
      // The book's ID is not tested further, only for bytes that would
      // become a second host command.
    } else if (TakenAsItIs(token)) {
      value.assign(token);
    } else if (m_bCheckMailDestinations && !IsUserIdToken(token)) {
      return 1;
    } else {
      value.assign(token);
    }
    // A book entry with an empty ID ends here too.
    if (value.empty() || HasControlByte(value)) return 1;
    const size_t separator = out->empty() ? 0 : 1;
    // The comma is counted before anything is appended, so the output can reach the limit exactly
    // but not pass it.
    if (out->size() + separator + value.size() > kMaxDestinationBytes) return 2;
    if (separator) *out += ',';
    *out += value;
  }
  return 0;
}

void CNifDoc::ShowItem(int treeIndex, int entry, BOOL properties) {
  if (m_pShell) m_pShell->ShowItem(treeIndex, entry, properties);
}

void CNifDoc::StopAt(int treeIndex, int index) { ShowItem(treeIndex, index, TRUE); }

// Returns TRUE when all reserved mail may go; otherwise it stops at the first entry that fails,
// after a message and after showing that entry. The hint to commit edits goes out before any list
// is opened, so that what the views store in answer is checked too. CheckPostReservations sends no
// such hint, which is one reason to run this check first.
BOOL CNifDoc::CheckMailReservations() {
  m_nLongMail.store(0);
  UpdateAllViews(HINT_COMMIT_EDITS, HintObject{});
  const std::string newTitle = qv::LoadString(IDS_NEW_MAIL_TITLE);
  for (int treeIndex : {kReceivedMailIndex, kOutgoingMailIndex}) {
    CItemArray* list = OpenPlaceListAt(treeIndex);
    if (!list) continue;
    // Every early exit inside the entry loop must go through this, or the use taken by
    // OpenPlaceListAt would not be given back.
    auto stop = [&](int index) {
      StopAt(treeIndex, index);
      ReleasePlaceList(list);
      return FALSE;
    };
    for (int i = 1; i < list->GetCount(); ++i) {
      const int kind = list->GetKind(i);
      if (kind != KIND_MAIL_TO_SEND && kind != KIND_MAIL_TO_FORWARD && kind != KIND_BINARY_MAIL_TO_SEND) continue;
      if (list->GetReservation(i) != kReserveMail) continue;
      const std::string title = list->GetTitle(i);
      const std::string destinations = list->GetUserID(i);
      std::string expanded;
      int result = destinations.empty() ? 1 : ResolveDestinations(&expanded, destinations);
      // Catches a list such as "," in which every token was empty.
      if (result == 0 && expanded.empty()) result = 1;
      if (result != 0) {
        qv::Ui().MessageBox(qv::LoadString(result == 2 ? IDS_DESTINATION_TOO_LONG : IDS_BAD_DESTINATION),
                            MB_OK | MB_ICONEXCLAMATION);
        return stop(i);
      }
      // The question is asked only while the title is still the default one. No is the default
      // button, and any answer but Yes stops the patrol.
      if (title == newTitle && qv::Ui().MessageBox(FormatString(IDS_TITLE_UNCHANGED, title),
                                                   MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
        return stop(i);
      }
      const std::string pathText = list->GetFilePath(i);
      // Binary mail needs a file name and a regular file behind the first path. It then leaves the
      // loop body, so neither the line limits nor m_nLongMail apply to it.
      if (kind == KIND_BINARY_MAIL_TO_SEND) {
        const std::vector<std::string> paths = AttachmentPaths(pathText);
        if (paths.empty()) {
          qv::Ui().MessageBox(FormatString(IDS_NO_FILE_NAME, title), MB_OK | MB_ICONEXCLAMATION);
          return stop(i);
        }
        struct stat st {};
        if (!StatStored(paths.front(), &st) || !S_ISREG(st.st_mode)) {
          qv::Ui().MessageBox(FormatString(IDS_FILE_NOT_FOUND, paths.front()), MB_OK | MB_ICONEXCLAMATION);
          return stop(i);
        }
        continue;
      }
      // 64 bits wide, so that the sizes of large attached files cannot overflow the sum.
      int64_t lines = list->GetLineCount(i);
      for (const std::string& path : AttachmentPaths(pathText)) {
        struct stat st {};
        if (!StatStored(path, &st)) {
          qv::Ui().MessageBox(FormatString(IDS_FILE_NOT_FOUND, path), MB_OK | MB_ICONEXCLAMATION);
          return stop(i);
        }
        // One line for each 45 bytes, rounded up, plus 4 more for each file. A file of 100 bytes
        // adds 144 / 45 + 4 = 7 lines, an empty one 4.
        lines += (static_cast<int64_t>(st.st_size) + 44) / 45 + 4;
      }
      // Every mail counts one line more, except a forward with the kAutoTitle flag; a name adds
      // another. A forward without the flag but with a name therefore has room for 8 lines of its
      // own.
      if (!(kind == KIND_MAIL_TO_FORWARD && (list->GetFlags(i) & kAutoTitle))) ++lines;
      if (!list->GetName(i).empty()) ++lines;
      // A forward passes with 10 lines and stops at 11; other mail passes with 3000.
      if (lines > kMaxMailLines || (kind == KIND_MAIL_TO_FORWARD && lines > kMaxForwardLines)) {
        qv::Ui().MessageBox(FormatString(IDS_TOO_MANY_LINES, title), MB_OK | MB_ICONEXCLAMATION);
        return stop(i);
      }
      // Set from 271 lines on. One long mail is enough: the value is cleared only at the start of
      // the check, not by a shorter mail that follows.
      if (lines > kLongMailLines) m_nLongMail.store(1);
    }
    ReleasePlaceList(list);
  }
  return TRUE;
}

// The counterpart for postings and uploads, with the same contract: FALSE after the first failure,
// which has been reported and shown by then.
BOOL CNifDoc::CheckPostReservations() {
  const int count = GetPlaceCount();
  if (count <= kFirstPostPlace) return TRUE;
  const std::string newPost = qv::LoadString(IDS_NEW_POST_TITLE);
  const std::string newUpload = qv::LoadString(IDS_NEW_UPLOAD_TITLE);
  for (int treeIndex = kFirstPostPlace; treeIndex < count; ++treeIndex) {
    const int placeKind = GetPlaceKind(treeIndex);
    // This comes before the test for pending entries, so a forum without an ID stops the patrol
    // even when nothing is reserved in it. No list is open yet, so there is nothing to release.
    if (placeKind == KIND_FORUM && GetPlaceId(treeIndex).empty()) {
      qv::Ui().MessageBox(FormatString(IDS_FORUM_NAME_EMPTY, GetPlaceTitle(treeIndex)), MB_OK | MB_ICONEXCLAMATION);
      StopAt(treeIndex, 0);
      return FALSE;
    }
    if (!(m_placeTree.GetFlags(treeIndex) & PLACE_HAS_PENDING)) continue;
    CItemArray* list = OpenPlaceListAt(treeIndex);
    if (!list) continue;
    auto stop = [&](int index) {
      StopAt(treeIndex, index);
      ReleasePlaceList(list);
      return FALSE;
    };
    const bool library = placeKind == KIND_LIBRARY;
    const bool homeParty = placeKind == KIND_HOME_PARTY;
    // FindFirstPending can be negative when nothing is pending; the lower bound of 1 covers that
    // and also keeps the scan off the head entry at 0.
    const int first = std::max(1, list->FindFirstPending());
    for (int i = first; i < list->GetCount(); ++i) {
      if (list->GetReservation(i) != kReservePost) continue;
      const int kind = list->GetKind(i);
      const std::string title = list->GetTitle(i);
      if (title == (kind == KIND_UPLOAD ? newUpload : newPost) &&
          qv::Ui().MessageBox(FormatString(IDS_TITLE_UNCHANGED, title),
                              MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
        return stop(i);
      }
      const std::vector<std::string> paths = AttachmentPaths(list->GetFilePath(i));
      int64_t lines = list->GetLineCount(i);
      // Library files are not part of the line count; they have their own, stricter test below.
      // For other entries a missing file stops here.
      if (kind != KIND_BINARY_MAIL_TO_SEND && !library) {
        for (const std::string& path : paths) {
          struct stat st {};
          if (!StatStored(path, &st)) {
            qv::Ui().MessageBox(FormatString(IDS_FILE_NOT_FOUND, path), MB_OK | MB_ICONEXCLAMATION);
            return stop(i);
          }
          lines += (static_cast<int64_t>(st.st_size) + 44) / 45 + 4;
        }
      }
      // 299 lines pass and 300 stop. In a home party 100 pass and 101 stop.
      if (lines >= kMaxPostLines || (homeParty && lines > kMaxHomePartyLines)) {
        qv::Ui().MessageBox(FormatString(IDS_TOO_MANY_LINES, title), MB_OK | MB_ICONEXCLAMATION);
        return stop(i);
      }
      // Only 21 to 100 lines get here with a question; up to 20 pass without one.
      if (homeParty && lines > kPlainHomePartyLines &&
          qv::Ui().MessageBox(FormatString(IDS_HOME_PARTY_LINES, title),
                              MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
        return stop(i);
      }
      // A library upload needs at least one path, and each path must lead to a regular file.
      if (library) {
        if (paths.empty()) {
          qv::Ui().MessageBox(FormatString(IDS_NO_FILE_NAME, title), MB_OK | MB_ICONEXCLAMATION);
          return stop(i);
        }
        for (const std::string& path : paths) {
          struct stat st {};
          if (!StatStored(path, &st) || !S_ISREG(st.st_mode)) {
            qv::Ui().MessageBox(FormatString(IDS_FILE_NOT_FOUND, path), MB_OK | MB_ICONEXCLAMATION);
            return stop(i);
          }
        }
        // For a library entry this field holds the search keys, so the message speaks of keys and
        // not of a user.
        if (list->GetUserID(i).empty()) {
          qv::Ui().MessageBox(FormatString(IDS_NO_SEARCH_KEYS, title), MB_OK | MB_ICONEXCLAMATION);
          return stop(i);
        }
      }
    }
    ReleasePlaceList(list);
  }
  return TRUE;
}
