/*
 * Lets the user pick a forum from a list file, or enter one that is not listed, and leaves its
 * short name and name for the wizard. OnInitDialog reads the file into entries_, and the model
 * turns the filter text and sort column into shown_, the entry numbers its rows are looked up
 * through. Selecting a row and closing the small dialog with OK both end in m_strShortName and
 * m_strName; an empty short name means that nothing is chosen and keeps Next disabled. After
 * entries_ changes, EntriesChanged must run before Refill, because the filter index is built from
 * the entries.
 */
#include "dialogs/gui/wizards/NewForum.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "dialogs/gui/kit/WizardSheet.h"
#include "patrol/areas/ForumListFetch.h"
#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Item.h"
#include "store/NifDoc.h"
#include "store/PathNames.h"
#include "store/Syntax.h"

namespace {

constexpr UINT kIdsCaption = 1081;
constexpr UINT kIdsBadList = 1024;
constexpr UINT kIdsCannotOpen = 1025;
constexpr UINT kIdsExists = 1046;
constexpr int kForumImage = 11;
constexpr int kFilterBytes = 255;
// Widths and titles are matched by column number. columnCount, data, headerData and the resize
// loop each carry the count of three themselves, so another column has to be added in all of them.
constexpr int kColumnWidths[] = {216, 72, 174};
const char* const kColumnTitles[] = {"名称", "略名", "種類"};

// The path is held in UTF-8 and is converted to CP932 before it goes into the message text.
void ShowPathMessage(UINT id, const std::string& path) {
  qv::Ui().MessageBox(CNifDoc::FormatString(id, qv::Utf8ToCp932(path)), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// ---------------------------------------------------------------------------
// The list's rows

ForumListModel::ForumListModel(const std::vector<qvdialogs::ForumEntry>& entries, const ImageStrip* placeImages,
                               QObject* parent)
    : QAbstractTableModel(parent), entries_(entries), images_(placeImages) {}

// Empties the rows as well as rebuilding the index, since the old numbers in shown_ refer to
// entries that have been replaced. The list stays empty until the next Refill.
void ForumListModel::EntriesChanged() {
  beginResetModel();
  shown_.clear();
  index_ = std::make_unique<qvdialogs::ForumListIndex>(entries_);
  endResetModel();
}

void ForumListModel::Refill(const std::string& filter, int sortColumn) {
  // The page can refill before any list was read, so the index is made here if EntriesChanged has
  // not done it.
  if (!index_) index_ = std::make_unique<qvdialogs::ForumListIndex>(entries_);
  beginResetModel();
  shown_ = index_->Filter(filter, sortColumn);
  endResetModel();
  ++refills_;
}

// Translates a visible row into a position in entries_, which differ as soon as the list is
// filtered or sorted. With shown_ = {4, 9}, row 1 gives entry 9 and row 2 gives -1.
int ForumListModel::EntryAt(int row) const {
  return row >= 0 && row < static_cast<int>(shown_.size()) ? shown_[static_cast<size_t>(row)] : -1;
}

// The tree view also asks for the children of each row; answering 0 for a valid parent keeps the
// list flat.
int ForumListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int ForumListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant ForumListModel::data(const QModelIndex& index, int role) const {
  const int entry = index.isValid() ? EntryAt(index.row()) : -1;
  // The second test covers the moment in OnInitDialog when entries_ is already replaced but shown_
  // still holds the old numbers.
  if (entry < 0 || static_cast<size_t>(entry) >= entries_.size()) return {};
  const qvdialogs::ForumEntry& e = entries_[static_cast<size_t>(entry)];
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0: return gui::FromCp932(e.name);
      case 1: return gui::FromCp932(e.shortName);
      case 2: return gui::FromCp932(e.kind);
      default: return {};
    }
  }
  if (role == Qt::DecorationRole && index.column() == 0 && images_) return QIcon(images_->Image(kForumImage));
  return {};
}

QVariant ForumListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2) return {};
  return QString::fromUtf8(kColumnTitles[section]);
}

