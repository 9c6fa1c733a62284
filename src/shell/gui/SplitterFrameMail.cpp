// The browser's mail-folder, export and attachment commands: moving received
// mail between mail places, writing a place's messages to a file, deleting
// the marked entries, adding attachments to an outgoing item and renaming a
// downloaded file.
#include <QFile>
#include <QMenu>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>

#include "platform/File.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/core/EnclosureFiles.h"
#include "shell/gui/EnclosureView.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/base/GuiText.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/PathNames.h"
#include "store/ViewHints.h"

namespace {

constexpr UINT kIdsNone = 1038;
constexpr UINT kIdsAllFiles = 1078;
constexpr UINT kIdsExportTitle = 1091;
constexpr UINT kIdsDeleteMarked = 1092;
constexpr UINT kIdsAddAttachmentTitle = 1104;
constexpr UINT kIdsNotFound = 1106;
constexpr UINT kIdsExists = 1107;
constexpr UINT kIdsTakeExisting = 1108;
constexpr UINT kIdsRenameFailed = 1109;
constexpr UINT kIdsCannotOpen = 1025;
constexpr UINT kIdsWriteFailed = 1032;
constexpr UINT kIdsNewlineInPath = 69402;
constexpr UINT kIdsStoreFile = 69403;
constexpr int kReceivedMail = 2;
constexpr int kEmailFolder = 1;

// Any failure of stat counts as absent, so a link whose target is gone gives false as well.
bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// The folder the dialog starts in: without its trailing separator.
std::string FirstFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The size test keeps a lone "/" whole, while "/home/a//" becomes "/home/a".
  return folder;
}

// A cancelled dialog and an empty path both come back as nullopt, so callers have one case to test
// before they use the path.
std::optional<qv::FileChoice> Choose(qv::FileChoiceRequest::Kind kind, UINT title, const std::string& folder) {
  qv::FileChoiceRequest request;
  request.kind = kind;
  request.title = qv::LoadString(title);
  request.filters = qv::ParseFileFilters(qv::LoadString(kIdsAllFiles));
  request.firstFolder = FirstFolder(folder);
  request.hideReadOnly = true;
  request.confirmOverwrite = kind == qv::FileChoiceRequest::Kind::save;
  auto choice = qv::Ui().ChooseFile(request);
  if (!choice || choice->path.empty()) return std::nullopt;
  return choice;
}

// True when the path names one of the open user's own files (the same file
// by device and inode, whatever the name).
bool IsStoreFile(const CNifDoc& doc, const std::string& path, const std::string& bodyFile) {
  struct stat target {};
  if (stat(path.c_str(), &target) != 0) return false;
  auto same = [&](const std::string& other) {
    struct stat st {};
    return stat(other.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino;
  };
  if (same(bodyFile)) return true;
  std::error_code error;
  const std::string folder = doc.GetUserFolder();
  if (folder.empty()) return false;
  // The error_code forms keep a folder that cannot be read from throwing; the error ends the loop
  // instead.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && same(it->path().string())) return true;
  }
  return false;
}

}  // namespace

// Callers store the new path first: both hints name the current entry, and a view that reads it on
// the hint must find the changed value.
void CSplitterFrame::NotifyEnclosuresChanged() {
  CNifDoc* doc = Document();
  if (!doc || !list_) return;
  const CEntryHint hint{list_->m_pPlace, currentIndex_, FALSE};
  doc->UpdateAllViews(HINT_ENTRY_DOWNLOADED, hint);
  doc->UpdateAllViews(HINT_ENTRY_IMAGES, hint);
}

