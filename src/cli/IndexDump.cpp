/*
 * Turns an item list into text, as one flat line per record or as an indented tree. Both walks
 * hold the list's item lock, since they keep references to records while printing, and both
 * convert the CP932 texts to UTF-8. The flat form also escapes control bytes, so each record stays
 * on one line, and reads bodies from the body file when there is one.
 */
#include "cli/IndexDump.h"

#include <cstdio>

#include "platform/Cp932.h"
#include "platform/File.h"
#include "platform/FileTime.h"
#include "store/ItemArray.h"

namespace {

// Quoted UTF-8 form of a CP932 text; control bytes as \xNN so a line stays a line.
std::string Text(const std::string& cp932) {
  // Converting comes before escaping. In CP932 the second byte of a character can be 0x5C, the
  // backslash, and escaping first would split such a character; in UTF-8 the bytes of a multibyte
  // character are all 0x80 or higher.
  std::string utf8 = qv::Cp932ToUtf8(cp932);
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c < 0x20 || c == '"' || c == '\\' || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Home parties and patios use the key as a password, so it shows as "(set)". An empty key is
// handled first and prints as empty quotes for any kind, which tells a missing password from a set
// one.
std::string Key(const CItem& item) {
  std::string key = item.m_szKey;
  if (key.empty()) return "\"\"";
  if (item.m_nKind == KIND_HOME_PARTY || item.m_nKind == KIND_PATIO) return "(set)";
  return Text(key);
}

std::string Time(const FILETIME& t) { return FormatTimeForDump(t.dwLowDateTime, t.dwHighDateTime); }

}  // namespace

std::string FormatTimeForDump(uint32_t low, uint32_t high) {
  FILETIME ft{low, high};
  // Tested before the conversion because a zero FILETIME is itself a valid date, 1 January 1601.
  if (low == 0 && high == 0) return "-";
  SYSTEMTIME st;
  if (!qv::FileTimeToSystemTime(ft, &st)) return "?";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                st.wSecond);
  return buf;
}

void DumpList(std::ostream& out, CItemArray& list) {
  FILETIME search = list.m_timeLastSearch.load();
  out << "list count=" << list.GetCount() << " last_number=" << list.m_nLastNumber.load()
      << " has_unread=" << list.m_bHasUnread.load() << " first_pending=" << list.m_nFirstPending.load()
      << " next_unique_id=" << list.m_nNextUniqueId.load() << " marked=" << list.m_nMarked.load()
      << " outgoing=" << list.m_nOutgoing.load() << " last_search=" << Time(search) << "\n";
  const std::string bodyPath = list.GetDataFilePath();
  // Checked once for the whole list. A directory of that name also passes the existence test, so
  // it is ruled out separately.
  const bool hasBody = !bodyPath.empty() && qv::File::Exists(bodyPath) && !qv::File::IsDirectory(bodyPath);
  qv::CriticalSectionLock lock(list.m_csItems);
  for (int i = 0; i < list.GetCount(); ++i) {
    const CItem& r = *list.GetAt(i);
    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%08x", r.m_dwFlags);
    out << "[" << i << "] kind=" << r.m_nKind << " parent=" << r.m_nParent << " next=" << r.m_nNext
        << " prev=" << r.m_nPrev << " child=" << r.m_nFirstChild << " number=" << r.m_nNumber
        << " offset=" << r.m_nOffset << " size=" << r.m_nSize << " lines=" << r.m_nLines << " reserve=" << r.m_nReserve
        << " extra=" << r.m_nExtra << " extra2=" << r.m_nExtra2 << " template=" << r.m_nTemplate << " flags=" << flags
        << " link=" << r.m_nLink << " patrol=" << r.m_nPatrol << " uid=" << r.m_nUniqueId
        << " place_template=" << r.m_nPlaceTemplate << " spare=" << r.m_nSpare << " time=" << Time(r.m_time)
        << " time2=" << Time(r.m_time2) << " id=" << Text(r.m_szId) << " title=" << Text(r.m_szTitle)
        << " key=" << Key(r) << " name=" << Text(r.m_szName) << " user_id=" << Text(r.m_strUserID)
        << " file_path=" << Text(r.m_strFilePath);
    // The body, when the body file lies beside the index file.
    if (hasBody && r.m_nSize > 0 && r.m_nKind != KIND_MESSAGE_SHORTCUT) {
      // The size printed here is the number of bytes really read, for comparison with the recorded
      // size earlier in the line.
      std::string body;
      list.GetBodyText(&body, i);
      out << " body_size=" << body.size() << " body_first_line=" << Text(body.substr(0, body.find_first_of("\r\n")));
    }
    out << "\n";
  }
}

void PrintTree(std::ostream& out, CItemArray& list) {
  qv::CriticalSectionLock lock(list.m_csItems);
  for (int i = 0; i < list.GetCount(); ++i) {
    int depth = 0;
    // Walks up the parents until a negative index. An entry answering an answer to a top-level
    // message passes two entries and the head, so its depth is 3 and its indent 6 spaces. The
    // bound on depth ends the walk if the parents ever form a loop.
    for (int p = list.GetParent(i); p >= 0 && depth <= list.GetCount(); p = list.GetParent(p)) ++depth;
    const CItem& r = *list.GetAt(i);
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << "[" << i << "] " << qv::Cp932ToUtf8(r.m_szTitle)
        << "  (kind " << r.m_nKind;
    if (r.m_nNumber) out << ", no. " << r.m_nNumber;
    // A reservation of -1 means none, so 0 is printed as a real value.
    if (r.m_nReserve != -1) out << ", reservation " << r.m_nReserve;
    if (r.m_dwFlags & ITEM_MARKED) out << ", marked";
    if (r.m_dwFlags & ITEM_READ) out << ", read";
    out << ")\n";
  }
}
