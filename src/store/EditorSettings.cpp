/*
 * Keeps the process's editor settings as a shared, constant record behind one mutex. Setting
 * copies the caller's record, brings the copy into range and only then swaps the pointer, so
 * readers that hold the earlier record keep it unchanged and see the new one at their next call.
 * The first read makes the defaults if nothing was set before.
 */
#include "store/EditorSettings.h"

#include <algorithm>
#include <mutex>

#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "store/StoreTexts.h"

using qv::IsDBCSLeadByte;

namespace {

// The longest prefix of text of at most max bytes that does not end inside a pair.
std::string CutOnCharacter(const std::string& text, size_t max) {
  size_t i = 0;
  while (i < text.size()) {
    size_t width = qv::Cp932CharLength(text, i);
    // A character that would pass max is left out whole: eight two-byte characters cut to 15 bytes
    // keep seven, 14 bytes.
    if (i + width > max) break;
    i += width;
  }
  return text.substr(0, i);
}

// Drops a lead byte that has no byte after it.
void DropLoneLeadAtEnd(std::string* set) {
  // The walk starts at the front because a trail byte can have a lead byte's value; only its place
  // in the sequence tells them apart.
  size_t i = 0;
  while (i < set->size()) {
    if (IsDBCSLeadByte((*set)[i])) {
      if (i + 1 >= set->size()) {
        set->pop_back();
        return;
      }
      i += 2;
    } else {
      ++i;
    }
  }
}

std::mutex& SnapshotMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const EditorSettings>& Snapshot() {
  static std::shared_ptr<const EditorSettings> snapshot;
  return snapshot;
}

}  // namespace

void SetDefaultEditorSettings(EditorSettings* settings) {
  *settings = EditorSettings{};
  settings->kinsokuBegin = qv::LoadString(IDS_KINSOKU_BEGIN);
  settings->kinsokuEnd = qv::LoadString(IDS_KINSOKU_END);
}

EditorSettings DefaultEditorSettings() {
  EditorSettings s;
  SetDefaultEditorSettings(&s);
  return s;
}

void NormalizeEditorSettings(EditorSettings* s) {
  s->marginNormal = std::clamp(s->marginNormal, 16, 79);
  s->marginQuote = std::clamp(s->marginQuote, 16, 79);
  s->tabSpace = std::clamp(s->tabSpace, 1, 16);
  s->prefix = CutOnCharacter(s->prefix, kMaxPrefixBytes);
  std::vector<std::string> marks;
  for (const std::string& mark : s->faceMarks) {
    std::string cut = CutOnCharacter(mark, kMaxFaceMarkBytes);
    if (cut.size() > 1) marks.push_back(std::move(cut));
  }
  s->faceMarks = std::move(marks);
  DropLoneLeadAtEnd(&s->kinsokuBegin);
  DropLoneLeadAtEnd(&s->kinsokuEnd);
}

std::shared_ptr<const EditorSettings> CurrentEditorSettings() {
  std::lock_guard lock(SnapshotMutex());
  auto& snapshot = Snapshot();
  // Made under the lock, so that two first callers get the same record.
  if (!snapshot) snapshot = std::make_shared<const EditorSettings>(DefaultEditorSettings());
  return snapshot;
}

void SetCurrentEditorSettings(const EditorSettings& settings) {
  auto copy = std::make_shared<EditorSettings>(settings);
  NormalizeEditorSettings(copy.get());
  std::lock_guard lock(SnapshotMutex());
  Snapshot() = std::move(copy);
}
