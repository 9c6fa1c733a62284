/*
 * Lists the files that belong to the frame's current entry and opens, saves, removes or renames
 * the selected one. Mode() decides the source: attachments held by the frame, or file paths stored
 * with the entry and copied to paths_. Fill builds the rows in the order of that source, so a row
 * number is also the index into Enclosures() or paths_, and the commands rely on this. Changes are
 * written to the item list first and then announced, and the document's hints lead back to Fill. A
 * rename runs from StartRename through the model's itemChanged signal to FinishRename.
 */
#include "shell/gui/EnclosureView.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeDatabase>
#include <QPointer>
#include <QStyle>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/DesktopOpener.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/base/GuiText.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/PathNames.h"
#include "store/ViewHints.h"

namespace {

constexpr UINT kIdsDeleteFileToo = 18305;
constexpr UINT kIdsCannotOpenFile = 1105;
constexpr UINT kIdsRenameFailed = 1109;
constexpr UINT kIdsMenuOpen = 69920;  // 69920-69924: open, save as, add, delete, rename

// True for a regular file, also one reached through a symbolic link; an empty path, a folder or a
// failing stat gives false.
bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A missing file counts as 0 bytes, the same as an empty one.
long long FileSize(const std::string& path) {
  struct stat st {};
  return FileExists(path) && stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

// Takes what follows the last slash, so "/a/b/c.txt" gives "c.txt"; a path without a slash is used
// whole.
QString NativeName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return QFile::decodeName(QByteArray::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1)));
}

}  // namespace

CEnclosureView::CEnclosureView(CNifDoc& doc, CSplitterFrame& frame, QWidget* parent)
    : QListView(parent), doc_(doc), frame_(frame), model_(this) {
  setObjectName(QStringLiteral("enclosureView"));
  setViewMode(QListView::IconMode);
  setIconSize(QSize(32, 32));
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setWrapping(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setModel(&model_);
  connect(this, &QAbstractItemView::doubleClicked, this, [this] { Open(); });
  connect(&model_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
    // The signal also comes for changes made by code. Only a change outside Fill and after
    // StartRename is taken as the user's new name.
    if (filling_ || !editing_) return;
    const int row = item->row();
    const QString text = item->text();
    // Queued because FinishRename may refill the model, which would destroy the item while its own
    // change is still being signalled. Row and text are copied for the same reason.
    QMetaObject::invokeMethod(
        this, [this, row, text] { FinishRename(row, text); }, Qt::QueuedConnection);
  });
  // Registered before the first fill; the destructor must take the view out again, or the document
  // would keep a pointer to a dead view.
  doc_.Views().AddView(this);
  Fill();
}

CEnclosureView::~CEnclosureView() { doc_.Views().RemoveView(this); }

EnclosureMode CEnclosureView::Mode() const {
  CItemArray* list = frame_.GetCurrentPlace();
  const int index = frame_.GetCurrentIndex();
  // Without a valid current entry the view acts as in decoded mode and lists whatever attachments
  // the frame holds.
  if (!list || index < 0 || index >= list->GetCount()) return EnclosureMode::decoded;
  return EnclosureModeOf(list->GetKind(index), list->GetFlags(index));
}

// Goes by the extension alone, since an attachment has no file on disk whose content could be
// examined. The icon is the theme's for the type, else its generic one, else the style's plain
// file icon.
QIcon CEnclosureView::IconForName(const QString& name) const {
  static const QMimeDatabase mimes;
  const QMimeType type = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  const QIcon standard = style()->standardIcon(QStyle::SP_FileIcon);
  return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), standard));
}

QIcon CEnclosureView::IconForFile(const std::string& path) const {
  if (!FileExists(path)) return style()->standardIcon(QStyle::SP_FileIcon);
  static const QMimeDatabase mimes;
  // Unlike IconForName, the default match mode may also look into the file, which is why a missing
  // file is answered before this.
  const QMimeType type = mimes.mimeTypeForFile(QFile::decodeName(QByteArray::fromStdString(path)));
  const QIcon standard = style()->standardIcon(QStyle::SP_FileIcon);
  return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), standard));
}