// ---------------------------------------------------------------------------
// The page

CNewForum::CNewForum(CNifDoc& doc, const std::string& programFolder, const ImageStrip* placeImages)
    : CMyPropertyPage(kTemplateId, kIdsCaption), doc_(doc), programFolder_(programFolder) {
  auto* layout = new QVBoxLayout(this);
  auto* listLabel = new QLabel(QString::fromUtf8("ﾌｫｰﾗﾑ一覧(&L):"), this);
  layout->addWidget(listLabel);
  list_ = new QTreeView(this);
  // The model keeps a reference to entries_, which is still empty here. OnInitDialog fills it
  // later and tells the model so.
  model_ = new ForumListModel(entries_, placeImages, this);
  list_->setModel(model_);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The selection keeps its colours when the list loses the focus.
  QPalette palette = list_->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  list_->setPalette(palette);
  QHeaderView* header = list_->header();
  // A tree view's header does not react to clicks by default, and without this sectionClicked
  // would not arrive and the sort column could not be changed.
  header->setSectionsClickable(true);
  header->setStretchLastSection(false);
  for (int c = 0; c < 3; ++c) header->resizeSection(c, kColumnWidths[c]);
  gui::SetControlId(list_, kIdList);
  listLabel->setBuddy(list_);
  layout->addWidget(list_, 1);

  auto* filterLabel = new QLabel(QString::fromUtf8("次の文字列を含むﾌｫｰﾗﾑを表示します(&F)"), this);
  layout->addWidget(filterLabel);
  auto* filterRow = new QHBoxLayout;
  filter_ = new QLineEdit(this);
  filter_->setValidator(new CByteLimitValidator(kFilterBytes, filter_));
  gui::SetControlId(filter_, kIdFilter);
  filterLabel->setBuddy(filter_);
  filterRow->addWidget(filter_, 1);
  other_ = new QPushButton(QString::fromUtf8("その他(&O)..."), this);
  gui::SetControlId(other_, kIdOther);
  filterRow->addWidget(other_);
  layout->addLayout(filterRow);

  auto* descriptionLabel = new QLabel(QString::fromUtf8("説明(&E):"), this);
  layout->addWidget(descriptionLabel);
  description_ = new QPlainTextEdit(this);
  description_->setReadOnly(true);
  description_->setMaximumHeight(72);
  gui::SetControlId(description_, kIdDescription);
  descriptionLabel->setBuddy(description_);
  layout->addWidget(description_);

  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  // Qt's default coarse timer may be off by about 5 percent, some 15 ms of these 300; the precise
  // type keeps to the millisecond.
  timer_->setTimerType(Qt::PreciseTimer);
  timer_->setInterval(kFilterDelayMs);
  connect(timer_, &QTimer::timeout, this, [this] { Refill(); });
  // A change starts the timer unless one is pending: quick typing refills once.
  connect(filter_, &QLineEdit::textChanged, this, [this] {
    // A running timer is not restarted, so steady typing still updates the list. Keys at 0, 100
    // and 200 ms give one refill at 300 ms with all three characters, and a key at 350 ms gives
    // the next at 650 ms.
    if (!timer_->isActive()) timer_->start();
  });
  // A click only chooses the column; clicking the same one again repeats the same sort and does
  // not reverse it.
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
    m_nSortColumn = column;
    Refill();
  });
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSelectionChanged(); });
  // The first press of the double click has already selected the row, so the short name is set by
  // now. Going through the sheet's Next button keeps the duplicate check in OnWizardNext in the
  // path.
  connect(list_, &QTreeView::doubleClicked, this, [this] {
    if (!m_strShortName.empty() && Wizard()) Wizard()->PressButton(CWizardSheet::kNext);
  });
  connect(other_, &QPushButton::clicked, this, [this] { OnOther(); });
}

// The timer is a child widget's object and lives until the base class deletes its children, after
// this class's own members are gone, so it is stopped first.
CNewForum::~CNewForum() { timer_->stop(); }

