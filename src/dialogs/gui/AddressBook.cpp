/*
 * Edits the open document's address-book entries in place, in a modeless sheet with a single page.
 * The page works directly on the document's array through a pointer it does not own; SetArray
 * replaces it, and null empties and disables the page. List rows and array indexes are the same
 * numbers and edited_ is the entry shown in the fields, so each change to the array is matched in
 * the list. filling_ is set while code changes the widgets, so that their signals are not taken
 * for user input. After a stored change modified_ is called, through which the host marks the
 * document.
 */
#include "dialogs/gui/AddressBook.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/core/MailAssistRules.h"
#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "platform/UiServices.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/GuiText.h"
#include "store/NifDoc.h"

namespace {

constexpr UINT kIdsPageCaption = 66703;  // "常用"
constexpr UINT kIdsListLabel = 66720;
constexpr UINT kIdsNameLabel = 66721;
constexpr UINT kIdsIdLabel = 66722;
constexpr UINT kIdsMemoLabel = 66723;
constexpr UINT kIdsAdd = 66724;
constexpr UINT kIdsDelete = 66725;
constexpr UINT kIdsUp = 66708;
constexpr UINT kIdsDown = 66709;
constexpr UINT kIdsInsert = 66726;
constexpr int kNameBytes = static_cast<int>(CIDInfo::kNameSize) - 1;
constexpr int kIdBytes = static_cast<int>(CIDInfo::kIdSize) - 1;

// Text that CP932 cannot hold comes back empty, not partly converted. OnMemoChanged keeps such
// text out of the memo, so that Commit does not store an empty one in its place.
std::string Bytes(const QString& text) { return gui::ToCp932(text).value_or(std::string()); }

// The window's sheet as the main frame sees it.
class AddressBookHost final : public AddressSheetWidget {
 public:
  AddressBookHost(QWidget* frame, std::function<CNifDoc*()> document)
      : AddressSheetWidget(frame), document_(std::move(document)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    sheet_ = new CIDListSheet(frame, this);
    layout->addWidget(sheet_);
    // When the sheet loses its array, the frame has to let go of the document as well.
    sheet_->onCleared = [frame] {
      if (auto* idFrame = dynamic_cast<CIDListFrame*>(frame)) idFrame->SetDocument(nullptr);
    };
    resize(sheet_->sizeHint());
    frame->resize(size());
  }
  void SetList(AddressBookArray* entries) override {
    sheet_->SetIDArray(entries, [this] {
      // The document is asked for at each edit and not remembered, so the mark goes to the one
      // open at that moment. Without one nothing is marked.
      if (CNifDoc* doc = document_ ? document_() : nullptr) doc->SetModifiedFlag();
    });
  }
  void AddEntry(const std::string& name, const std::string& id, const std::string& memo) override {
    sheet_->AddEntry(CIDInfo(name, id, memo));
  }
  void UpdateControls() override { sheet_->UpdateHelpButton(); }

 private:
  std::function<CNifDoc*()> document_;
  CIDListSheet* sheet_;
};

}  // namespace