// What is on disk decides between three cases: the old file is there and gets renamed, just the
// new one is there and the user may adopt it, or neither is and the call fails. The list entry is
// rewritten after success alone, so a refused rename leaves it naming the old path.
BOOL CSplitterFrame::RenameDownloadedFile(const std::string& oldPath, const std::string& newPath) {
  BOOL ok = FALSE;
  // Message texts are CP932 while the path is in the file system's encoding. A name that cannot be
  // converted is shown with its raw bytes.
  const std::string newText = gui::ToCp932(QFile::decodeName(QByteArray::fromStdString(newPath))).value_or(newPath);
  if (Exists(oldPath)) {
    const int error = RenameNoReplace(oldPath, newPath);
    if (error == EEXIST) {
      qv::Ui().MessageBox(CNifDoc::FormatString(kIdsExists, newText), MB_ICONSTOP);
    } else if (error != 0) {
      qv::Ui().MessageBox(qv::LoadString(kIdsRenameFailed), MB_ICONSTOP);
    } else {
      ok = TRUE;
    }
  } else if (Exists(newPath)) {
    // Yes changes no file: the one already at newPath is taken for the renamed one, and just the
    // list follows.
    ok = qv::Ui().MessageBox(CNifDoc::FormatString(kIdsTakeExisting, newText), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
  } else {
    qv::Ui().MessageBox(CNifDoc::FormatString(kIdsNotFound, newText), MB_ICONSTOP);
  }
  if (ok && list_ && currentIndex_ > 0) {
    // The renamed path takes the old one's place in the list.
    std::vector<std::string> paths = SplitFilePaths(list_->GetFilePath(currentIndex_));
    for (std::string& path : paths)
      if (path == oldPath) path = newPath;
    list_->SetFilePath(currentIndex_, paths.size() <= 1 ? newPath : JoinFilePaths(paths));
    NotifyEnclosuresChanged();
  }
  if (list_) list_->m_bDirty.store(TRUE);
  return ok;
}

// Moving needs a current entry directly under the root (parent 0), in a place of kind 9 or 14, and
// no auto patrol under way. OnUpdateMailCommand and FillMoveMenu both ask here, so the menu and
// the command agree.
bool CSplitterFrame::IsMovingAllowed() const {
  const CNifDoc* doc = Document();
  if (!doc || doc->IsAutoPatrol() || !list_ || currentIndex_ <= 0 || currentIndex_ >= list_->GetCount()) return false;
  if (list_->GetParent(currentIndex_) != 0) return false;
  const int kind = treeIndex_ >= 0 ? doc->GetPlaceKind(treeIndex_) : 0;
  return kind == 9 || kind == 14;
}

// The menu is made once and belongs to the frame. Its content is filled at aboutToShow, so folders
// added or renamed since the last opening appear.
QMenu* CSplitterFrame::MoveToFolderMenu() {
  if (!moveMenu_) {
    moveMenu_ = new QMenu(this);
    moveMenu_->setObjectName(QStringLiteral("moveToFolderMenu"));
    connect(moveMenu_, &QMenu::aboutToShow, this, [this] { FillMoveMenu(moveMenu_); });
  }
  return moveMenu_;
}

void CSplitterFrame::FillMoveMenu(QMenu* menu) {
  CNifDoc* doc = Document();
  menu->clear();  // the submenus are the menu's children and go with it
  // Emptied together with the menu, so that an id from an earlier filling cannot reach a place
  // that has since changed its index.
  folderIds_.clear();
  if (!doc || kEmailFolder >= doc->GetPlaceCount()) return;
  const bool allowed = IsMovingAllowed();
  bool any = false;
  for (int c = doc->GetPlaceFirstChild(kEmailFolder); c >= 0; c = doc->GetPlaceNextSibling(c)) {
    const int kind = doc->GetPlaceKind(c);
    if (kind == -1 || kind == 14) any = true;
  }
  if (!any) {
    QAction* none = menu->addAction(gui::LoadText(kIdsNone));
    none->setData(kCmdMoveFirst);
    none->setEnabled(false);
    return;
  }
  // A std::function, because the lambda must be able to call itself for nested folders.
  std::function<void(QMenu*, int)> build = [&](QMenu* into, int parent) {
    for (int c = doc->GetPlaceFirstChild(parent); c >= 0; c = doc->GetPlaceNextSibling(c)) {
      const int kind = doc->GetPlaceKind(c);
      const QString title = gui::FromCp932(doc->GetPlaceTitle(c));
      if (kind == -1) {
        QMenu* sub = into->addMenu(title);
        sub->setEnabled(allowed);
        build(sub, c);
      } else if (kind == 14 && folderIds_.size() <= kCmdMoveLast - kCmdMoveFirst) {
        // The id encodes the position in folderIds_: the third folder gets kCmdMoveFirst + 2 and
        // its place index sits at folderIds_[2]. The size test above stops this before an id would
        // pass kCmdMoveLast; folders beyond that get no item.
        const UINT id = kCmdMoveFirst + static_cast<UINT>(folderIds_.size());
        folderIds_.push_back(c);
        QAction* item = into->addAction(title);
        item->setData(id);
        item->setEnabled(allowed);
        connect(item, &QAction::triggered, this, [this, id] { OnMailCommand(id); });
      }
    }
  };
  build(menu, kEmailFolder);
}

// The whole move range is claimed, whether or not a folder stands behind the id;
// OnUpdateMailCommand then decides whether it is enabled.
bool CSplitterFrame::HasMailCommand(UINT id) const {
  if (id >= kCmdMoveFirst && id <= kCmdMoveLast) return true;
  switch (id) {
    case kCmdBackToReceived:
    case kCmdExportMarked:
    case kCmdExportAll:
    case kCmdDeleteMarked:
    case kCmdAddAttachment: return true;
    default: break;
  }
  // The enclosure list's own commands while it is the active pane.
  if (activePane_ == kEnclosurePane)
    if (auto* view = dynamic_cast<CEnclosureView*>(enclosure_.data())) return view->HasCommand(id);
  return false;
}

// The result says whether the id is known here, and ui carries whether it is enabled, so a
// disabled command still returns true.
bool CSplitterFrame::OnUpdateMailCommand(gui::CmdUI& ui) {
  const CNifDoc* doc = Document();
  const bool idle = doc && !doc->IsAutoPatrol();
  const bool marked = list_ && list_->m_pPlace && (list_->m_pPlace->GetFlags() & PLACE_HAS_MARKED) != 0;
  // Without a valid current entry the kind is 0, which matches none of the attachment kinds below.
  const int kind = list_ && currentIndex_ > 0 && currentIndex_ < list_->GetCount() ? list_->GetKind(currentIndex_) : 0;
  if (ui.id >= kCmdMoveFirst && ui.id <= kCmdMoveLast) {
    ui.Enable(IsMovingAllowed() && ui.id - kCmdMoveFirst < folderIds_.size());
    return true;
  }
  switch (ui.id) {
    case kCmdBackToReceived: ui.Enable(IsMovingAllowed()); return true;
    case kCmdExportAll: ui.Enable(idle && list_); return true;
    case kCmdExportMarked:
    case kCmdDeleteMarked: ui.Enable(idle && list_ && marked); return true;
    case kCmdAddAttachment: ui.Enable(kind == -6 || kind == -14 || kind == -19); return true;
    default: break;
  }
  if (auto* view = dynamic_cast<CEnclosureView*>(enclosure_.data())) return view->OnUpdateCommand(ui);
  return false;
}

// The id goes through OnUpdateMailCommand again, so a call that did not come from an enabled menu
// item meets the same conditions. This also ensures that the folderIds_ index used below is in
// range.
void CSplitterFrame::OnMailCommand(UINT id) {
  CNifDoc* doc = Document();
  if (!doc) return;
  gui::CmdUI ui;
  ui.id = id;
  if (!OnUpdateMailCommand(ui) || !ui.enabled) return;
  if (id >= kCmdMoveFirst && id <= kCmdMoveLast) {
    const int target = folderIds_[id - kCmdMoveFirst];
    // The menu may have been filled before places were added or removed, so the stored index is
    // checked again for range and kind.
    if (target < doc->GetPlaceCount() && doc->GetPlaceKind(target) == 14)
      doc->MoveMessage(treeIndex_, currentIndex_, target);
    return;
  }
  switch (id) {
    case kCmdBackToReceived: doc->MoveMessage(treeIndex_, currentIndex_, kReceivedMail); break;
    case kCmdExportAll: OnExport(false); break;
    case kCmdExportMarked: OnExport(true); break;
    case kCmdDeleteMarked: OnDeleteMarked(); break;
    case kCmdAddAttachment: OnAddAttachment(); break;
    default:
      if (auto* view = dynamic_cast<CEnclosureView*>(enclosure_.data())) view->OnCommand(id);
      break;
  }
}

void CSplitterFrame::OnExport(bool markedOnly) {
  CNifDoc* doc = Document();
  if (!doc || !list_) return;
  const auto choice = Choose(qv::FileChoiceRequest::Kind::save, kIdsExportTitle, doc->m_strExportPath);
  if (!choice) return;
  const std::string target = choice->path;
  doc->m_strExportPath = GetFolderPart(target);
  const std::string body = list_->GetDataFilePath();
  // Checked before the target is opened: choosing the body file itself would make the export its
  // own source.
  if (IsStoreFile(*doc, target, body)) {
    qv::Ui().MessageBox(CNifDoc::FormatString(kIdsStoreFile, target), MB_ICONEXCLAMATION);
    return;
  }
  qv::WaitCursor wait;
  qv::AtomicFile out;
  if (!out.Open(target)) {
    doc->AddEventFormatted(markedOnly ? kIdsCannotOpen : kIdsWriteFailed, target);
    return;
  }
  try {
    if (markedOnly) {
      std::string text;
      for (int i = 1; i < list_->GetCount(); ++i) {
        if (!list_->IsMarked(i)) continue;
        list_->GetBodyText(&text, i);
        if (!text.empty()) out.file().Write(text.data(), text.size());
      }
    } else if (Exists(body)) {
      // Without a body file this branch is skipped and Commit is reached with nothing written.
      qv::File in;
      if (!in.Open(body, qv::File::modeRead | qv::File::shareDenyNone))
        throw qv::FileError(qv::FileCause::generic, errno, body);
      // Copied in pieces to keep memory use fixed: with full reads, 150000 bytes go over as 65536,
      // 65536 and 18928, then a read of 0 ends the loop.
      char buffer[65536];
      for (size_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) out.file().Write(buffer, n);
    }
    out.Commit();
  } catch (const qv::FileError&) {
    out.Abort();
    doc->AddEventFormatted(kIdsWriteFailed, target);
  }
}

// Each round deletes one marked entry with its tree and then scans afresh from the end, because a
// deletion changes the count and the numbers of later entries.
void CSplitterFrame::OnDeleteMarked() {
  CNifDoc* doc = Document();
  if (!doc || !list_ || treeIndex_ < 0) return;
  if (qv::Ui().MessageBox(qv::LoadString(kIdsDeleteMarked), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  qv::WaitCursor wait;
  CItemArray* list = doc->OpenPlaceListAt(treeIndex_);  // held across the hints
  if (!list) return;
  CItem* place = list->m_pPlace;
  // The begin and end hints form a pair around the deletions, and the list must be released after
  // them, so nothing between here and the end may return.
  doc->UpdateAllViews(HINT_PLACE_REBUILD_BEGIN, HintPlace{place});
  while (place && (place->GetFlags() & PLACE_HAS_MARKED)) {
    int found = -1;
    for (int i = list->GetCount() - 1; i >= 1; --i) {
      if (list->IsMarked(i) && list->GetKind(i) != -26) {
        found = i;
        break;
      }
    }
    // Marked entries of kind -26 are passed over but can leave the place's flag set; without this
    // exit the loop would not end.
    if (found < 0) break;
    doc->DeleteItemTree(list, found, FALSE);
  }
  doc->UpdateAllViews(HINT_PLACE_REBUILD_END, HintObject{});
  doc->ReleasePlaceList(list);
}

void CSplitterFrame::OnAddAttachment() {
  CNifDoc* doc = Document();
  if (!doc || !list_ || currentIndex_ <= 0) return;
  const auto choice = Choose(qv::FileChoiceRequest::Kind::open, kIdsAddAttachmentTitle, doc->m_strAddEnclosurePath);
  if (!choice) return;
  doc->m_strAddEnclosurePath = GetFolderPart(choice->path);
  // Stored paths are separated by line breaks, so a path that contains one would be read back as
  // two.
  if (choice->path.find('\n') != std::string::npos || choice->path.find('\r') != std::string::npos) {
    qv::Ui().MessageBox(CNifDoc::FormatString(kIdsNewlineInPath, choice->path), MB_ICONEXCLAMATION);
    return;
  }
  list_->SetFilePath(currentIndex_, list_->GetFilePath(currentIndex_) + choice->path + "\n");
  list_->m_bDirty.store(TRUE);
  NotifyEnclosuresChanged();
  if (auto* sub = dynamic_cast<CSubView*>(subject_.data())) sub->UpdatePropertyWindow(currentIndex_);
}