void CEnclosureView::Fill() {
  // Keeps the itemChanged handler quiet while rows are made; clearing editing_ as well drops a
  // rename that was under way for the old rows.
  filling_ = true;
  editing_ = false;
  model_.clear();
  paths_.clear();
  const EnclosureMode mode = Mode();
  if (!IsFileMode(mode)) {
    for (const auto& enclosure : frame_.Enclosures()) {
      const QString name = gui::FromCp932(enclosure->m_strName);
      auto* item = new QStandardItem(
          IconForName(name),
          QStringLiteral("%1 (%2KB)").arg(name).arg(EstimateEnclosureKB(enclosure->m_strData, enclosure->m_nEncoding)));
      item->setEditable(false);
      model_.appendRow(item);
    }
  } else if (CItemArray* list = frame_.GetCurrentPlace()) {
    paths_ = SplitFilePaths(list->GetFilePath(frame_.GetCurrentIndex()));
    for (const std::string& path : paths_) {
      QString text = NativeName(path);
      // A downloaded file shows its bare name, because this text is what the user edits and
      // FinishRename takes as the new name. Other files get their size in whole KB, rounded down:
      // 5000 bytes show as 4KB and 1023 bytes as 0KB.
      if (mode != EnclosureMode::downloaded) text = QStringLiteral("%1 (%2KB)").arg(text).arg(FileSize(path) / 1024);
      auto* item = new QStandardItem(IconForFile(path), text);
      item->setEditable(mode == EnclosureMode::downloaded);
      model_.appendRow(item);
    }
  }
  filling_ = false;
  // keepSelection_ serves one refill and is then reset; without it the first row is selected. The
  // row is limited to the last one, so a wish for row 3 in a list of three selects row 2.
  const int want = keepSelection_ >= 0 ? keepSelection_ : 0;
  keepSelection_ = -1;
  if (model_.rowCount() > 0) Select(std::min(want, model_.rowCount() - 1));
}

void CEnclosureView::OnHint(uint32_t hint, const HintObject& object) {
  (void)object;
  if (hint == HINT_REDRAW_ALL || hint == HINT_ENCLOSURES) Fill();
}

QString CEnclosureView::ItemText(int row) const {
  const QStandardItem* item = model_.item(row);
  return item ? item->text() : QString();
}

QIcon CEnclosureView::ItemIcon(int row) const {
  const QStandardItem* item = model_.item(row);
  return item ? item->icon() : QIcon();
}

// Gives -1 when nothing is selected, which the commands test before they use the row as an index.
int CEnclosureView::Selected() const {
  const QModelIndexList rows = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList{};
  return rows.isEmpty() ? -1 : rows.first().row();
}

void CEnclosureView::Select(int row) {
  const QModelIndex index = model_.index(row, 0);
  if (!index.isValid()) return;
  setCurrentIndex(index);
  selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
}

void CEnclosureView::Open() {
  const int row = Selected();
  if (row < 0) return;
  if (IsFileMode(Mode())) {
    // The row is checked against the list as well, because a selected row alone does not prove
    // that paths_ has an entry for it.
    if (row >= static_cast<int>(paths_.size())) return;
    if (!FileExists(paths_[static_cast<size_t>(row)]) || !qv::Opener().Open(paths_[static_cast<size_t>(row)]))
      qv::Ui().MessageBox(qv::LoadString(kIdsCannotOpenFile), MB_ICONEXCLAMATION);
    return;
  }
  const auto& enclosures = frame_.Enclosures();
  if (row < static_cast<int>(enclosures.size())) {
    OpenAttachment(*enclosures[static_cast<size_t>(row)]);
  }
}

void CEnclosureView::SaveAs() {
  const int row = Selected();
  const auto& enclosures = frame_.Enclosures();
  if (row < 0 || IsFileMode(Mode()) || row >= static_cast<int>(enclosures.size())) return;
  SaveEnclosureAs(*enclosures[static_cast<size_t>(row)], &doc_.m_strSaveEnclosurePath);
}

