// The document's cache of open place lists and its two composition caches.
// Lists are loaded, saved and deleted under the cache lock; what has to be
// told to the UI thread is collected there and told after the lock is let go.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/File.h"
#include "platform/FrameMessages.h"
#include "store/AbandonedSaves.h"
#include "store/NifDoc.h"
#include "store/StoreEvents.h"

namespace {

using qv::CriticalSectionLock;

constexpr int kTemplatesTreeIndex = 4;
constexpr int kMaxBackups = 1000;

// An index file that could not be opened for a reason that says nothing of
// its content: no descriptor or memory left, or another writer holding it.
bool IsPassingOpenFailure(const qv::FileError& e) {
  return e.cause() == qv::FileCause::sharingViolation || e.error() == EMFILE || e.error() == ENFILE ||
         e.error() == ENOMEM;
}

}  // namespace

CNifDoc::PlaceFields CNifDoc::ReadPlace(const CItem* place) const {
  // The record may be a node of the place tree, which the UI thread changes.
  CriticalSectionLock lock(m_placeTree.m_csItems);
  PlaceFields f;
  f.id = place->m_szId;
  f.kind = place->m_nKind;
  f.number = place->m_nNumber;
  f.uniqueId = place->m_nUniqueId;
  return f;
}

void CNifDoc::Relay(const PendingEvents& events) {
  for (const PendingEvent& e : events) PostEventToMainFrame(e.id, e.hasArgument ? &e.argument : nullptr);
}

std::string CNifDoc::KeepUnreadableFile(const std::string& indexPath) {
  if (qv::File::IsDirectory(indexPath)) return {};
  for (int n = 1; n <= kMaxBackups; ++n) {
    const std::string backup = indexPath + ".bad" + (n == 1 ? std::string() : std::to_string(n));
    if (qv::File::Rename(indexPath, backup)) return backup;
    if (!qv::File::Exists(backup)) return {};
  }
  return {};
}

CItemArray* CNifDoc::OpenList(CItem* place, bool create, bool reader) {
  if (!place) return nullptr;
  PendingEvents events;
  char name[kMaxIndexName];
  size_t length;
  int32_t uniqueId;
  std::string title;
  {
    // The key is made straight from the record, which the UI thread may
    // change; the tree's lock is let go before the cache lock is taken.
    CriticalSectionLock lock(m_placeTree.m_csItems);
    const int kind = place->m_nKind;
    if (kind < 0 && kind != KIND_FORUM) return nullptr;
    uniqueId = place->m_nUniqueId;
    if (create) title = place->m_szTitle;
    const std::string_view id(place->m_szId, strnlen(place->m_szId, sizeof place->m_szId));
    length = MakeIndexFileName(name, id, kind, place->m_nNumber);
    if (length == 0) events.push_back({IDS_BAD_PLACE_NAME, std::string(id), true});
  }
  if (!events.empty()) {
    Relay(events);
    return nullptr;
  }
  const std::string_view key(name, length);
  std::string path;
  CItemArray* result = nullptr;
  bool reset = false;
  {
    // The list is loaded and repaired before anyone else can find it, and
    // no second copy of it can be loaded meanwhile.
    CriticalSectionLock lock(m_csPlaceLists);
    auto it = m_mapPlaceLists.find(key);
    if (it != m_mapPlaceLists.end()) {
      result = it->second.get();
    } else if (!GetUserFilePath(&path, key)) {
      events.push_back({IDS_BAD_PLACE_NAME, std::string(key), true});
    } else {
      auto list = std::make_unique<CItemArray>();
      if (create) m_listLeftovers.Sweep(path);
      qv::FileError openError(qv::FileCause::none, 0, path);
      const int loaded = list->Load(path, place, &openError);
      if (loaded == 2 && IsPassingOpenFailure(openError)) {
        // The file may be whole: it is neither set aside nor replaced by an
        // empty list, whose save would write over it.
        events.push_back({IDS_READ_FAILED, path, true});
      } else if (loaded == 1 || create) {
        if (loaded == 2) {
          const std::string backup = KeepUnreadableFile(path);
          events.push_back({IDS_READ_FAILED, backup.empty() ? path : path + " -> " + backup, true});
        }
        if (loaded != 1) {
          // A new list for the patrol to write into: its head names the list.
          list->AddItemDefaults(-1, 0, 0, std::string(key).c_str(), title.c_str(), KIND_SUBFOLDER, 0);
          reset = true;
        }
        result = list.get();
        m_mapPlaceLists.emplace(std::string(key), std::move(list));
      } else if (loaded == 2) {
        events.push_back({IDS_READ_FAILED, path, true});
      }
    }
    if (result) {
      result->AddRef();
      if (reader) result->AddReader();
      else result->AddHolder();
    }
  }
  Relay(events);
  if (reset) Tell(qv::PostedMessage(WM_PLACE_LIST_RESET, m_nSerial, qv::PlaceRef{uniqueId}));
  return result;
}