CIDCommon::CIDCommon() : CMyPropertyPage(kTemplate, kIdsPageCaption) {
  auto* grid = new QGridLayout(this);
  auto* listLabel = new QLabel(gui::LoadText(kIdsListLabel), this);
  list_ = new QListWidget(this);
  gui::SetControlId(list_, kIdList);
  listLabel->setBuddy(list_);
  list_->setFixedWidth(160);
  grid->addWidget(listLabel, 0, 0);
  grid->addWidget(list_, 1, 0, 6, 1);

  auto* nameLabel = new QLabel(gui::LoadText(kIdsNameLabel), this);
  name_ = new QLineEdit(this);
  gui::SetControlId(name_, kIdName);
  name_->setValidator(new CByteLimitValidator(kNameBytes, name_));
  nameLabel->setBuddy(name_);
  auto* idLabel = new QLabel(gui::LoadText(kIdsIdLabel), this);
  id_ = new QLineEdit(this);
  gui::SetControlId(id_, kIdId);
  id_->setValidator(new CByteLimitValidator(kIdBytes, id_));
  idLabel->setBuddy(id_);
  auto* memoLabel = new QLabel(gui::LoadText(kIdsMemoLabel), this);
  memo_ = new QPlainTextEdit(this);
  gui::SetControlId(memo_, kIdMemo);
  // QPlainTextEdit has no editingFinished signal like the two line edits, so the filter watches
  // for the focus leaving the memo.
  memo_->installEventFilter(this);
  memoLabel->setBuddy(memo_);
  grid->addWidget(nameLabel, 0, 1);
  grid->addWidget(name_, 0, 2, 1, 2);
  grid->addWidget(idLabel, 1, 1);
  grid->addWidget(id_, 1, 2, 1, 2);
  grid->addWidget(memoLabel, 2, 1);
  grid->addWidget(memo_, 3, 1, 3, 3);

  add_ = MakeControlButton(this, kIdsAdd, kIdAdd);
  delete_ = MakeControlButton(this, kIdsDelete, kIdDelete);
  up_ = MakeControlButton(this, kIdsUp, kIdUp);
  down_ = MakeControlButton(this, kIdsDown, kIdDown);
  insert_ = MakeControlButton(this, kIdsInsert, kIdInsert);
  auto* buttons = new QGridLayout;
  buttons->addWidget(add_, 0, 0);
  buttons->addWidget(delete_, 0, 1);
  buttons->addWidget(insert_, 0, 2);
  buttons->addWidget(up_, 1, 0);
  buttons->addWidget(down_, 1, 1);
  grid->addLayout(buttons, 6, 1, 1, 3);
  grid->setColumnStretch(2, 1);
  memo_->setMinimumSize(240, 90);

  connect(name_, &QLineEdit::editingFinished, this, [this] { Commit(); });
  connect(id_, &QLineEdit::editingFinished, this, [this] { Commit(); });
  connect(memo_, &QPlainTextEdit::textChanged, this, [this] { OnMemoChanged(); });
  // Also raised when code changes the row, which is why the handler returns while filling_ is set.
  connect(list_, &QListWidget::currentRowChanged, this, [this] { OnSelectionChanged(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnInsert(); });
  connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(up_, &QPushButton::clicked, this, [this] { OnMove(-1); });
  connect(down_, &QPushButton::clicked, this, [this] { OnMove(+1); });
  connect(insert_, &QPushButton::clicked, this, [this] { OnInsert(); });
  Refill();
}

const gui::HelpIdPair* CIDCommon::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{kIdList, 0x20000 + kTemplate},   {kIdName, 0x20000 + kTemplate},
                                          {kIdId, 0x20000 + kTemplate},     {kIdMemo, 0x20000 + kTemplate},
                                          {kIdAdd, 0x20000 + kTemplate},    {kIdDelete, 0x20000 + kTemplate},
                                          {kIdUp, 0x20000 + kTemplate},     {kIdDown, 0x20000 + kTemplate},
                                          {kIdInsert, 0x20000 + kTemplate}, {0, 0}};
  return table;
}

bool CIDCommon::OnInitDialog() {
  Refill();
  return true;
}

void CIDCommon::SetArray(AddressBookArray* array, std::function<void()> modified) {
  // The old array is let go without a commit: it may belong to a document
  // that is being closed.
  array_ = array;
  modified_ = std::move(modified);
  // Forgotten before the refill, so the texts still in the fields cannot be committed to an entry
  // of the new array.
  edited_ = -1;
  Refill();
}

void CIDCommon::Refill() {
  filling_ = true;
  list_->clear();
  if (array_)
    for (const auto& entry : *array_) list_->addItem(gui::FromCp932(entry->m_szName));
  filling_ = false;
  // Shows the first entry, or none for a missing or empty array, which also clears the fields.
  ShowEntry(array_ && !array_->empty() ? 0 : -1);
}