void CEnclosureView::Delete() {
  const EnclosureMode mode = Mode();
  const int row = Selected();
  CItemArray* list = frame_.GetCurrentPlace();
  const int index = frame_.GetCurrentIndex();
  if (!list || row < 0 || row >= static_cast<int>(paths_.size())) return;
  if (mode != EnclosureMode::composing && mode != EnclosureMode::downloaded) return;
  // Copied because the notice further down can refill paths_ or destroy the view, and the path is
  // still needed after that.
  const std::string path = paths_[static_cast<size_t>(row)];
  bool deleteFile = false;
  // Only a downloaded file that exists raises the question. While composing, the path just leaves
  // the entry and the file stays on disk.
  if (mode == EnclosureMode::downloaded && FileExists(path)) {
    const int answer = qv::Ui().MessageBox(qv::LoadString(kIdsDeleteFileToo), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    // Cancel returns before anything has changed; No still takes the path off the entry but keeps
    // the file.
    if (answer == IDCANCEL) return;
    deleteFile = answer == IDYES;
  }
  std::vector<std::string> rest = paths_;
  rest.erase(rest.begin() + row);
  // Stored before the notice goes out, since Fill reads the paths back from the list.
  list->SetFilePath(index, JoinFilePaths(rest));
  // The row that moves up takes the selection, or the new last row when the last was removed: of
  // three files, deleting row 0 keeps 0 and deleting row 2 gives 1. Removing the sole file gives
  // -1.
  keepSelection_ = row < static_cast<int>(rest.size()) ? row : static_cast<int>(rest.size()) - 1;
  if (auto* sub = dynamic_cast<CSubView*>(frame_.GetSubjectView())) sub->UpdatePropertyWindow(index);
  // The notice may take the pane away with this view (no file left).
  QPointer<CEnclosureView> self(this);
  frame_.NotifyEnclosuresChanged();
  // Uses locals alone and stands before the test of self, so the file goes even when the notice
  // has destroyed this view.
  if (deleteFile) unlink(path.c_str());
  if (!self) return;
  // Without a subject tree to pass the notice on, the list follows itself.
  if (!rest.empty() && Count() != static_cast<int>(rest.size())) Fill();
  // Needed when no refill has used the value up; otherwise a later, unrelated refill would jump to
  // this row.
  keepSelection_ = -1;
}

void CEnclosureView::StartRename() {
  const int row = Selected();
  if (row < 0 || Mode() != EnclosureMode::downloaded) return;
  // Must be set before the editor opens, as the itemChanged handler ignores changes without it.
  // The edit triggers are off, so this call is what starts an edit.
  editing_ = true;
  edit(model_.index(row, 0));
}

void CEnclosureView::FinishRename(int row, const QString& text) {
  editing_ = false;
  CItemArray* list = frame_.GetCurrentPlace();
  // This runs from the event queue, so the current entry, its files or the mode may have changed
  // since the edit; the refill then replaces the typed text with what is really there.
  if (!list || row < 0 || row >= static_cast<int>(paths_.size()) || Mode() != EnclosureMode::downloaded) {
    Fill();
    return;
  }
  const std::string oldPath = paths_[static_cast<size_t>(row)];
  const std::optional<std::string> cp932 = gui::ToCp932(text);
  const std::string name = QFile::encodeName(text).toStdString();
  bool ok = false;
  // The name has to be expressible in code page 932, although the converted text itself is not
  // used: the file gets the name in the file system's encoding.
  if (!cp932 || !IsPlainFileName(name)) {
    qv::Ui().MessageBox(qv::LoadString(kIdsRenameFailed), MB_ICONSTOP);
  } else {
    // The name is joined to the folder part of the old path, so a rename leaves the file in its
    // folder.
    ok = frame_.RenameDownloadedFile(oldPath, GetFolderPart(oldPath) + name) != FALSE;
  }
  list->m_bDirty.store(TRUE);
  // The row already shows the typed text; after a failure the refill puts the stored name back.
  if (!ok) Fill();
}

bool CEnclosureView::HasCommand(UINT id) const {
  switch (id) {
    case kCmdOpen:
    case kCmdSaveAs:
    case kCmdDelete:
    case kCmdRename:
    case kCmdNextPane:
    case kCmdPrevPane:
    case kCmdNextItem:
    case kCmdPrevItem: return true;
    default: return false;
  }
}

bool CEnclosureView::OnUpdateCommand(gui::CmdUI& ui) {
  const EnclosureMode mode = Mode();
  const bool selected = Selected() >= 0;
  switch (ui.id) {
    case kCmdOpen: ui.Enable(selected); return true;
    case kCmdSaveAs: ui.Enable(selected && mode == EnclosureMode::decoded); return true;
    case kCmdDelete:
      ui.Enable(selected && (mode == EnclosureMode::composing || mode == EnclosureMode::downloaded));
      return true;
    // The remaining commands of this view are enabled regardless of the mode; StartRename checks
    // the mode and the selection itself. A foreign id is disabled and reported as not handled.
    default: ui.Enable(HasCommand(ui.id)); return HasCommand(ui.id);
  }
}

void CEnclosureView::OnCommand(UINT id) {
  switch (id) {
    case kCmdOpen: Open(); break;
    case kCmdSaveAs: SaveAs(); break;
    case kCmdDelete: Delete(); break;
    case kCmdRename: StartRename(); break;
    case kCmdNextPane: frame_.ActivatePane(kPlacePane); break;
    case kCmdPrevPane: frame_.ActivatePane(kMessagePane); break;
    case kCmdNextItem:
    case kCmdPrevItem: {
      // Stepping past either end leaves the pane: with three rows, next from row 2 gives 3 and
      // goes to the place pane, while previous from row 0 goes to the message pane. With no
      // selection, next gives row 0.
      const int row = Selected() + (id == kCmdNextItem ? 1 : -1);
      if (row >= 0 && row < Count()) {
        Select(row);
      } else {
        frame_.ActivatePane(id == kCmdNextItem ? kPlacePane : kMessagePane);
      }
      break;
    }
    default: break;
  }
}

void CEnclosureView::keyPressEvent(QKeyEvent* event) {
  // While a name is being edited the keys belong to the edit, so Delete must not remove the file
  // nor Return open it.
  if (state() == QAbstractItemView::EditingState) {
    QListView::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Open(); return;
    case Qt::Key_Delete: Delete(); return;
    case Qt::Key_F2: StartRename(); return;
    default: QListView::keyPressEvent(event);
  }
}

void CEnclosureView::focusInEvent(QFocusEvent* event) {
  QListView::focusInEvent(event);
  // The property window follows the subject view's caret entry, not the file selected here.
  if (auto* sub = dynamic_cast<CSubView*>(frame_.GetSubjectView())) sub->UpdatePropertyWindow(sub->GetCaretEntry());
}

QMenu* CEnclosureView::ContextMenu() {
  // Made on first use and kept as a child of the view. It has no items until it is about to show,
  // when FillMenu builds them for the current mode and selection.
  if (!menu_) {
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("enclosureMenu"));
    connect(menu_, &QMenu::aboutToShow, this, [this] { FillMenu(); });
  }
  return menu_;
}

