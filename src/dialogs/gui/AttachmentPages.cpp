/*
 * Supplies five property pages for an item's files and body: attachments to send, attachments
 * received, a downloaded file, the text conversion of received mail, and the position of the body
 * in its data file. Fill takes what a page needs from the sheet, and activating the page puts it
 * into the widgets. Changes to the item go through Target().Edit, and a page takes over the new
 * value only when that succeeds. Afterwards the caller is notified or the message pane is redrawn.
 */
#include "dialogs/gui/AttachmentPages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <climits>

#include "dialogs/core/AttachmentRows.h"
#include "dialogs/core/OutgoingTitles.h"
#include "dialogs/gui/ItemPageParts.h"
#include "platform/UiServices.h"
#include "shell/core/EnclosureFiles.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Attachments.h"
#include "store/DownloadedFile.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/PathNames.h"
#include "store/ViewHints.h"

using namespace attachment_ids;

namespace {

constexpr UINT kIdsAttachments = 65743;
constexpr UINT kIdsFile = 65744;
constexpr UINT kIdsDetail = 65745;
constexpr UINT kIdsAdvanced = 65746;
constexpr UINT kIdsAddAttachment = 1104;
constexpr UINT kIdsIntegerRange = 65152;
constexpr UINT kIdsInteger = 65153;
constexpr int kAttachmentImage = 5;

QPushButton* Button(QWidget* parent, const QString& text, int id) {
  auto* button = new QPushButton(text, parent);
  gui::SetControlId(button, id);
  return button;
}

// An edit's text as an integer; the number message when it is none.
std::optional<long long> ReadInteger(QLineEdit* edit) {
  bool ok = false;
  // Read as a 64-bit value, so a number too large for the record, such as 3000000000, still counts
  // as a number and is left to the range check.
  const long long value = edit->text().trimmed().toLongLong(&ok);
  if (ok) return value;
  pageparts::Box(kIdsInteger, MB_OK | MB_ICONEXCLAMATION);
  edit->setFocus(Qt::OtherFocusReason);
  edit->selectAll();
  return std::nullopt;
}

// The lower limit shown is 0 and the upper one is high. The focus returns to the edit with its
// text selected, so typing replaces the wrong value.
void RangeMessage(QLineEdit* edit, long long high) {
  pageparts::Box(kIdsIntegerRange, MB_OK | MB_ICONEXCLAMATION, QStringLiteral("0"), QString::number(high));
  edit->setFocus(Qt::OtherFocusReason);
  edit->selectAll();
}

// Redraws the shown entry in the message pane.
void Redisplay(CModelessPropSheet* sheet) {
  CNifDoc* doc = pageparts::OpenDocument();
  CPropertyTarget& target = sheet->Target();
  // Resolved anew for each redraw instead of using an index kept from Fill. Without a document, an
  // item or a list there is nothing to redraw.
  const int index = target.Resolve();
  if (!doc || index < 0 || !target.List()) return;
  doc->UpdateAllViews(HINT_ENTRY_REDISPLAY, CEntryHint{target.List()->m_pPlace, index, TRUE});
}

}  // namespace

// ---------------------------------------------------------------------------
// AttachmentListPage

AttachmentListPage::AttachmentListPage(UINT templateId, UINT captionId)
    : CPropertyItemPage(templateId, captionId), list_(new QTreeView(this)), model_(new QStandardItemModel(0, 3, this)) {
  model_->setHorizontalHeaderLabels({QStringLiteral("ﾌｧｲﾙ名"), QStringLiteral("ｻｲｽﾞ"), QStringLiteral("行数")});
  list_->setModel(model_);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setUniformRowHeights(true);
  // The selection stays drawn while the list has no focus.
  QPalette palette = list_->palette();
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  list_->setPalette(palette);
  list_->header()->resizeSection(0, 220);
  list_->header()->resizeSection(1, 48);
  list_->header()->resizeSection(2, 48);
  gui::SetControlId(list_, kList);
  // setModel gives the view a new selection model, so this connection has to come after it.
  // Setting another model later would need the connection again.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSelectionChanged(); });
}

