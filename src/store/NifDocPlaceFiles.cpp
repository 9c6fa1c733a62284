// The names of a user's files, the numbered files, and the operations that
// empty, renumber and rename the files of a place.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Cp932.h"
#include "platform/File.h"
#include "platform/UiServices.h"
#include "store/NifDoc.h"
#include "store/PlaceIdChecks.h"
#include "store/StoreEvents.h"

namespace {

using qv::CriticalSectionLock;
using qv::File;

// The four bytes kept back are the dot, the kind letter and the two number characters that
// MakeIndexFileName puts after the id.
constexpr size_t kMaxPlaceIdBytes = CNifDoc::kMaxIndexName - 4;
// 1,144 would give the number digit '\'.
constexpr int kMaxPlaceNumber = 1143;
// The largest number that fits the six digits of the "%06d" patterns.
constexpr int kMaxFileCounter = 999999;
// Closed conference rooms are kept under these numbers.
constexpr int kFirstClosedRoom = 21;
constexpr int kLastClosedRoom = 259;

// The kind letter of the index file, 0 for a kind without place files.
char IndexKindLetter(int kind) {
  // The letters go in steps of two because MakeTextFileName takes the next one for the body file:
  // kind 0 has 'A' and 'B', kind 12 'Y' and 'Z', kind 13 '2' and '3'.
  if (kind == KIND_FORUM) return '0';
  if (kind >= 0 && kind <= 12) return static_cast<char>('A' + 2 * kind);
  if (kind >= 13 && kind <= 15) return static_cast<char>('0' + 2 * (kind - 12));
  if (kind == KIND_CLIP_SERVICE) return 'a';
  return 0;
}

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// No byte of the id may make a path of it: no '/', no '\' outside a
// two-byte character, no control byte, and only whole CP932 characters.
bool IsPlaceIdUsable(std::string_view id) {
  if (id.size() > kMaxPlaceIdBytes) return false;
  bool ascii = true;
  for (size_t i = 0; i < id.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(id[i]);
    if (c >= 0x80) {
      ascii = false;
      if (!qv::IsDBCSLeadByte(c)) continue;  // half-width katakana; checked by the conversion
      if (i + 1 >= id.size()) return false;
      const unsigned char t = static_cast<unsigned char>(id[i + 1]);
      // A second byte of 0x5C is part of the character and passes here, while a '\' standing alone
      // is refused below. A '/' (0x2F) is under 0x40 and so can't hide as a second byte.
      if (t < 0x40 || t == 0x7F || t > 0xFC) return false;
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  }
  // The scan tests only byte ranges; the strict conversion then refuses pairs that stand for no
  // character. A pure ASCII id, the empty one included, needs no conversion.
  return ascii || qv::Cp932ToUtf8Strict(id).has_value();
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The root keeps its slash: "/X" gives "/", "/D/X" gives "/D", and a bare name gives ".".
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

// ---------------------------------------------------------------------------
// Names

void CNifDoc::SetUserFolder(const std::string& folder) {
  std::lock_guard lock(m_folderMutex);
  m_strUserFolder = folder;
  // File names are appended to the folder directly, so it must end in a slash. An empty folder
  // stays empty and doesn't turn into the root.
  if (!m_strUserFolder.empty() && m_strUserFolder.back() != '/') m_strUserFolder += '/';
}

std::string CNifDoc::GetUserFolder() const {
  std::lock_guard lock(m_folderMutex);
  return m_strUserFolder;
}

// Place names are held in CP932 and paths on disk in UTF-8. ASCII is the same in both and skips
// the conversion. On false the output is empty.
bool CNifDoc::GetUserFilePath(std::string* out, std::string_view name) const {
  out->clear();
  if (IsAscii(name)) {
    *out = GetUserFolder() + std::string(name);
    return true;
  }
  std::optional<std::string> converted = qv::Cp932ToUtf8Strict(name);
  if (!converted) return false;
  *out = GetUserFolder() + *converted;
  return true;
}

// Writes at most kMaxIndexName bytes with no terminating zero, so the caller has to use the
// returned length. 0 means that no name can be made and nothing was written.
size_t CNifDoc::MakeIndexFileName(char* out, std::string_view id, int kind, int number) {
  // Clip folders are filed like mail folders with number 0, so only the id tells their files
  // apart.
  if (kind == KIND_CLIP_FOLDER) {
    kind = KIND_MAIL_FOLDER;
    number = 0;
  }
  const char kindLetter = IndexKindLetter(kind);
  if (!kindLetter || number < 0 || number > kMaxPlaceNumber || !IsPlaceIdUsable(id)) return 0;
  std::memcpy(out, id.data(), id.size());
  // The number is split in base 26, low digit first: id "ABC" of kind 0 with number 30 gives
  // "ABC.AE1", and 1143 ends in "Z[".
  char* at = out + id.size();
  *at++ = '.';
  *at++ = kindLetter;
  *at++ = static_cast<char>('A' + number % 26);
  *at++ = static_cast<char>('0' + number / 26);
  return static_cast<size_t>(at - out);
}

bool CNifDoc::MakeIndexFileName(std::string* out, std::string_view id, int kind, int number) {
  char name[kMaxIndexName];
  const size_t n = MakeIndexFileName(name, id, kind, number);
  out->assign(name, n);
  return n != 0;
}

bool CNifDoc::MakeTextFileName(std::string* out, std::string_view id, int kind, int number) const {
  std::string name;
  if (!MakeIndexFileName(&name, id, kind, number)) {
    out->clear();
    return false;
  }
  // The kind letter is third from the end whatever the length of the id: "ABC.AE1" becomes
  // "ABC.BE1".
  name[name.size() - 3] = static_cast<char>(name[name.size() - 3] + 1);
  return GetUserFilePath(out, name);
}

int CNifDoc::NewNumber(int* counter, const char* pattern) {
  // Held over the whole search, so two threads can't be given the same number. No file is created
  // here; the advanced counter is what keeps the number from being handed out again at once.
  std::lock_guard lock(m_counterMutex);
  int n = *counter;
  char name[32];
  std::string path;
  // One full round at most: when every name is taken there is no number.
  for (int tries = 0; tries < kMaxFileCounter; ++tries) {
    // After 999999, or from a negative counter, the search goes on at 1. 0 is never given out, as
    // it tells the caller of failure.
    n = n >= kMaxFileCounter || n < 0 ? 1 : n + 1;
    std::snprintf(name, sizeof name, pattern, n);
    if (GetUserFilePath(&path, name) && !File::Exists(path)) {
      *counter = n;
      return n;
    }
  }
  const std::string what = pattern;
  PostEventToMainFrame(IDS_NO_FREE_NUMBER, &what);
  return 0;
}

// The patterns are whole file names. Composed documents and clip folders both begin with "~C" and
// differ by their extension, so each needs its own counter.
int CNifDoc::NewComposedNumber() { return NewNumber(&m_nComposedCounter, "~C%06d.MSG"); }
int CNifDoc::NewTemplateNumber() { return NewNumber(&m_nTemplateCounter, "~T%06d.MSG"); }
int CNifDoc::NewMailFolderNumber() { return NewNumber(&m_nMailFolderCounter, "~M%06d.4A0"); }
int CNifDoc::NewClipFolderNumber() { return NewNumber(&m_nClipFolderCounter, "~C%06d.4A0"); }

// Only the index file is looked for; a body file without its index counts as no files.
BOOL CNifDoc::PlaceFilesExist(int treeIndex) {
  const CItem* place = m_placeTree.GetAt(treeIndex);
  if (!place) return FALSE;
  const PlaceFields f = ReadPlace(place);
  if (f.kind < 0 && f.kind != KIND_FORUM) return FALSE;
  std::string name, path;
  if (!MakeIndexFileName(&name, f.id, f.kind, f.number) || !GetUserFilePath(&path, name)) return FALSE;
  return File::Exists(path) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Moves

bool CNifDoc::MovePlaceFiles(const std::string& fromIndex, const std::string& toIndex, bool moveIndex) {
  struct Move {
    std::string from, to;
  };
  const std::string fromBody = CItemArray::BodyPathOf(fromIndex), toBody = CItemArray::BodyPathOf(toIndex);
  // Never over another file: the names may belong to another place.
  if (File::Exists(toIndex) || File::Exists(toBody)) return false;
  std::vector<Move> moves;
  if (moveIndex && File::Exists(fromIndex)) moves.push_back({fromIndex, toIndex});
  if (!fromBody.empty() && File::Exists(fromBody)) moves.push_back({fromBody, toBody});
  // A place that has nothing on disk yet is moved successfully, so its new name can still be taken
  // over.
  if (moves.empty()) return true;
  const std::string folder = FolderOf(toIndex);

  // The new names are made first as second names of the same files, so the
  // old pair stays whole until the new pair is; only then do the old names
  // go. A crash leaves one whole pair at least.
  size_t linked = 0;
  while (linked < moves.size() && File::Link(moves[linked].from, moves[linked].to)) {
    ++linked;
    qv::FilePoint("rename.linked");
  }
  if (linked == moves.size()) {
    // The new names must be on disk before an old one is removed, or a crash could lose both.
    File::SyncFolder(folder);
    for (const Move& m : moves) {
      File::Remove(m.from);
      qv::FilePoint("rename.old-removed");
    }
    File::SyncFolder(folder);
    return true;
  }
  // Only the new names go; the old files were not touched. The names must be free again for the
  // plain moves below.
  for (size_t i = 0; i < linked; ++i) File::Remove(moves[i].to);

  // Without second names (a file system without links): one move after the
  // other, the first one undone when the second fails.
  size_t moved = 0;
  while (moved < moves.size() && File::Rename(moves[moved].from, moves[moved].to)) {
    ++moved;
    qv::FilePoint("rename.moved");
  }
  if (moved == moves.size()) {
    File::SyncFolder(folder);
    return true;
  }
  while (moved > 0) {
    --moved;
    File::Rename(moves[moved].to, moves[moved].from);
  }
  return false;
}

// Compares finished file names, not ids and numbers, because different kinds can share a name,
// such as a clip folder and a mail folder. It also finds places that have no files yet, which a
// test on disk would miss. The place itself is left out, and the tree's lock is held because the
// records are read directly.
bool CNifDoc::PlaceNameTaken(int treeIndex, const std::string& indexName) const {
  CriticalSectionLock lock(m_placeTree.m_csItems);
  std::string name;
  for (int i = 0; i < m_placeTree.GetCount(); ++i) {
    if (i == treeIndex) continue;
    const CItem* r = m_placeTree.GetAt(i);
    if (r->m_nKind < 0 && r->m_nKind != KIND_FORUM) continue;
    if (MakeIndexFileName(&name, r->m_szId, r->m_nKind, r->m_nNumber) && name == indexName) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Emptying, renumbering and renaming

void CNifDoc::DiscardPlaceMessages(CItemArray* list) {
  if (!list) return;
  // Tested before anything is changed, so a refusal leaves flags, files and cache as they were.
  if (list->IsHeldByAnotherThread()) {
    RefuseWhileHeldElsewhere();
    return;
  }
  CItem* place = list->m_pPlace;
  if (place) {
    place->SetFlagBits(0, PLACE_HAS_PENDING | PLACE_HAS_MARKED | PLACE_HAS_OUTGOING);
    SetPlaceUnread(place, FALSE);
  }
  // Both the writer and the reader of the body file are closed before the file is removed.
  list->CloseDataFile();
  list->CloseDataReader();
  const std::string body = list->GetDataFilePath();
  if (!body.empty() && File::Exists(body)) File::Remove(body);
  // Sent while the list still exists. Erasing the cache entry below frees the list, so the end
  // notice carries no pointer, and the caller must not use the list afterwards.
  UpdateAllViews(HINT_PLACE_REBUILD_BEGIN, HintPlace{place});
  const std::string index = list->GetIndexPath();
  if (!index.empty() && File::Exists(index)) File::Remove(index);
  {
    CriticalSectionLock lock(m_csPlaceLists);
    for (auto it = m_mapPlaceLists.begin(); it != m_mapPlaceLists.end(); ++it)
      if (it->second.get() == list) {
        m_mapPlaceLists.erase(it);
        break;
      }
  }
  UpdateAllViews(HINT_PLACE_REBUILD_END, HintObject{});
}

// Files a room under the first free number from 21 to 259; with 21 and 22 in use it gets 23. When
// all are in use nothing changes.
void CNifDoc::RenumberPlaceFiles(int treeIndex) {
  if (IsPatrolRunning()) {
    qv::Ui().MessageBeep(MB_OK);
    AddEvent(IDS_NOT_DURING_PATROL);
    return;
  }
  CItem* place = m_placeTree.GetAt(treeIndex);
  if (!place) return;
  const PlaceFields f = ReadPlace(place);
  std::string oldKey, oldPath;
  if (!MakeIndexFileName(&oldKey, f.id, f.kind, f.number) || !GetUserFilePath(&oldPath, oldKey)) {
    AddEventFormatted(IDS_BAD_PLACE_NAME, f.id);
    return;
  }
  // A number no room of the parent uses, no place of the tree is filed
  // under, and no file of the folder holds.
  const int parent = m_placeTree.GetParent(treeIndex);
  int number = 0;
  std::string newKey, newPath;
  for (int n = kFirstClosedRoom; n <= kLastClosedRoom && number == 0; ++n) {
    if (m_placeTree.FindNumberInTree(parent, n) != -1) continue;
    if (!MakeIndexFileName(&newKey, f.id, f.kind, n) || !GetUserFilePath(&newPath, newKey)) continue;
    if (PlaceNameTaken(treeIndex, newKey) || File::Exists(newPath) || File::Exists(CItemArray::BodyPathOf(newPath)))
      continue;
    // Ends the loop, so newKey and newPath keep the names made for this number.
    number = n;
  }
  if (number == 0) return;

  bool moved = true;
  CItemArray* list = OpenPlaceList(place);
  if (list) {
    // Held over the move and the new key together, so no other thread finds the list under its old
    // key once the files have moved. If the move fails, the key isn't touched.
    CriticalSectionLock lock(m_csPlaceLists);
    moved = MovePlaceFiles(oldPath, newPath, true) && RekeyList(list, newKey);
  }
  if (moved) {
    CriticalSectionLock lock(m_placeTree.m_csItems);
    // The record changes only after the files have moved; otherwise it would name files that
    // aren't there.
    place->m_nNumber = number;
    // -1 counts as no reservation, so SaveReservationPattern passes the room over.
    place->m_nReserve = -1;
    m_placeTree.m_bDirty = TRUE;
  } else {
    AddEvent(IDS_RENAME_FAILED);
  }
  if (list) ReleasePlaceList(list);
  UpdateAllViews(HINT_PLACE_RENAMED, HintPlace{place});
  UpdateAllViews(HINT_PLACE_RENUMBERED, HintTreeIndex{treeIndex});
}

// Returns TRUE on every path, also when a rename is refused: the refusal is told as an event, and
// RenamePlaceTreeFiles goes on with the other places.
BOOL CNifDoc::RenamePlaceFiles(int treeIndex, std::string_view newIdText) {
  CItem* place = m_placeTree.GetAt(treeIndex);
  if (!place) return TRUE;
  const PlaceFields f = ReadPlace(place);
  if (f.id == newIdText) return TRUE;
  if (!IsPlaceIdKeptWhole(newIdText)) {
    AddEventFormatted(IDS_BAD_PLACE_NAME, newIdText);
    return TRUE;
  }
  const std::string newIdCopy(newIdText);
  const char* newId = newIdCopy.c_str();
  // Kinds without place files need only the new id in the tree.
  if (f.kind < 0 && f.kind != KIND_FORUM) {
    m_placeTree.SetId(treeIndex, newId);
    UpdateAllViews(HINT_PLACE_RENAMED, HintPlace{place});
    return TRUE;
  }
  std::string oldKey, oldPath, newKey, newPath;
  if (!MakeIndexFileName(&newKey, newId, f.kind, f.number) || !GetUserFilePath(&newPath, newKey)) {
    AddEventFormatted(IDS_BAD_PLACE_NAME, newId);
    return TRUE;
  }
  // An old id that can't form a file name has no files to move. The place still gets its new id,
  // since moved then stays true.
  const bool oldNamed = MakeIndexFileName(&oldKey, f.id, f.kind, f.number) && GetUserFilePath(&oldPath, oldKey);
  // Another place filed under the new name, or a file already there, keeps
  // everything as it is.
  if (PlaceNameTaken(treeIndex, newKey) || File::Exists(newPath) || File::Exists(CItemArray::BodyPathOf(newPath))) {
    AddEvent(IDS_RENAME_FAILED);
    return TRUE;
  }
  CItemArray* list = oldNamed ? OpenPlaceList(place) : nullptr;
  bool moved = true;
  if (oldNamed) {
    CriticalSectionLock lock(m_csPlaceLists);
    // Without an open list the index file stays where it is and only the body file is moved.
    moved = MovePlaceFiles(oldPath, newPath, list != nullptr) && (!list || RekeyList(list, newKey));
  }
  if (moved) m_placeTree.SetId(treeIndex, newId);
  else AddEvent(IDS_RENAME_FAILED);
  if (list) ReleasePlaceList(list);
  UpdateAllViews(HINT_PLACE_RENAMED, HintPlace{place});
  return TRUE;
}

// Gives the place and everything below it the same id, parents first; each keeps its own kind and
// number, from which its file names are made.
BOOL CNifDoc::RenamePlaceTreeFiles(int treeIndex, std::string_view newId) {
  if (!RenamePlaceFiles(treeIndex, newId)) return FALSE;
  for (int c = m_placeTree.GetFirstChild(treeIndex); c != -1; c = m_placeTree.GetNextSibling(c))
    if (!RenamePlaceTreeFiles(c, newId)) return FALSE;
  return TRUE;
}
