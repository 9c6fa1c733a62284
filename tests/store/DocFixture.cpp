/*
 * Wires a document to a channel, a message router and a recording view, and answers questions
 * about what they recorded. A channel message reaches StoreRouter::OnMessage, which notes it in
 * seen_ and hands WM_EVENT_LOG on to the document's log; view hints bypass the router and collect
 * in the view. Tests then count messages and hints or search the log by its final text.
 * AppendWithBody stands apart and fills a list directly, without the document.
 */
#include "DocFixture.h"

#include <algorithm>

#include "platform/File.h"
#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"

namespace qvtest {

intptr_t StoreRouter::OnMessage(const qv::Message& message) {
  CNifDoc* doc;
  {
    // The pointer is copied out and the lock released before the document is called, because
    // mutex_ is not recursive and a call leading back into this router would block on it.
    std::lock_guard lock(mutex_);
    doc = doc_;
  }
  // A dropped message returns before it is recorded, so count() does not include it. With no
  // document set, only kAnyDocument messages get past.
  if (message.document != qv::kAnyDocument && (!doc || doc->GetDocumentSerial() != message.document)) return 0;
  Seen s{message.code, 0, {}, qv::MainFrameChannel().IsOwnerThread()};
  if (const auto* t = std::get_if<qv::TextArg>(&message.payload)) {
    s.value = t->value;
    s.text = t->text;
  } else if (const auto* a = std::get_if<qv::IntArgs>(&message.payload)) {
    s.value = a->w;
  } else if (const auto* p = std::get_if<qv::PlaceRef>(&message.payload)) {
    s.value = p->placeUid;
  }
  {
    std::lock_guard lock(mutex_);
    seen_.push_back(s);
  }
  if (message.code == WM_EVENT_LOG && doc) {
    if (std::holds_alternative<qv::TextArg>(message.payload))
      doc->AddEventFormatted(static_cast<UINT>(s.value), s.text);
    else doc->AddEvent(static_cast<UINT>(s.value));
  }
  return 0;
}

void StoreRouter::SetDocument(CNifDoc* doc) {
  std::lock_guard lock(mutex_);
  doc_ = doc;
}

std::vector<StoreRouter::Seen> StoreRouter::seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

int StoreRouter::count(UINT code) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(seen_.begin(), seen_.end(), [code](const Seen& s) { return s.code == code; }));
}

int RecordingView::count(uint32_t hint) const {
  return static_cast<int>(std::count_if(hints.begin(), hints.end(), [hint](const Hint& h) { return h.hint == hint; }));
}

DocFixture::DocFixture() : folder(dir.path() + "/ABC12345"), channel(&router) {
  qv::File::CreateFolder(folder);
  qv::InstallMainFrameChannel(&channel);
  router.SetDocument(&doc);
  doc.SetUserFolder(folder);
  doc.Views().AddView(&view);
  SetOpenDocument(&doc);
}

// This body runs before the members are destroyed. The view goes first, then the document, while
// the channel and router outlive both, so every pointer between them is cleared here.
DocFixture::~DocFixture() {
  doc.Views().RemoveView(&view);
  router.SetDocument(nullptr);
  channel.Close();
  qv::InstallMainFrameChannel(nullptr);
  qv::FileFaults::Reset();
}

void DocFixture::BuildTree() {
  CItemArray& tree = doc.GetPlaceTree();
  tree.AddItemDefaults(-1, 0, 0, "", "NIFTY-Serve", KIND_ROOT, 0);
  const int folderIndex = tree.AddItemDefaults(0, 0, 0, "FABC", "CONF", KIND_CONFERENCE_FOLDER, 0);
  tree.AddItemDefaults(folderIndex, 3, 0, "FABC", "ROOM3", KIND_CONFERENCE, 0);
  tree.AddItemDefaults(folderIndex, 4, 0, "FABC", "ROOM4", KIND_CONFERENCE, 0);
}

std::vector<std::string> DocFixture::EventTexts() const {
  std::vector<std::string> texts;
  for (int i = 0; i < doc.GetEventCount(); ++i) texts.push_back(doc.GetEvent(i)->m_strText);
  return texts;
}

bool DocFixture::HasEvent(UINT id, const std::string& argument) const {
  // The whole formatted text is compared, so the id alone is not enough: an entry logged with
  // argument "x" is not found with "".
  const std::string text = CNifDoc::FormatString(id, argument);
  for (const auto& t : EventTexts())
    if (t == text) return true;
  return false;
}

bool DocFixture::HasEvent(UINT id) const { return HasEvent(id, ""); }

}  // namespace qvtest

namespace qvtest {

int AppendWithBody(CItemArray& list, int number, const std::string& body, int kind, int parent) {
  if (list.OpenDataFile() != 0) return -1;
  // Taken before the write, since this position is where the body starts.
  const int offset = list.GetDataPosition();
  const int written = list.WriteDataString(body);
  if (written < 0) return -1;
  int lines = 0;
  // Counts line ends, not lines: "kept\r\n" gives 1, and a last line without '\n' adds nothing.
  for (char c : body) lines += c == '\n';
  CItem item(parent, -1, number, offset, "ABC01234", ("T" + std::to_string(number)).c_str(), kind, lines, FILETIME{},
             "", "NAME", 0, 0, 0);
  item.m_nSize = written;
  CItemRecord rec;
  rec.m_nIndex = parent;
  rec.m_pItem = &item;
  rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_KIND |
                 ITEM_FIELD_ID | ITEM_FIELD_TITLE | ITEM_FIELD_NAME;
  return list.AppendItem(&rec);
}

}  // namespace qvtest