bool AttachmentListPage::OnSetActive() {
  // The rows are loaded on first use and kept when the user comes back to the page. SetRows sets
  // the flag that stops a second load.
  if (!IsFilled()) Reload();
  return true;
}

int AttachmentListPage::SelectedRow() const {
  const QModelIndexList rows = list_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

// A row outside the list, such as -1 or the row count, clears the selection, so callers can pass a
// computed row without testing it.
void AttachmentListPage::SelectRow(int row) {
  if (row < 0 || row >= model_->rowCount()) {
    list_->selectionModel()->clearSelection();
    return;
  }
  const QModelIndex at = model_->index(row, 0);
  list_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void AttachmentListPage::SetRows(const std::vector<AttachmentRow>& rows) {
  // Only the rows are removed, since clearing the whole model would take the column headers with
  // it. The selection goes as well, so callers choose a row again or update their buttons.
  model_->removeRows(0, model_->rowCount());
  CQuorvelApp* app = CQuorvelApp::Instance();
  // The application object or its images may be missing; the rows then appear without an icon.
  const QPixmap image = app && app->m_images ? app->m_images->smallList.Image(kAttachmentImage) : QPixmap();
  for (const AttachmentRow& row : rows) {
    auto* name = new QStandardItem(pageparts::PathText(row.name));
    if (!image.isNull()) name->setIcon(QIcon(image));
    auto* size = new QStandardItem(QString::fromStdString(row.size));
    auto* lines = new QStandardItem(QString::fromStdString(row.lines));
    size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lines->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    model_->appendRow({name, size, lines});
  }
  SetFilled(true);
}

// ---------------------------------------------------------------------------
// CPropWriteEnclosure

CPropWriteEnclosure::CPropWriteEnclosure() : AttachmentListPage(kTemplate, kIdsAttachments) {
  // The buttons under the list, so that its three columns fit.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  add_ = Button(this, QStringLiteral("追加(&A)..."), kAdd);
  delete_ = Button(this, QStringLiteral("削除(&D)"), kDelete);
  buttons->addWidget(add_);
  buttons->addWidget(delete_);
  layout->addLayout(buttons);
  delete_->setEnabled(false);
  connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
}

const gui::HelpIdPair* CPropWriteEnclosure::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {
      {kList, 0x20000 + kTemplate}, {kAdd, 0x20000 + kTemplate}, {kDelete, 0x20000 + kTemplate}, {0, 0}};
  return table;
}

void CPropWriteEnclosure::Fill(CModelessPropSheet& sheet) {
  sheet_ = &sheet;
  caller_ = pageparts::CallerOf(sheet);
  const int index = sheet.Target().Resolve();
  // The item keeps its attachments as one text of paths with line ends between them. Without an
  // item the list is empty.
  filePath_ = index >= 0 ? sheet.Target().List()->GetFilePath(index) : std::string();
}

void CPropWriteEnclosure::Reload() {
  paths_ = SplitAttachmentPaths(filePath_);
  std::vector<AttachmentRow> rows;
  for (const std::string& path : paths_) rows.push_back(PathRow(path));
  SetRows(rows);
  add_->setEnabled(true);
  // The refill dropped the selection, so this normally turns the button off until a row is
  // selected again.
  delete_->setEnabled(SelectedRow() >= 0);
}

void CPropWriteEnclosure::OnSelectionChanged() { delete_->setEnabled(SelectedRow() >= 0); }

void CPropWriteEnclosure::OnAdd() {
  CNifDoc* doc = pageparts::OpenDocument();
  const std::optional<std::string> path =
      pageparts::ChooseOpenFile(kIdsAddAttachment, doc ? doc->m_strAddEnclosurePath : std::string(), std::string());
  if (!path || !sheet_) return;
  // The folder is remembered as soon as a file is chosen, so the next choice starts there even if
  // the edit below fails.
  if (doc) doc->m_strAddEnclosurePath = GetFolderPart(*path);
  // A list whose last path lost its separator gets it back first.
  std::string text = filePath_;
  // Each path ends with a newline. Adding B.TXT to a text that is just A.TXT without one would
  // otherwise give the single name A.TXTB.TXT.
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += *path + "\n";
  // On failure the page keeps its old text and rows, so the list still shows what the item holds.
  if (!sheet_->Target().Edit(0, [&](CItemArray& list, int index) { list.SetFilePath(index, text); })) return;
  filePath_ = text;
  Reload();
  // The new path was put at the end of the text, so it is the last row.
  SelectRow(model_->rowCount() - 1);
  pageparts::NotifyCaller(caller_);
}

void CPropWriteEnclosure::OnDelete() {
  const int row = SelectedRow();
  if (row < 0 || !sheet_) return;
  // Gives both the text without the removed path and the row to select next. That row refers to
  // the shortened list, so it is used only after Reload.
  const RemovedAttachment out = RemoveAttachment(paths_, row);
  if (!sheet_->Target().Edit(0, [&](CItemArray& list, int index) { list.SetFilePath(index, out.filePath); })) return;
  filePath_ = out.filePath;
  Reload();
  SelectRow(out.selection);
  // Set once more from the final selection, so the button is right even if selecting the row
  // raised no signal, as when the list is empty now.
  delete_->setEnabled(SelectedRow() >= 0);
  pageparts::NotifyCaller(caller_);
}

// ---------------------------------------------------------------------------
// CPropReadEnclosure

CPropReadEnclosure::CPropReadEnclosure() : AttachmentListPage(kTemplate, kIdsAttachments) {
  // The buttons under the list, so that its three columns fit.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  open_ = Button(this, QStringLiteral("開く(&O)"), kOpen);
  save_ = Button(this, QStringLiteral("保存(&S)..."), kSave);
  open_->setDefault(true);
  buttons->addWidget(open_);
  buttons->addWidget(save_);
  layout->addLayout(buttons);
  open_->setEnabled(false);
  save_->setEnabled(false);
  connect(open_, &QPushButton::clicked, this, [this] { OnOpen(); });
  connect(save_, &QPushButton::clicked, this, [this] { OnSave(); });
  connect(list_, &QTreeView::doubleClicked, this, [this] { OnOpen(); });
}

const gui::HelpIdPair* CPropReadEnclosure::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {
      {kList, 0x20000 + kTemplate}, {kOpen, 0x20000 + kTemplate}, {kSave, 0x20000 + kTemplate}, {0, 0}};
  return table;
}