// Loads the fields from an entry without saving what they held, so callers that want to keep the
// old texts commit first. An index outside the array clears the fields and sets edited_ to -1.
void CIDCommon::ShowEntry(int index) {
  filling_ = true;
  const bool valid = array_ && index >= 0 && index < static_cast<int>(array_->size());
  edited_ = valid ? index : -1;
  const CIDInfo* entry = valid ? (*array_)[static_cast<size_t>(index)].get() : nullptr;
  name_->setText(entry ? gui::FromCp932(entry->m_szName) : QString());
  id_->setText(entry ? gui::FromCp932(entry->m_szID) : QString());
  memo_->setPlainText(entry ? gui::FromCp932(entry->m_strMemo) : QString());
  // Set here because OnMemoChanged returns early during filling and would not record the loaded
  // text. Without it a refused character would bring back the memo of another entry.
  memoBefore_ = memo_->toPlainText();
  list_->setCurrentRow(valid ? index : -1);
  filling_ = false;
  UpdateButtons();
}

void CIDCommon::UpdateButtons() {
  const int count = array_ ? static_cast<int>(array_->size()) : 0;
  const AddressBookButtons b = AddressBookButtonsFor(count, edited_);
  name_->setEnabled(b.fields);
  id_->setEnabled(b.fields);
  memo_->setEnabled(b.fields);
  delete_->setEnabled(b.remove);
  insert_->setEnabled(b.insert);
  up_->setEnabled(b.up);
  down_->setEnabled(b.down);
  // Depends on the array alone and not on its count, since the first entry must be possible in an
  // empty book.
  add_->setEnabled(array_ != nullptr);
  list_->setEnabled(array_ != nullptr);
}

// Does nothing while the widgets are being filled or when no entry is shown. Otherwise it stores
// all three fields and calls modified_, without comparing them with the old values.
void CIDCommon::Commit() {
  if (filling_ || !array_ || edited_ < 0 || edited_ >= static_cast<int>(array_->size())) return;
  CIDInfo& entry = *(*array_)[static_cast<size_t>(edited_)];
  entry.SetName(Bytes(name_->text()));
  entry.SetID(Bytes(id_->text()));
  entry.m_strMemo = Bytes(memo_->toPlainText());
  // Read back from the entry, so the list shows the name as it was stored.
  if (QListWidgetItem* line = list_->item(edited_)) line->setText(gui::FromCp932(entry.m_szName));
  if (modified_) modified_();
}

void CIDCommon::OnSelectionChanged() {
  if (filling_) return;
  // The list has already moved to the new row, but edited_ still names the old entry, so the
  // fields are saved where they belong. This has to come before ShowEntry changes edited_.
  Commit();
  ShowEntry(list_->currentRow());
}

// The entry shown so far is committed first, because ShowEntry then replaces its texts with those
// of the new last entry. The array keeps its own copy of the entry passed in.
void CIDCommon::AddEntry(const CIDInfo& entry) {
  if (!array_) return;
  Commit();
  array_->push_back(std::make_unique<CIDInfo>(entry));
  filling_ = true;
  list_->addItem(gui::FromCp932(array_->back()->m_szName));
  filling_ = false;
  ShowEntry(static_cast<int>(array_->size()) - 1);
  if (modified_) modified_();
}

void CIDCommon::OnAdd() {
  if (!array_) return;
  AddEntry(CIDInfo());
  name_->setFocus();
}

// No commit here: the fields belong to the entry that is going away.
void CIDCommon::OnDelete() {
  if (!array_ || edited_ < 0 || edited_ >= static_cast<int>(array_->size())) return;
  const int deleted = edited_;
  array_->erase(array_->begin() + deleted);
  filling_ = true;
  // takeItem hands the row over to the caller, so it is deleted here. It may also move the current
  // row, and filling_ keeps that from committing the deleted entry's texts to its successor.
  delete list_->takeItem(deleted);
  filling_ = false;
  ShowEntry(AddressBookAfterDelete(static_cast<int>(array_->size()), deleted));
  if (modified_) modified_();
}