// Pairs each control with a help number and ends with {0, 0}. All four controls share the page's
// number, 0x20000 + 117 = 131189. The table is static because the caller gets a pointer to it.
const gui::HelpIdPair* CNewForum::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{kIdList, 0x20000 + kTemplateId},
                                          {kIdFilter, 0x20000 + kTemplateId},
                                          {kIdDescription, 0x20000 + kTemplateId},
                                          {kIdOther, 0x20000 + kTemplateId},
                                          {0, 0}};
  return table;
}

// Reads the list, shows it unfiltered or with whatever the filter holds, and returns true even
// when reading failed: a forum can still be entered through the other button.
bool CNewForum::OnInitDialog() {
  std::string userPath;
  doc_.GetUserFilePath(&userPath, CForumListFetch::ListFileName());
  const std::string shippedPath = JoinPath(programFolder_, "FORUM.LST");
  const std::string path = qvdialogs::ChooseForumListFile(userPath, shippedPath);
  qvdialogs::ForumListRead read = qvdialogs::ReadForumListFile(path);
  entries_ = std::move(read.entries);
  // The entries point into this text, so both must be kept together. Moving the pointer does not
  // move the bytes, and the entries stay valid.
  entryText_ = std::move(read.text);
  model_->EntriesChanged();
  if (read.status == qvdialogs::ForumListRead::Status::kOpenFailed) ShowPathMessage(kIdsCannotOpen, path);
  // What was read before a malformed entry is listed all the same.
  if (read.status == qvdialogs::ForumListRead::Status::kMalformed) ShowPathMessage(kIdsBadList, path);
  Refill();
  return true;
}

// A text that cannot be converted to CP932 counts as an empty filter.
std::string CNewForum::FilterBytes() const { return gui::ToCp932(filter_->text()).value_or(std::string()); }

// Stops the timer first, so a refill caused by a header click or a reset also takes in typing that
// was still waiting and no second one follows.
void CNewForum::Refill() {
  timer_->stop();
  model_->Refill(FilterBytes(), m_nSortColumn);
}

void CNewForum::SetButtons(bool back) {
  SetWizardButtons((m_strShortName.empty() ? 0 : PSWIZB_NEXT) | (back ? PSWIZB_BACK : 0));
}

// Copies the chosen entry's names and shows its description; with no row selected it clears all
// three. It runs for every selection change, also for those made by clearSelection in this class.
void CNewForum::OnSelectionChanged() {
  const QModelIndexList rows = list_->selectionModel()->selectedRows();
  const int entry = rows.isEmpty() ? -1 : model_->EntryAt(rows.front().row());
  if (entry < 0 || static_cast<size_t>(entry) >= entries_.size()) {
    m_strShortName.clear();
    m_strName.clear();
    description_->clear();
  } else {
    const qvdialogs::ForumEntry& e = entries_[static_cast<size_t>(entry)];
    m_strShortName = e.shortName;
    m_strName = e.name;
    description_->setPlainText(gui::FromCp932(qvdialogs::ForumDescriptionText(e)));
  }
  SetButtons(false);
}

void CNewForum::OnOther() {
  COtherForumDialog dialog(this);
  if (dialog.DoModal() != QDialog::Accepted) return;
  TakeOtherForum(dialog.m_strShortName, dialog.m_strName);
}