CItemArray* CNifDoc::OpenPlaceList(CItem* place) { return OpenList(place, false); }

CItemArray* CNifDoc::OpenOrCreatePlaceList(CItem* place) { return OpenList(place, true); }

CItemArray* CNifDoc::OpenPlaceListAt(int treeIndex) { return OpenList(m_placeTree.GetAt(treeIndex), false); }

CItemArray* CNifDoc::OpenOrCreatePlaceListAt(int treeIndex) { return OpenList(m_placeTree.GetAt(treeIndex), true); }

CItemArray* CNifDoc::AcquireOpenPlaceList(const CItem* place) {
  if (!place) return nullptr;
  CriticalSectionLock lock(m_csPlaceLists);
  for (auto& [name, cached] : m_mapPlaceLists)
    if (cached->m_pPlace == place) {
      cached->AddRef();
      cached->AddHolder();
      return cached.get();
    }
  return nullptr;
}

CItemArray* CNifDoc::OpenTemplateList() { return OpenPlaceListAt(kTemplatesTreeIndex); }

void CNifDoc::SaveLocked(CItemArray* list, PendingEvents* events) {
  // A deleted place's list is never written back.
  if (!list->m_bDirty || IsOrphanLocked(list)) return;
  const std::string path = list->GetIndexPath();
  if (path.empty() || list->Save(path) != 1) events->push_back({IDS_WRITE_FAILED, path, true});
}

void CNifDoc::SavePlaceList(CItemArray* list) {
  if (!list) return;
  PendingEvents events;
  {
    CriticalSectionLock lock(m_csPlaceLists);
    SaveLocked(list, &events);
  }
  Relay(events);
}

void CNifDoc::ReleasePlaceList(CItemArray* list) {
  if (!list) return;
  list->RemoveHolder();
  DropListUse(list);
}

CItemArray* CNifDoc::OpenListForQuery(int treeIndex) { return OpenList(m_placeTree.GetAt(treeIndex), false, true); }

void CNifDoc::ReleaseListForQuery(CItemArray* list) {
  if (!list) return;
  list->RemoveReader();
  DropListUse(list);
}

void CNifDoc::DropListUse(CItemArray* list) {
  // Only the last use goes under the lock: the count drops to 0 and the
  // list is saved and deleted under it, so no other thread can take up a
  // list that is about to go.
  if (list->ReleaseIfNotLast()) return;
  PendingEvents events;
  {
    CriticalSectionLock lock(m_csPlaceLists);
    if (list->Release() > 0) return;
    for (auto it = m_orphanLists.begin(); it != m_orphanLists.end(); ++it)
      if (it->get() == list) {
        m_orphanLists.erase(it);
        return;
      }
    SaveLocked(list, &events);
    for (auto it = m_mapPlaceLists.begin(); it != m_mapPlaceLists.end(); ++it)
      if (it->second.get() == list) {
        m_mapPlaceLists.erase(it);
        break;
      }
  }
  Relay(events);
}

int CNifDoc::GetCachedListCount() const {
  CriticalSectionLock lock(m_csPlaceLists);
  return static_cast<int>(m_mapPlaceLists.size());
}

bool CNifDoc::RekeyList(CItemArray* list, const std::string& newKey) {
  std::string path;
  if (!GetUserFilePath(&path, newKey)) return false;
  CriticalSectionLock lock(m_csPlaceLists);
  for (auto it = m_mapPlaceLists.begin(); it != m_mapPlaceLists.end(); ++it) {
    if (it->second.get() != list) continue;
    auto node = m_mapPlaceLists.extract(it);
    node.key() = newKey;
    m_mapPlaceLists.insert(std::move(node));
    break;
  }
  list->SetIndexPath(path);
  list->SetId(0, newKey.c_str());
  return true;
}

