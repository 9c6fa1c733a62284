/*
 * Runs the item store against real files in a temporary user folder and prints results for a
 * reader to check. A home party's list is filled, released so that it is saved, then opened again
 * and printed from what was loaded. A conference room then goes through a delete with compaction
 * and a renumbering, and its bodies are read back after each. Last come an index file with bad
 * content and a renumbering during a patrol, followed by the event log. The stages build on one
 * another through the shared document and its place tree, so they cannot be reordered freely.
 */
#include "cli/Demo.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/IndexDump.h"
#include "platform/Cp932.h"
#include "platform/File.h"
#include "platform/FileTime.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "textview/core/ComDoc.h"

namespace {

std::string Sjis(const char* utf8) { return qv::Utf8ToCp932(utf8); }

// Month and day count from 1: At(1997, 4, 30, 22, 15) is 30 April 1997, 22:15.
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

// Returns an empty string on failure. The path has no trailing slash, and RunDemo relies on that
// when it cuts folder.size() + 1 characters to show a path relative to the folder.
std::string MakeUserFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quorvel-demo-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return {};
  std::string user = std::string(buf.data()) + "/ABC12345";
  return qv::File::CreateFolder(user) ? user : std::string();
}

// Prints the names of the set bits in table order. Bits outside the table are ignored, so a value
// with just such bits prints "none".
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

// Appends an entry with its body, as the patrol does: the body at the end of
// the body file, the record with its offset, size and lines.
int AppendEntry(CItemArray& list, int parent, int number, const std::string& id, const std::string& title,
                const std::string& name, FILETIME time, const std::string& body) {
  int offset = 0, size = 0, lines = 0;
  // An empty body leaves the file unopened and offset, size and lines at 0; PrintBodies later
  // skips such an entry.
  if (!body.empty()) {
    // Zero means success. The file stays open after the write, so a run of appends shares it and
    // the caller ends with CloseDataFile.
    if (list.OpenDataFile() != 0) return -1;
    // The position has to be taken before the write, since it is where this body starts.
    offset = list.GetDataPosition();
    size = list.WriteDataString(body);
    if (size < 0) return -1;
    // Counts line feeds, so a body of two lines ending in CR LF gives 2. A CP932 trail byte is
    // 0x40 or higher and cannot be mistaken for one.
    for (char c : body) lines += c == '\n';
  }
  CItem item(parent, -1, number, offset, id.c_str(), title.c_str(), KIND_MESSAGE, lines, time, "", name.c_str(), 0, 0,
             0);
  // The constructor takes the offset and the line count but not the size, which is set separately.
  item.m_nSize = size;
  CItemRecord rec;
  // For an append the index names the parent: passing m1 puts the new entry below it. For
  // UpdateItem in RunDemo the same field names the record to change.
  rec.m_nIndex = parent;
  rec.m_pItem = &item;
  rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_KIND |
                 ITEM_FIELD_ID | ITEM_FIELD_TITLE | ITEM_FIELD_NAME | ITEM_FIELD_TIME;
  return list.AppendItem(&rec);
}

// Without a line break the search gives npos, and substr then returns the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

void PrintBodies(std::ostream& out, CItemArray& list) {
  // Starts at 1 because record 0 is the list's head.
  for (int i = 1; i < list.GetCount(); ++i) {
    if (list.GetSize(i) <= 0) continue;
    std::string body;
    list.GetBodyText(&body, i);
    // Prints the bytes read next to the size on record, so a body that comes back short shows up.
    out << "  no. " << list.GetNumber(i) << " at " << list.GetBodyOffset(i) << ", " << body.size() << " of "
        << list.GetSize(i) << " bytes: " << qv::Cp932ToUtf8(FirstLine(body)) << "\n";
  }
}

// Gives -1 when the file cannot be opened, which keeps that case apart from an empty file.
long FileSize(const std::string& path) {
  qv::File file;
  if (!file.Open(path, qv::File::modeRead | qv::File::shareDenyNone)) return -1;
  return static_cast<long>(file.GetLength());
}

const char* Present(const std::string& path) { return qv::File::Exists(path) ? "present" : "gone"; }

}  // namespace