// Takes a forum that has no row in the list. If the document already has it, a message is shown
// and the earlier choice stays as it was.
void CNewForum::TakeOtherForum(const std::string& shortName, const std::string& name) {
  if (doc_.HasPlaceOfKind(shortName, KIND_FORUM)) {
    qv::Ui().MessageBox(qv::LoadString(kIdsExists), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Must come before the names are set: clearing a selected row calls OnSelectionChanged at once,
  // which empties both names and the description.
  list_->clearSelection();
  m_strShortName = shortName;
  m_strName = name;
  description_->setPlainText(gui::FromCp932(qvdialogs::ForumDescriptionText({shortName, name, "", ""})));
  SetButtons(false);
}

// Starts afresh only when m_bResetOnActivation was set, and then drops the flag, so an ordinary
// return to the page keeps filter and choice. The sort column survives a reset.
bool CNewForum::OnSetActive() {
  const bool reset = m_bResetOnActivation != 0;
  if (reset) {
    {
      // The cleared filter must not start the timer, as Refill is called directly below.
      const QSignalBlocker block(filter_);
      filter_->clear();
    }
    list_->clearSelection();
    // clearSelection signals nothing when no row was selected, as after TakeOtherForum, so the
    // names and description are cleared here too.
    m_strShortName.clear();
    m_strName.clear();
    description_->clear();
    Refill();
  }
  SetButtons(reset);
  m_bResetOnActivation = 0;
  return true;
}

// Returning -1 keeps the page open and 0 moves on. The duplicate check is needed here because
// forums picked from the list have not been checked before.
int CNewForum::OnWizardNext() {
  if (m_strShortName.empty()) return -1;
  if (doc_.HasPlaceOfKind(m_strShortName, KIND_FORUM)) {
    qv::Ui().MessageBox(qv::LoadString(kIdsExists), MB_OK | MB_ICONEXCLAMATION);
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Another forum

COtherForumDialog::COtherForumDialog(QWidget* parent) : gui::CHelpDialog(parent) {
  setWindowTitle(QString::fromUtf8("その他のﾌｫｰﾗﾑの挿入"));
  auto* grid = new QGridLayout(this);
  auto* nameLabel = new QLabel(QString::fromUtf8("名称(&N):"), this);
  name_ = new QLineEdit(this);
  name_->setValidator(new CByteLimitValidator(static_cast<int>(ITEM_TITLE_SIZE) - 1, name_));
  gui::SetControlId(name_, kIdName);
  nameLabel->setBuddy(name_);
  auto* shortLabel = new QLabel(QString::fromUtf8("略名(&S):"), this);
  shortName_ = new QLineEdit(this);
  // Short names are limited to 8 bytes and go through the validator's upper-case mode.
  auto* upper = new CByteLimitValidator(8, shortName_);
  upper->SetUpperCase(true);
  shortName_->setValidator(upper);
  gui::SetControlId(shortName_, kIdShortName);
  shortLabel->setBuddy(shortName_);
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(name_, 0, 1);
  grid->addWidget(shortLabel, 1, 0);
  grid->addWidget(shortName_, 1, 1);
  auto* buttons = new QVBoxLayout;
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  ok_->setEnabled(false);
  gui::SetControlId(ok_, IDOK);
  auto* cancel = new QPushButton(gui::LoadText(gui::kIdsButtonCancel), this);
  gui::SetControlId(cancel, IDCANCEL);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  grid->addLayout(buttons, 0, 2, 3, 1);
  grid->setColumnMinimumWidth(1, 200);
  connect(ok_, &QPushButton::clicked, this, &COtherForumDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &COtherForumDialog::reject);
  // OK is available only while both fields have text; accept relies on the button's state for the
  // same rule.
  auto update = [this] { ok_->setEnabled(!name_->text().isEmpty() && !shortName_->text().isEmpty()); };
  connect(name_, &QLineEdit::textChanged, this, update);
  connect(shortName_, &QLineEdit::textChanged, this, update);
}

const gui::HelpIdPair* COtherForumDialog::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {
      {kIdName, 0x20000 + kTemplateId}, {kIdShortName, 0x20000 + kTemplateId}, {0, 0}};
  return table;
}

void COtherForumDialog::accept() {
  // accept is public and can be called without the button, so the rule that both fields are filled
  // is tested again.
  if (!ok_->isEnabled()) return;
  m_strName = gui::ToCp932(name_->text()).value_or(std::string());
  m_strShortName = gui::ToCp932(shortName_->text()).value_or(std::string());
  // An invalid short name leaves the dialog open with the focus on its field. The members are
  // already written by then, which is harmless to OnOther: it reads them only after Accepted.
  if (!IsValidForumShortName(m_strShortName)) {
    shortName_->setFocus(Qt::OtherFocusReason);
    return;
  }
  gui::CHelpDialog::accept();
}
