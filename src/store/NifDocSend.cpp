// The patrol's store requests, served on the UI thread while the patrol
// thread waits: the body file that logs a sent text, the rows and the
// uuencoded attachments of a reserved item line by line, and what follows a
// post or a deletion on the host.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Cp932.h"
#include "store/DbcsText.h"
#include "store/NifDoc.h"
#include "store/ReserveTexts.h"
#include "store/StoreEvents.h"
#include "store/UuCodec.h"

namespace {

// The most lines the host takes in one mail or one post, as the checks
// before a patrol count them.
constexpr size_t kMaxMailLines = 3000;
constexpr size_t kMaxPostLines = 299;

// The native path of a stored CP932 path; empty when it does not convert.
std::string NativePath(std::string_view stored) {
  auto native = qv::Cp932ToUtf8Strict(stored);
  return native ? *native : std::string();
}

bool IsPlainFile(const std::string& native) {
  struct stat st {};
  return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

size_t CountCr(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\r')); }

}  // namespace

bool CNifDoc::IsCachedList(const CItemArray* list) const {
  if (!list) return false;
  qv::CriticalSectionLock lock(m_csPlaceLists);
  for (const auto& [name, cached] : m_mapPlaceLists)
    if (cached.get() == list) return true;
  return false;
}

int CNifDoc::ResolveRequestIndex(const CItemRecord* request) const {
  if (!request || !IsCachedList(request->m_pList)) return -1;
  CItemArray* list = request->m_pList;
  // The record is compared by address only: it may have gone meanwhile.
  if (request->m_pItem) {
    const int index = list->IndexOfRecord(request->m_pItem);
    return index > 0 ? index : -1;
  }
  return request->m_nIndex > 0 && request->m_nIndex < list->GetCount() ? request->m_nIndex : -1;
}

void CNifDoc::CloseSentLog() {
  if (!m_send.logList) return;
  m_send.logList->CloseDataFile();
  ReleasePlaceList(m_send.logList);
  m_send.logList = nullptr;
  m_send.logOk = false;
}

void CNifDoc::LogSent(std::string_view text) {
  if (!m_send.logList || !m_send.logOk) return;
  try {
    if (m_send.logList->OpenDataFile() != 0 || m_send.logList->WriteDataString(text) < 0) m_send.logOk = false;
  } catch (const qv::FileError&) {
    m_send.logOk = false;
  }
}

void CNifDoc::ResetSendRows() {
  m_send.rows.clear();
  m_send.nextRow = 0;
  m_send.rowsDone = true;
  m_send.blocks.clear();
  m_send.cursor = -1;
  m_send.blockAt = 0;
}

intptr_t CNifDoc::OpenMailTextFile(int kind) {
  // A send abandoned halfway left its file open.
  CloseSentLog();
  std::string path;
  MakeTextFileName(&path, "MAIL", kind, 0);
  const int treeIndex = m_placeTree.FindByIdAndKind(0, "MAIL", kind);
  CItemArray* list = treeIndex > 0 ? OpenOrCreatePlaceListAt(treeIndex) : nullptr;
  // The text goes through the place list's own body writer, under its lock.
  if (!list || list->OpenDataFile() != 0) {
    if (list) ReleasePlaceList(list);
    AddEventFormatted(IDS_CANNOT_OPEN, path);
    return -1;
  }
  const int position = list->GetDataPosition();
  if (position < 0) {
    list->CloseDataFile();
    ReleasePlaceList(list);
    AddEventFormatted(IDS_CANNOT_OPEN, path);
    return -1;
  }
  m_send.logList = list;
  m_send.logOk = true;
  return position;
}

intptr_t CNifDoc::BeginSendItem(CItemRecord* request) {
  ResetSendRows();
  const int index = ResolveRequestIndex(request);
  if (index < 0) return 0;
  CItemArray* list = request->m_pList;
  const int kind = list->GetKind(index);
  const int number = list->GetNumber(index);
  std::vector<std::string> paths;
  if (kind == KIND_MAIL_TO_SEND || kind == KIND_MAIL_TO_FORWARD || kind == KIND_POST_TO_SEND) {
    const std::string text = list->GetFilePath(index);
    if (!text.empty()) {
      SplitString(paths, text, "\n");
      paths.erase(std::remove(paths.begin(), paths.end(), std::string()), paths.end());
      list->SetFlagBits(index, ITEM_HAS_UUENCODE, ITEM_HAS_UUENCODE);
    }
  }
  ComposedDocument* doc = OpenComposedDoc(number, kind);
  if (!doc) return 0;
  // What is sent is taken now: the user may edit the shown composition
  // while the host echoes.
  // The template's fields are filled for the request's handle name, then
  // the rows (tabs expanded) are copied.
  m_pSendComposition = doc;
  ApplySendTemplate(*request);
  std::vector<std::string> rows;
  if (!doc->IsEmpty()) rows = doc->GetRowSnapshot();
  m_pSendComposition = nullptr;
  // A line break inside a row would reach the host as a line of its own.
  for (std::string& row : rows) std::replace_if(row.begin(), row.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  // Every attachment is encoded before any line goes out; the encoded text
  // may not pass the line limit of the checks (the file may have grown).
  size_t lines = 0;
  const size_t limit = kind == KIND_POST_TO_SEND ? kMaxPostLines : kMaxMailLines;
  std::vector<std::string> blocks;
  for (const std::string& stored : paths) {
    const std::string native = NativePath(stored);
    std::string block = IsPlainFile(native) ? UuencodeFile(native) : std::string();
    if (block.empty()) {
      AddEventFormatted(IDS_FILE_NOT_FOUND, stored);
      return 0;
    }
    lines += CountCr(block) + 1;
    if (lines > limit) {
      AddEventFormatted(IDS_ATTACHMENT_TOO_LONG, stored);
      return 0;
    }
    blocks.push_back(std::move(block));
  }
  m_send.rows = std::move(rows);
  m_send.rowsDone = false;
  m_send.blocks = std::move(blocks);
  return 1;
}

intptr_t CNifDoc::NextSendLine() {
  if (m_send.cursor == -1) {
    if (!m_send.rowsDone && m_send.nextRow < m_send.rows.size()) {
      std::string line = m_send.rows[m_send.nextRow++];
      line += '\r';
      SendString(line);
      line += '\n';
      LogSent(line);
      return static_cast<intptr_t>(line.size());
    }
    m_send.rowsDone = true;
    m_send.rows.clear();
    if (m_send.blocks.empty()) {
      CloseSentLog();
      return 0;
    }
    m_send.cursor = 1;
    m_send.blockAt = 0;
    SendString("\r");
    LogSent("\r\n");
    return 2;
  }
  const std::string& block = m_send.blocks[static_cast<size_t>(m_send.cursor - 1)];
  if (m_send.blockAt < block.size()) {
    size_t end = block.find('\r', m_send.blockAt);
    end = end == std::string::npos ? block.size() : end + 1;
    std::string line = block.substr(m_send.blockAt, end - m_send.blockAt);
    // Every line sent ends in CR, the last one of a block included.
    if (line.empty() || line.back() != '\r') line += '\r';
    m_send.blockAt = end;
    SendString(line);
    line += '\n';
    LogSent(line);
    return static_cast<intptr_t>(line.size());
  }
  if (static_cast<size_t>(m_send.cursor) < m_send.blocks.size()) {
    ++m_send.cursor;
    m_send.blockAt = 0;
    SendString("\r");
    LogSent("\r\n");
    return 2;
  }
  ResetSendRows();
  CloseSentLog();
  return 0;
}

void CNifDoc::OnItemPosted(CItemRecord* request) {
  const int index = ResolveRequestIndex(request);
  if (index < 0) return;
  CItemArray* list = request->m_pList;
  UpdateAllViews(HINT_ENTRY_REMOVING, CEntryHint{list->m_pPlace, index, FALSE});
  DeleteComposedDoc(list->GetNumber(index), list->GetKind(index));
}

void CNifDoc::OnDeleteItemRequest(CItemRecord* request) {
  const int index = ResolveRequestIndex(request);
  if (index < 0) return;
  DeleteEntry(request->m_pList, index, TRUE);
}