void CEnclosureView::FillMenu() {
  menu_->clear();
  const bool composing = Mode() == EnclosureMode::composing;
  // The order must match the strings from kIdsMenuOpen on: i also selects the text, so delete at
  // index 3 loads 69923. Skipped commands keep their index, which leaves the later texts in step.
  const UINT ids[] = {kCmdOpen, kCmdSaveAs, kCmdAddAttachment, kCmdDelete, kCmdRename};
  for (int i = 0; i < 5; ++i) {
    const UINT id = ids[i];
    if (id == kCmdSaveAs && composing) continue;          // menu 165: the composing items
    if (id == kCmdAddAttachment && !composing) continue;  // menu 164: the others
    QAction* action = menu_->addAction(gui::LoadText(kIdsMenuOpen + static_cast<UINT>(i)));
    action->setData(id);
    gui::CmdUI ui;
    ui.id = id;
    // Adding a file is the frame's command and not in HasCommand here, so both its state and its
    // execution go to the frame.
    if (id == kCmdAddAttachment) {
      frame_.OnUpdateCommand(ui);
    } else {
      OnUpdateCommand(ui);
    }
    action->setEnabled(ui.enabled);
    // Queued: a command may take this view (and the menu) away.
    connect(
        action, &QAction::triggered, this,
        [this, id] {
          if (id == kCmdAddAttachment) {
            frame_.OnCommand(id);
          } else {
            OnCommand(id);
          }
        },
        Qt::QueuedConnection);
  }
}

void CEnclosureView::contextMenuEvent(QContextMenuEvent* event) { ContextMenu()->popup(event->globalPos()); }