// Only the caller is kept here. The attachments are asked for in Reload, when the page is first
// shown.
void CPropReadEnclosure::Fill(CModelessPropSheet& sheet) { caller_ = pageparts::CallerOf(sheet); }

void CPropReadEnclosure::Reload() {
  records_.clear();
  records_ = pageparts::CallerEnclosures(caller_);
  std::vector<AttachmentRow> rows;
  // Rows and records keep the same order, so the selected row is also the index of its record in
  // OnOpen and OnSave.
  for (const CEnclosure& record : records_) {
    AttachmentRow row = EnclosureRow(record);
    // The name as it would be saved: made safe for a file name.
    row.name = AttachmentNativeName(record.m_strName);
    rows.push_back(row);
  }
  SetRows(rows);
  open_->setEnabled(false);
  save_->setEnabled(false);
}

void CPropReadEnclosure::OnSelectionChanged() {
  const bool selected = SelectedRow() >= 0;
  open_->setEnabled(selected);
  save_->setEnabled(selected);
}

void CPropReadEnclosure::OnOpen() {
  // Also reached by a double click. The row is tested against the records because it is used
  // directly as an index.
  const int row = SelectedRow();
  if (row < 0 || row >= static_cast<int>(records_.size())) return;
  OpenAttachment(records_[static_cast<size_t>(row)]);
}

