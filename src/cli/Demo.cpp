#include "cli/Demo.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/IndexDump.h"
#include "platform/Cp932.h"
#include "platform/File.h"
#include "platform/FileTime.h"
#include "store/ItemArray.h"

namespace {

std::string Sjis(const char* utf8) { return qv::Utf8ToCp932(utf8); }

FILETIME At(int y, int mo, int d, int h, int mi) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  FILETIME ft{};
  qv::SystemTimeToFileTime(st, &ft);
  return ft;
}

std::string MakeUserFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quorvel-demo-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return {};
  std::string user = std::string(buf.data()) + "/ABC12345";
  return qv::File::CreateFolder(user) ? user : std::string();
}

void PrintPlaceFlags(std::ostream& out, DWORD flags) {
  out << "place flags:";
  struct {
    DWORD bit;
    const char* name;
  } names[] = {{PLACE_HAS_UNREAD, "unread"},
               {PLACE_HAS_PENDING, "pending"},
               {PLACE_HAS_MARKED, "marked"},
               {PLACE_HAS_OUTGOING, "outgoing"}};
  bool any = false;
  for (auto& n : names)
    if (flags & n.bit) {
      out << ' ' << n.name;
      any = true;
    }
  out << (any ? "\n" : " none\n");
}

}  // namespace

int RunDemo(std::ostream& out) {
  std::string folder = MakeUserFolder();
  if (folder.empty()) {
    out << "demo: cannot create a user folder\n";
    return 1;
  }
  // The place in the place tree: a home party with its password.
  std::string placeTitle = Sjis("パソコン通信ホームパーティ");
  CItem place(-1, -1, 0, 0, "HPDEMO", placeTitle.c_str(), KIND_HOME_PARTY, 0, FILETIME{}, "hp-pass", "", 0, 0, 1);

  // Its list: the head carries the index-file name as its id.
  const std::string indexName = "HPDEMO.AA0";
  CItemArray list;
  list.m_pPlace = &place;
  int head = list.AddItem(-1, 0, 0, indexName.c_str(), placeTitle.c_str(), KIND_HOME_PARTY, 0, FILETIME{},
                          "hp-pass", "", 0, 0);
  std::string t1 = Sjis("オフラインで読む会のお知らせ");
  std::string t2 = Sjis("RE:オフラインで読む会のお知らせ");
  std::string t3 = Sjis("RE:参加します（半角ｶﾀｶﾅもOK）");
  std::string t4 = Sjis("巡回の予約について");
  std::string n1 = Sjis("はなこ"), n2 = Sjis("たろう"), n3 = Sjis("じろう");
  int m1 = list.AddItem(head, 101, 0, "ABC00001", t1.c_str(), KIND_MESSAGE, 12, At(1997, 4, 30, 22, 15), "",
                        n1.c_str(), 0, 0);
  int m2 = list.AddItem(m1, 102, 0, "ABC00002", t2.c_str(), KIND_MESSAGE, 4, At(1997, 5, 1, 8, 2), "",
                        n2.c_str(), 0, 0);
  int m3 = list.AddItem(m2, 103, 0, "ABC00003", t3.c_str(), KIND_MESSAGE, 3, At(1997, 5, 1, 9, 40), "",
                        n3.c_str(), 0, 0);
  int m4 = list.AddItem(head, 104, 0, "ABC00001", t4.c_str(), KIND_MESSAGE, 0, At(1997, 5, 2, 23, 0), "",
                        n1.c_str(), 0, 0);
  list.SetLink(m2, 101);
  list.SetLink(m3, 102);
  list.MarkRead(m1);
  list.SetMark(m2);
  list.SetReservation(m4, ENTRY_RSV_READ);
  list.m_nLastNumber = 104;
  (void)m3;

  std::string indexPath = folder + "/" + indexName;
  if (list.Save(indexPath) != 1) {
    out << "demo: saving " << indexPath << " failed\n";
    return 1;
  }
  place.m_dwFlags = 0;  // the load sets the place's flags again from the list
  CItemArray loaded;
  int result = loaded.Load(indexPath, &place);
  if (result != 1) {
    out << "demo: loading " << indexPath << " answered " << result << "\n";
    return 1;
  }

  out << "user folder: " << folder << "\n";
  out << "index file:  " << indexPath << "\n\n";
  PrintTree(out, loaded);
  out << "\nrecords: " << loaded.GetCount() << "  marked: " << loaded.m_nMarked.load()
      << "  outgoing: " << loaded.m_nOutgoing.load() << "  first pending: " << loaded.m_nFirstPending.load() << "\n";
  out << "head key: " << (loaded.GetKey(0) == "hp-pass" ? "kept (scrambled in the file)" : "LOST") << "\n";
  PrintPlaceFlags(out, place.m_dwFlags);
  out << "tail: last number " << loaded.m_nLastNumber.load() << ", next unique id " << loaded.m_nNextUniqueId.load()
      << "\n";
  return 0;
}