// Swaps two entries and rewrites both list lines instead of moving a row. Moving row 2 up, for
// example, swaps entries 2 and 1 and then shows row 1, so the selection follows the entry. If
// there is no neighbour to swap with, nothing changes and the document is not marked.
void CIDCommon::OnMove(int direction) {
  if (!array_) return;
  Commit();
  const int from = edited_;
  if (!SwapWithNeighbour(*array_, from, direction)) return;
  const int to = from + direction;
  filling_ = true;
  list_->item(from)->setText(gui::FromCp932((*array_)[static_cast<size_t>(from)]->m_szName));
  list_->item(to)->setText(gui::FromCp932((*array_)[static_cast<size_t>(to)]->m_szName));
  filling_ = false;
  ShowEntry(to);
  if (modified_) modified_();
}

void CIDCommon::OnInsert() {
  if (!array_ || edited_ < 0 || edited_ >= static_cast<int>(array_->size())) return;
  // The name may still be in the edit only, so it is stored before it is read from the entry.
  Commit();
  const std::string name = (*array_)[static_cast<size_t>(edited_)]->m_szName;
  if (onInsert) onInsert(name);
}

void CIDCommon::OnMemoChanged() {
  if (filling_) return;
  // A character CP932 cannot hold is refused: the memo goes back to what it was.
  if (!gui::ToCp932(memo_->toPlainText())) {
    filling_ = true;
    const int at = memo_->textCursor().position();
    memo_->setPlainText(memoBefore_);
    QTextCursor cursor = memo_->textCursor();
    // Setting the text moves the cursor to the start, so it is put back, at most to the end of the
    // shorter old text: position 12 in a memo of 10 characters becomes 10.
    cursor.setPosition(std::min(at, static_cast<int>(memoBefore_.size())));
    memo_->setTextCursor(cursor);
    filling_ = false;
    qv::Ui().MessageBeep(MB_OK);
    return;
  }
  memoBefore_ = memo_->toPlainText();
}

bool CIDCommon::eventFilter(QObject* watched, QEvent* event) {
  if (watched == memo_ && event->type() == QEvent::FocusOut) Commit();
  return CMyPropertyPage::eventFilter(watched, event);
}

CIDListSheet::CIDListSheet(QWidget* frame, QWidget* parent)
    : CMyModelessSheet(frame, parent), page_(std::make_unique<CIDCommon>()) {
  page_->onInsert = [this](const std::string& name) { Insert(name); };
  AddPage(page_.get());
  SetActivePage(0);
  // The frame is sized to the sheet before the page is laid out in its tab.
  setMinimumSize(page_->sizeHint() + QSize(24, 56));
}

// page_ owns the page, so it is taken off the sheet before that member and the base class are
// destroyed.
CIDListSheet::~CIDListSheet() { RemoveAllPages(); }

void CIDListSheet::SetIDArray(AddressBookArray* array, std::function<void()> modified) {
  page_->SetArray(array, std::move(modified));
  // Told only after the page has let go of the array, so the handler may drop the document.
  if (!array && onCleared) onCleared();
}

void CIDListSheet::AddEntry(const CIDInfo& entry) { page_->AddEntry(entry); }

void CIDListSheet::Insert(const std::string& name) {
  // Pinned for the call, so the window stays while the main window is activated.
  const bool pinned = IsPinned();
  SetPinned();
  if (onPaste) {
    onPaste(name);
  } else if (CQuorvelApp* app = CQuorvelApp::Instance()) {
    if (CMainFrame* frame = app->MainFrame()) frame->PasteAddressToProperties(name);
  }
  // Only a pin set by this call is released; one set by the user stays.
  if (!pinned) PinButton()->setChecked(false);
}

// The maker keeps its own copy of document and builds a new host for each frame it is given.
void RegisterAddressBookWindow(std::function<CNifDoc*()> document) {
  CIDListFrame::SetSheetMaker(
      [document](QWidget* frame) -> AddressSheetWidget* { return new AddressBookHost(frame, document); });
}