void CPropReadEnclosure::OnSave() {
  const int row = SelectedRow();
  if (row < 0 || row >= static_cast<int>(records_.size())) return;
  CNifDoc* doc = pageparts::OpenDocument();
  std::string folder;
  // The folder is passed by address so that it can be remembered in the document. Without a
  // document a local string takes its place and is gone afterwards.
  SaveEnclosureAs(records_[static_cast<size_t>(row)], doc ? &doc->m_strSaveEnclosurePath : &folder);
}

// ---------------------------------------------------------------------------
// CPropFileDown

CPropFileDown::CPropFileDown() : CPropertyItemPage(kTemplate, kIdsFile) {
  auto* grid = new QGridLayout(this);
  grid->setColumnStretch(1, 1);
  edit_ = pageparts::MakeEdit(this, kFileName, 0);
  pageparts::AddRow(grid, QStringLiteral("ﾌｧｲﾙ名(&F):"), edit_, kFileName, 2);
  auto* buttons = new QHBoxLayout;
  change_ = Button(this, QStringLiteral("変更(&C)"), kChange);
  delete_ = Button(this, QStringLiteral("削除(&D)"), kDelete);
  buttons->addStretch(1);
  buttons->addWidget(change_);
  buttons->addWidget(delete_);
  grid->addLayout(buttons, grid->rowCount(), 1, 1, 2);
  grid->setRowStretch(grid->rowCount(), 1);
  change_->setEnabled(false);
  // textEdited comes only from the user's typing and not from setText, so loading the path does
  // not enable the change button. While a typed name is pending, delete is off, because it would
  // act on the stored path and not on the one displayed.
  connect(edit_, &QLineEdit::textEdited, this, [this] {
    change_->setEnabled(true);
    delete_->setEnabled(false);
  });
  connect(change_, &QPushButton::clicked, this, [this] { OnChange(); });
  connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
}

const gui::HelpIdPair* CPropFileDown::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {
      {kFileName, 0x20000 + kTemplate}, {kChange, 0x20000 + kTemplate}, {kDelete, 0x20000 + kTemplate}, {0, 0}};
  return table;
}

void CPropFileDown::Fill(CModelessPropSheet& sheet) {
  sheet_ = &sheet;
  caller_ = pageparts::CallerOf(sheet);
  const int index = sheet.Target().Resolve();
  // Without an item the path is empty, and OnDelete then does nothing.
  path_ = index >= 0 ? sheet.Target().List()->GetFilePath(index) : std::string();
}

bool CPropFileDown::OnSetActive() {
  if (!IsFilled()) {
    Refresh();
    SetFilled(true);
  }
  return true;
}

void CPropFileDown::Refresh() {
  edit_->setText(pageparts::PathText(path_));
  change_->setEnabled(false);
  delete_->setEnabled(true);
}

void CPropFileDown::OnChange() {
  const std::string oldPath = path_;
  const std::string newPath = pageparts::NativePath(edit_->text());
  // The file is renamed before the entry is touched. If that fails the entry is not edited, and
  // the edit shows the old path again.
  const BOOL renamed = pageparts::RenameThroughCaller(caller_, oldPath, newPath);
  if (renamed && sheet_ &&
      sheet_->Target().Edit(0, [&](CItemArray& list, int index) { list.SetFilePath(index, newPath); })) {
    path_ = newPath;
    pageparts::NotifyCaller(caller_);
  } else {
    edit_->setText(pageparts::PathText(oldPath));
  }
  change_->setEnabled(false);
  delete_->setEnabled(true);
}

// Asks about the file only when it exists. Cancel leaves everything as it is, No empties only the
// entry's path, and Yes deletes the file first and then empties the path.
void CPropFileDown::OnDelete() {
  const std::string path = path_;
  if (path.empty() || !sheet_) return;
  if (DownloadedFileExists(path)) {
    const int answer = pageparts::Box(IDS_DELETE_FILE_TOO, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDCANCEL) return;
    // A file that cannot be deleted keeps its entry's path.
    if (answer == IDYES && !DeleteDownloadedFile(path)) return;
  }
  if (!sheet_->Target().Edit(0, [](CItemArray& list, int index) { list.SetFilePath(index, std::string()); })) return;
  // Emptied only after the edit succeeded. A further press of the button then stops at the test
  // for an empty path.
  path_.clear();
  edit_->clear();
  pageparts::NotifyCaller(caller_);
}

