// The browser frame's part in changes to the current entry's attachments and
// downloaded file.
#include "shell/gui/SplitterFrame.h"
#include "store/DownloadedFile.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/ViewHints.h"

void CSplitterFrame::NotifyEnclosuresChanged() {
  CNifDoc* doc = Document();
  if (!doc || !list_) return;
  const CEntryHint hint{list_->m_pPlace, currentIndex_, FALSE};
  doc->UpdateAllViews(HINT_ENTRY_DOWNLOADED, hint);
  doc->UpdateAllViews(HINT_ENTRY_IMAGES, hint);
}

BOOL CSplitterFrame::RenameDownloadedFile(const std::string& oldPath, const std::string& newPath) {
  return ::RenameDownloadedFile(oldPath, newPath);
}