// ---------------------------------------------------------------------------
// Compositions

void CNifDoc::SetComposedDocumentFactory(ComposedDocumentFactory factory) { m_composedFactory = std::move(factory); }

ComposedDocument* CNifDoc::OpenComposedDoc(int number, int kind) {
  const bool isTemplate = kind == KIND_TEMPLATE;
  auto& map = isTemplate ? m_mapTemplateDocs : m_mapComposedDocs;
  {
    CriticalSectionLock lock(m_csPlaceLists);
    auto it = map.find(number);
    if (it != map.end()) return it->second.get();
  }
  if (!m_composedFactory) return nullptr;
  std::unique_ptr<ComposedDocument> doc = m_composedFactory();
  if (!doc) return nullptr;
  doc->SetKind(kind);
  char name[32];
  std::snprintf(name, sizeof name, isTemplate ? "~T%06d.MSG" : "~C%06d.MSG", number);
  std::string path;
  if (GetUserFilePath(&path, name)) doc->OpenFromFile(path);
  CriticalSectionLock lock(m_csPlaceLists);
  auto [it, inserted] = map.emplace(number, std::move(doc));
  return it->second.get();
}

BOOL CNifDoc::DeleteComposedDoc(int number, int kind) {
  const bool isTemplate = kind == KIND_TEMPLATE;
  auto& map = isTemplate ? m_mapTemplateDocs : m_mapComposedDocs;
  std::unique_ptr<ComposedDocument> cached;
  {
    CriticalSectionLock lock(m_csPlaceLists);
    auto it = map.find(number);
    if (it != map.end()) {
      cached = std::move(it->second);
      map.erase(it);
    }
  }
  if (cached && cached.get() == m_pSendComposition) m_pSendComposition = nullptr;
  char name[32];
  std::snprintf(name, sizeof name, isTemplate ? "~T%06d.MSG" : "~C%06d.MSG", number);
  std::string path;
  if (GetUserFilePath(&path, name)) qv::File::Remove(path);
  return cached ? TRUE : FALSE;
}

void CNifDoc::RecountCompositions() {
  std::vector<ComposedDocument*> docs;
  {
    CriticalSectionLock lock(m_csPlaceLists);
    for (auto& entry : m_mapComposedDocs) docs.push_back(entry.second.get());
    for (auto& entry : m_mapTemplateDocs) docs.push_back(entry.second.get());
  }
  for (ComposedDocument* doc : docs) doc->RecountRows();
}

std::shared_ptr<const EditorSettings> CNifDoc::GetEditorSettings() const {
  std::lock_guard lock(m_editorMutex);
  if (m_editorSnapshot) return m_editorSnapshot;
  // Not loaded yet: the defaults.
  static const std::shared_ptr<const EditorSettings> defaults =
      std::make_shared<const EditorSettings>(DefaultEditorSettings());
  return defaults;
}

void CNifDoc::SetEditorSettings(const EditorSettings& settings) {
  m_editor = settings;
  PublishEditorSettings();
}

void CNifDoc::PublishEditorSettings() {
  NormalizeEditorSettings(&m_editor);
  auto snapshot = std::make_shared<const EditorSettings>(m_editor);
  {
    std::lock_guard lock(m_editorMutex);
    m_editorSnapshot = snapshot;
  }
  SetCurrentEditorSettings(*snapshot);
}

ComposedDocument* CNifDoc::GetTemplateDoc(int templateNumber, int* extra) {
  if (extra) *extra = 0;
  if (templateNumber == 0) return nullptr;
  CItemArray* templates = OpenTemplateList();
  if (!templates) return nullptr;
  int index = 0;
  const int count = templates->GetCount();
  for (int i = 1; i < count; ++i)
    if (templates->GetNumber(i) == templateNumber) {
      index = i;
      break;
    }
  if (index > 0 && extra) *extra = templates->GetExtra(index);
  ReleasePlaceList(templates);
  return index > 0 ? OpenComposedDoc(templateNumber, KIND_TEMPLATE) : nullptr;
}