// ---------------------------------------------------------------------------
// CPropMailReceivedDetail

CPropMailReceivedDetail::CPropMailReceivedDetail() : CPropertyItemPage(kTemplate, kIdsDetail) {
  auto* grid = new QGridLayout(this);
  grid->setColumnStretch(1, 1);
  combo_ = new QComboBox(this);
  // The row order matters: the row number is what ConversionIndex returns and what ConversionBits
  // takes.
  combo_->addItems({QStringLiteral("未設定"), QStringLiteral("なし"), QStringLiteral("Base 64")});
  pageparts::AddRow(grid, QStringLiteral("文字変換(&C):"), combo_, kConversion);
  grid->setRowStretch(grid->rowCount(), 1);
  // This signal is raised by code as well as by the user. loading_ keeps Refresh from writing the
  // loaded value back to the item as if it had been chosen.
  connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!loading_) OnChosen(index);
  });
}

const gui::HelpIdPair* CPropMailReceivedDetail::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{kConversion, 0x20000 + kTemplate}, {0, 0}};
  return table;
}

void CPropMailReceivedDetail::Fill(CModelessPropSheet& sheet) {
  sheet_ = &sheet;
  const int index = sheet.Target().Resolve();
  const DWORD flags = index >= 0 ? sheet.Target().List()->GetFlags(index) : 0;
  conversion_ = ConversionIndex(flags);
  // Without an item the flags are 0 and the combo is disabled, whatever ConversionSelectable says
  // for 0.
  enabled_ = index >= 0 && ConversionSelectable(flags);
}

// Refreshes at every activation, without testing the filled flag as the other pages do.
bool CPropMailReceivedDetail::OnSetActive() {
  Refresh();
  SetFilled(true);
  return true;
}

void CPropMailReceivedDetail::Refresh() {
  loading_ = true;
  // A negative value means no row fits the flags, and the first row is shown for it. conversion_
  // itself stays negative until the user chooses.
  combo_->setCurrentIndex(conversion_ < 0 ? 0 : conversion_);
  combo_->setEnabled(enabled_);
  loading_ = false;
}

void CPropMailReceivedDetail::OnChosen(int index) {
  if (!sheet_ || !enabled_) return;
  const DWORD bits = ConversionBits(index);
  // Only the bits inside kConversionMask are replaced, so the item's other flags survive. If the
  // edit fails conversion_ keeps its old value, and the next activation shows that again.
  if (!sheet_->Target().Edit(0, [&](CItemArray& list, int row) { list.SetFlagBits(row, bits, kConversionMask); }))
    return;
  conversion_ = index;
  Redisplay(sheet_);
}

// ---------------------------------------------------------------------------
// CPropAdvanced

CPropAdvanced::CPropAdvanced() : CPropertyItemPage(kTemplate, kIdsAdvanced) {
  auto* grid = new QGridLayout(this);
  grid->setColumnStretch(1, 1);
  file_ = pageparts::MakeEdit(this, kBodyFile, 0);
  // The path is shown for information only; OnConfirm writes just the offset and the size.
  file_->setReadOnly(true);
  pageparts::AddRow(grid, QStringLiteral("ﾌｧｲﾙ名(&F):"), file_, kBodyFile, 2);
  offsetEdit_ = pageparts::MakeEdit(this, kOffset, 11);
  pageparts::AddRow(grid, QStringLiteral("位置(&P):"), offsetEdit_, kOffset);
  sizeEdit_ = pageparts::MakeEdit(this, kSize, 11);
  pageparts::AddRow(grid, QStringLiteral("ﾊﾞｲﾄ数(&B):"), sizeEdit_, kSize);
  auto* confirm = Button(this, QStringLiteral("確定(&C)"), kConfirm);
  grid->addWidget(confirm, grid->rowCount() - 1, 2);
  grid->setRowStretch(grid->rowCount(), 1);
  connect(confirm, &QPushButton::clicked, this, [this] { OnConfirm(); });
}