int RunDemo(std::ostream& out) {
  std::string folder = MakeUserFolder();
  if (folder.empty()) {
    out << "demo: cannot create a user folder\n";
    return 1;
  }
  CNifDoc doc;
  UseCompositionDocuments(doc);
  doc.SetUserFolder(folder);
  SetOpenDocument(&doc);

  // The place tree: the root, a home party with its password, and a forum's
  // conference with one room.
  CItemArray& tree = doc.GetPlaceTree();
  // Parent -1 makes this the root, at index 0. The index each add returns serves as the parent of
  // deeper entries, as conference does for the room.
  tree.AddItemDefaults(-1, 0, 0, "", "NIFTY-Serve", KIND_ROOT, 0);
  std::string placeTitle = Sjis("パソコン通信ホームパーティ");
  // AddItem is used here rather than AddItemDefaults because the place needs its password, which
  // the shorter call does not take.
  const int party =
      tree.AddItem(0, 0, 0, "HPDEMO", placeTitle.c_str(), KIND_HOME_PARTY, 0, FILETIME{}, "hp-pass", "", 0, 0);
  const int conference = tree.AddItemDefaults(0, 0, 0, "FDEMO", Sjis("電子会議").c_str(), KIND_CONFERENCE_FOLDER, 0);
  const int room = tree.AddItemDefaults(conference, 5, 0, "FDEMO", Sjis("雑談の部屋").c_str(), KIND_CONFERENCE, 0);
  CItem* place = tree.GetAt(party);

  // The home party's list, new in the cache: its head carries the index-file
  // name as its id, and the place's password.
  CItemArray* list = doc.OpenOrCreatePlaceList(place);
  if (!list) {
    out << "demo: the list cache gave no list\n";
    return 1;
  }
  {
    CItem head;
    head.m_nKind = KIND_HOME_PARTY;
    head.SetKey("hp-pass");
    head.SetTitle(placeTitle.c_str());
    CItemRecord rec;
    rec.m_nIndex = 0;
    rec.m_pItem = &head;
    // The id is left out of the mask because the head already carries the index-file name there.
    rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_KEY | ITEM_FIELD_TITLE;
    list->UpdateItem(&rec);
  }
  // Copied while the list is still held, because the path is built from it after the list has been
  // released.
  const std::string indexName = list->GetIndexFileName();
  std::string t1 = Sjis("オフラインで読む会のお知らせ");
  std::string t2 = Sjis("RE:オフラインで読む会のお知らせ");
  std::string t3 = Sjis("RE:参加します（半角ｶﾀｶﾅもOK）");
  std::string t4 = Sjis("巡回の予約について");
  std::string n1 = Sjis("はなこ"), n2 = Sjis("たろう"), n3 = Sjis("じろう");
  // The entries form a chain and a single: 102 below 101, 103 below 102, and 104 directly under
  // the head with no body.
  int m1 = AppendEntry(*list, 0, 101, "ABC00001", t1, n1, At(1997, 4, 30, 22, 15),
                       Sjis("来週の土曜日にオフラインで読む会を開きます。\r\n場所は追ってお知らせします。\r\n"));
  int m2 = AppendEntry(*list, m1, 102, "ABC00002", t2, n2, At(1997, 5, 1, 8, 2),
                       Sjis("参加します。\r\n楽しみにしています。\r\n"));
  int m3 = AppendEntry(*list, m2, 103, "ABC00003", t3, n3, At(1997, 5, 1, 9, 40), Sjis("私も行きます。\r\n"));
  int m4 = AppendEntry(*list, 0, 104, "ABC00001", t4, n1, At(1997, 5, 2, 23, 0), "");
  list->CloseDataFile();
  if (m1 < 0 || m2 < 0 || m3 < 0 || m4 < 0) {
    out << "demo: appending the entries failed\n";
    return 1;
  }
  // Links hold the number of the answered message, not its index: entry 102 answers 101.
  list->SetLink(m2, 101);
  list->SetLink(m3, 102);
  list->MarkRead(m1);
  list->SetMark(m2);
  list->SetReservation(m4, ENTRY_RSV_READ);
  // The highest number appended above. It is printed again from the reloaded list as a check that
  // it was saved.
  list->m_nLastNumber = 104;
  // The last use goes: the list is saved and leaves the cache.
  doc.ReleasePlaceList(list);

  std::string indexPath, bodyPath;
  doc.GetUserFilePath(&indexPath, indexName);
  doc.MakeTextFileName(&bodyPath, "HPDEMO", KIND_HOME_PARTY, 0);
  // Clearing the flags first shows that the printed ones come from the load and are not left over
  // from filling the list.
  place->m_dwFlags = 0;  // the load sets the place's flags again from the list
  CItemArray* loaded = doc.OpenPlaceList(place);
  if (!loaded) {
    out << "demo: opening " << indexPath << " again failed\n";
    return 1;
  }

  out << "user folder: " << folder << "\n";
  out << "index file:  " << indexPath << "\n";
  out << "body file:   " << bodyPath << "\n\n";
  PrintTree(out, *loaded);
  out << "\nrecords: " << loaded->GetCount() << "  marked: " << loaded->m_nMarked.load()
      << "  outgoing: " << loaded->m_nOutgoing.load() << "  first pending: " << loaded->m_nFirstPending.load() << "\n";
  // Compares the key after the save and load, so it tests the round trip through the file, not the
  // value in memory.
  out << "head key: " << (loaded->GetKey(0) == "hp-pass" ? "kept (scrambled in the file)" : "LOST") << "\n";
  PrintPlaceFlags(out, place->m_dwFlags);
  out << "tail: last number " << loaded->m_nLastNumber.load() << ", next unique id " << loaded->m_nNextUniqueId.load()
      << "\n";
  out << "\nbodies read back:\n";
  PrintBodies(out, *loaded);
  doc.ReleasePlaceList(loaded);

  // The room: three messages, then the middle one is deleted and its body
  // cut out of the body file.
  CItemArray* roomList = doc.OpenOrCreatePlaceListAt(room);
  if (!roomList) return 1;
  // The three texts have different lengths, 56, 96 and 136 bytes in CP932, so a body read at a
  // wrong offset after the compaction is easy to see.
  for (int n = 1; n <= 3; ++n)
    AppendEntry(*roomList, 0, n, "XYZ0000" + std::to_string(n), Sjis("雑談") + std::to_string(n), n2,
                At(1997, 6, n, 12, 0),
                Sjis("雑談の本文 ") + std::to_string(n) + "\r\n" + std::string(40 * n, '.') + "\r\n");
  roomList->CloseDataFile();
  std::string roomBody;
  doc.MakeTextFileName(&roomBody, "FDEMO", KIND_CONFERENCE, 5);
  out << "\nroom no. 5 before the delete (" << roomList->GetDataFilePath().substr(folder.size() + 1) << "):\n";
  PrintBodies(out, *roomList);
  // DeleteItem takes an index, so the message number is looked up first.
  roomList->DeleteItem(roomList->FindByNumber(2));
  out << "room no. 5 after deleting no. 2 (compacted to " << FileSize(roomBody) << " bytes):\n";
  PrintBodies(out, *roomList);
  // Each remaining body must start with the text built from its own record's number. If the offset
  // of no. 3 were not moved back when no. 2 is cut out, its first line would not match.
  bool intact = true;
  for (int i = 1; i < roomList->GetCount(); ++i) {
    std::string body;
    roomList->GetBodyText(&body, i);
    intact = intact && FirstLine(body) == Sjis("雑談の本文 ") + std::to_string(roomList->GetNumber(i));
  }
  out << (intact ? "later bodies intact\n" : "LATER BODIES DAMAGED\n");
  doc.ReleasePlaceList(roomList);

  // The room is kept under a free number, its files with it.
  doc.RenumberPlaceFiles(room);
  std::string oldIndex, newIndex, newName;
  // The old name is written out because the tree already holds the new number, and the new name is
  // built from that.
  doc.GetUserFilePath(&oldIndex, "FDEMO.MF0");
  CNifDoc::MakeIndexFileName(&newName, "FDEMO", KIND_CONFERENCE, tree.GetNumber(room));
  doc.GetUserFilePath(&newIndex, newName);
  out << "\nrenumbered: room no. 5 is now no. " << tree.GetNumber(room) << ", filed as " << newName << " ("
      << Present(newIndex) << ", body " << Present(CItemArray::BodyPathOf(newIndex)) << "); FDEMO.MF0 "
      << Present(oldIndex) << "\n";
  // Uses the call without "OrCreate", because the point is to find the renamed files, not to start
  // a new list.
  CItemArray* renumbered = doc.OpenPlaceListAt(room);
  if (renumbered) {
    PrintBodies(out, *renumbered);
    doc.ReleasePlaceList(renumbered);
  }

  // An unreadable index file: the patrol still gets a list, the file is kept.
  const int notices = tree.AddItemDefaults(0, 0, 0, "FDEMO", Sjis("お知らせ").c_str(), KIND_FORUM_NOTICES, 0);
  std::string noticesIndex;
  doc.GetUserFilePath(&noticesIndex, "FDEMO.IA0");
  {
    // The inner block ends the file object's life before the list is opened from the same path.
    // The 12 is the length of the text without its terminating null.
    qv::File bad;
    if (bad.Open(noticesIndex, qv::File::modeCreate | qv::File::modeWrite)) bad.Write("not an index", 12);
  }
  if (CItemArray* fresh = doc.OpenOrCreatePlaceListAt(notices)) doc.ReleasePlaceList(fresh);
  // Refused during an auto patrol.
  doc.m_bPatrolRunning = true;
  // No result is looked at here; what the call logs is printed below with the other events.
  doc.RenumberPlaceFiles(room);
  doc.m_bPatrolRunning = false;

  out << "\nevent log (image 15 error, 14 information):\n";
  for (int i = 0; i < doc.GetEventCount(); ++i) {
    const CEventEntry* e = doc.GetEvent(i);
    out << "  [" << e->m_nImage << "] " << qv::Cp932ToUtf8(e->m_strText) << "\n";
  }
  SetOpenDocument(nullptr);
  return 0;
}