const gui::HelpIdPair* CPropAdvanced::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{kBodyFile, 0x20000 + kTemplate},
                                          {kOffset, 0x20000 + kTemplate},
                                          {kSize, 0x20000 + kTemplate},
                                          {kConfirm, 0x20000 + kTemplate},
                                          {0, 0}};
  return table;
}

void CPropAdvanced::Fill(CModelessPropSheet& sheet) {
  sheet_ = &sheet;
  CPropertyTarget& target = sheet.Target();
  const int index = target.Resolve();
  CItem* item = index >= 0 ? target.List()->GetAt(index) : nullptr;
  // Offset and size are 0 when there is no item, while the body file depends only on the list and
  // may be shown even then.
  offset_ = item ? item->m_nOffset : 0;
  size_ = item ? item->m_nSize : 0;
  bodyFile_ = target.List() ? target.List()->GetDataFilePath() : std::string();
}

bool CPropAdvanced::OnSetActive() {
  if (!IsFilled()) {
    Refresh();
    SetFilled(true);
  }
  return true;
}

void CPropAdvanced::Refresh() {
  file_->setText(pageparts::PathText(bodyFile_));
  offsetEdit_->setText(QString::number(offset_));
  sizeEdit_->setText(QString::number(size_));
}

// Reads and checks both numbers before writing either, so a wrong one leaves the item unchanged.
// The values go into the page's members only after the edit has succeeded.
void CPropAdvanced::OnConfirm() {
  const std::optional<long long> offset = ReadInteger(offsetEdit_);
  if (!offset) return;
  const std::optional<long long> size = ReadInteger(sizeEdit_);
  if (!size || !sheet_ || !sheet_->Target().List()) return;
  // The record holds 32-bit values; nothing may point outside the body file.
  const long long fileSize = std::min<long long>(FileSizeOf(bodyFile_), INT32_MAX);
  // The offset is tested alone first, with a size of 0, so that the message points at the right
  // field. In a file of 1000 bytes an offset of 1200 is reported here with the range 0 to 1000.
  if (!BodyRangeFits(*offset, 0, fileSize)) {
    RangeMessage(offsetEdit_, fileSize);
    return;
  }
  if (!BodyRangeFits(*offset, *size, fileSize)) {
    // What is left after the offset is the largest size. With 1000 bytes in the file and an offset
    // of 400, a size of 700 is refused and the range shown is 0 to 600.
    RangeMessage(sizeEdit_, fileSize - *offset);
    return;
  }
  // The casts lose nothing, because both values passed checks against a file size capped at
  // INT32_MAX.
  const int newOffset = static_cast<int>(*offset);
  const int newSize = static_cast<int>(*size);
  // Offset and size are set in one edit, so the item is not stored with the new offset and the old
  // size.
  if (!sheet_->Target().Edit(0, [&](CItemArray& list, int index) {
        list.SetBodyOffset(index, newOffset);
        list.SetBodySize(index, newSize);
      }))
    return;
  offset_ = newOffset;
  size_ = newSize;
  // The message pane still shows the text from the old range, so it is drawn again.
  Redisplay(sheet_);
}

// Gives the sheet class one maker for each page kind. It must run before a sheet needs one of
// these pages, and each call of a maker builds a new page.
void RegisterAttachmentPages() {
  CModelessPropSheet::RegisterPage(PropPage::WriteEnclosure, [] { return new CPropWriteEnclosure; });
  CModelessPropSheet::RegisterPage(PropPage::ReadEnclosure, [] { return new CPropReadEnclosure; });
  CModelessPropSheet::RegisterPage(PropPage::FileDown, [] { return new CPropFileDown; });
  CModelessPropSheet::RegisterPage(PropPage::MailReceivedDetail, [] { return new CPropMailReceivedDetail; });
  CModelessPropSheet::RegisterPage(PropPage::Advanced, [] { return new CPropAdvanced; });
}
