/*
 * Builds the three-page confirm wizard over a CNifDoc and turns the way it was closed into a
 * result code. The two list pages share CConfirmListPage, which owns the list, the sorting and the
 * buttons and calls back into the derived SetItemEnabled and OnJump. Enabling or skipping a row
 * writes to the document's own flags at once, so closing the wizard undoes nothing. A jump stores
 * its target in the page's members and ends the dialog with a code; RunConfirmWizard then copies
 * the target into the caller's choices. The options page works on copies that RunConfirmWizard
 * passes in and takes back.
 */
#include "dialogs/gui/ConfirmWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/core/ConfirmRules.h"
#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "dialogs/gui/kit/ByteSortProxy.h"
#include "dialogs/gui/kit/StateListView.h"
#include "platform/Settings.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/KindMaps.h"

namespace {

constexpr UINT kIdsCaption = 1069;  // "予約の確認"
constexpr UINT kIdsPageCaption = 70310;
constexpr UINT kIdsName = 70311;
constexpr UINT kIdsPlace = 70312;
constexpr UINT kIdsReserve = 70313;
constexpr UINT kIdsPatternLabel = 70314;
constexpr UINT kIdsPriorityLabel = 70315;
constexpr UINT kIdsEnableAll = 70316;
constexpr UINT kIdsDisableAll = 70317;
constexpr UINT kIdsJump = 70318;
constexpr UINT kIdsStayOnline = 70319;
constexpr UINT kIdsFetchForums = 70320;
constexpr UINT kIdsHandleName = 70321;
constexpr UINT kIdsFinishNote = 70322;
constexpr UINT kIdsPlacesNote = 70323;
constexpr UINT kIdsEntriesNote = 70324;
constexpr UINT kIdsEntryStateBase = 17622;  // + the reservation state
// The list's minimum width is made from these: 220 + 210 + 140 / 2 = 500, so the last column may
// start half hidden.
constexpr int kWidths[] = {220, 210, 140};
// An entry's position is the filter number the place page keeps in m_nFilter, so the clamps to
// 0..4 there must follow the length of this table.
constexpr const char* kPriorities[] = {"A", "A-B", "A-C", "A-D", "A-E"};

// Fills the caller's static table on the first call and returns the same storage afterwards, so
// the pointer stays good after the call. Each help id is 0x20000 plus the page's template: 20595
// (0x5073) gives 0x25073. The {0, 0} pair closes the table.
template <size_t N>
const gui::HelpIdPair* PageHelp(const int (&ids)[N], UINT templateId, std::vector<gui::HelpIdPair>& table) {
  if (table.empty()) {
    for (int id : ids) table.push_back({static_cast<DWORD>(id), 0x20000 + templateId});
    table.push_back({0, 0});
  }
  return table.data();
}

// The returned function holds the document by reference and looks a table up each time it is
// called, so it must not outlive the document.
ReserveTableOf TablesOf(CNifDoc& doc) {
  return [&doc](int kind) -> const CReserveArray* { return doc.GetReserveArrayForKind(kind); };
}

}  // namespace

// ---------------------------------------------------------------------------
// The list pages' common part.

CConfirmListPage::CConfirmListPage(UINT templateId, int jumpId, const char* sortKey, const ImageLists* images)
    : CMyPropertyPage(templateId, kIdsPageCaption), images_(images), sortKey_(sortKey), jumpId_(jumpId) {
  // The stored column is clamped because the list has just columns 0 to 2; a setting of 7 sorts by
  // column 2.
  sortColumn_ = std::clamp(qv::Settings::App().GetInt("Private", sortKey_, 0), 0, 2);
  auto* layout = new QVBoxLayout(this);
  top_ = new QWidget(this);
  layout->addWidget(top_);
  list_ = new CStateListView(this);
  gui::SetControlId(list_, kIdList);
  model_ = new QStandardItemModel(0, 3, list_);
  model_->setHorizontalHeaderLabels({gui::LoadText(kIdsName), gui::LoadText(kIdsPlace), gui::LoadText(kIdsReserve)});
  // The view shows the proxy and the rows live in model_, so view rows and model rows differ once
  // the list is sorted. ModelRow translates between them.
  proxy_ = new CByteSortProxy(list_);
  proxy_->setSourceModel(model_);
  list_->setModel(proxy_);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setRootIsDecorated(false);
  for (int c = 0; c < 3; ++c) list_->setColumnWidth(c, kWidths[c]);
  list_->setMinimumSize(kWidths[0] + kWidths[1] + kWidths[2] / 2, 220);
  list_->header()->setSectionsClickable(true);
  if (images_) list_->SetStateImages(&images_->reservationState);
  // The list hands over a view index while SetItemEnabled wants the model's row, hence the
  // translation. Mode 0 flips the present state.
  list_->SetToggleHandler([this](const QModelIndex& row) { SetItemEnabled(ModelRow(row.row()), 0); });
  list_->SetActionHandler([this](const QModelIndex&) { OnJump(); });
  // The order is ascending whichever header is clicked; a second click on the same column does not
  // reverse it.
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    sortColumn_ = column;
    Sort();
  });
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(MakeControlButton(this, kIdsEnableAll, kIdEnableAll));
  buttons->addWidget(MakeControlButton(this, kIdsDisableAll, kIdDisableAll));
  buttons->addStretch(1);
  buttons->addWidget(MakeControlButton(this, kIdsJump, jumpId_));
  layout->addLayout(buttons);
  connect(Button(kIdEnableAll), &QPushButton::clicked, this, [this] { EnableAll(true); });
  connect(Button(kIdDisableAll), &QPushButton::clicked, this, [this] { EnableAll(false); });
  connect(Button(jumpId_), &QPushButton::clicked, this, [this] { OnJump(); });
  // Has to come after setModel, which gives the view a new selection model; a connection made
  // earlier would stay with the old one.
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateButtons(); });
}

// The sort column is saved when the page is destroyed, whatever way the wizard was closed.
CConfirmListPage::~CConfirmListPage() { qv::Settings::App().WriteInt("Private", sortKey_, sortColumn_); }

QPushButton* CConfirmListPage::Button(int id) const { return qobject_cast<QPushButton*>(Control(id)); }

// Gives -1 for a view row that does not exist, since the proxy's invalid index maps to an invalid
// source index.
int CConfirmListPage::ModelRow(int viewRow) const {
  const QModelIndex source = proxy_->mapToSource(proxy_->index(viewRow, 0));
  return source.isValid() ? source.row() : -1;
}

int CConfirmListPage::SelectedRow() const {
  const QModelIndex current = list_->currentIndex();
  return current.isValid() ? ModelRow(current.row()) : -1;
}

// State, row data and icon sit on the first column's item alone, so readers must ask column 0. The
// data number leads from a row back to its record and moves with the item, whatever order the view
// shows.
void CConfirmListPage::AddRow(const QString& title, const QString& place, const QString& reserve, const QIcon& icon,
                              int state, int data) {
  QList<QStandardItem*> row;
  for (const QString& text : {title, place, reserve}) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    row.push_back(item);
  }
  row[0]->setData(state, CStateListView::kStateRole);
  row[0]->setData(data, kRowDataRole);
  row[0]->setIcon(icon);
  model_->appendRow(row);
}

// Called after each refill; it also brings the buttons in line with the new rows.
void CConfirmListPage::Sort() {
  proxy_->sort(sortColumn_, Qt::AscendingOrder);
  UpdateButtons();
}

// Walks model rows rather than view rows, so a re-sort on the way cannot make it miss or repeat
// one. Modes 1 and 2 set a fixed state, so rows already in that state keep it.
void CConfirmListPage::EnableAll(bool enable) {
  for (int r = 0; r < model_->rowCount(); ++r) SetItemEnabled(r, enable ? 1 : 2);
  UpdateButtons();
}

// Every row that is not in the skipped state counts as on. With three rows of which one is
// skipped, both all-buttons are enabled; with an empty list both are disabled, and so is the jump
// button.
void CConfirmListPage::UpdateButtons() {
  bool anyOn = false;
  bool anyOff = false;
  for (int r = 0; r < model_->rowCount(); ++r) {
    const bool off = model_->item(r, 0)->data(CStateListView::kStateRole).toInt() == kConfirmStateSkipped;
    (off ? anyOff : anyOn) = true;
  }
  Button(kIdEnableAll)->setEnabled(anyOff);
  Button(kIdDisableAll)->setEnabled(anyOn);
  Button(jumpId_)->setEnabled(SelectedRow() >= 0);
}

// ---------------------------------------------------------------------------
// Page 1: the reserved places.

CConfirmPlacePage::CConfirmPlacePage(CNifDoc& doc, int filter, const ImageLists* images)
    : CConfirmListPage(kTemplate, kIdJump, "CPSortColumn", images), m_nFilter(filter), doc_(doc) {
  auto* top = new QVBoxLayout(Top());
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(new QLabel(gui::LoadText(kIdsPlacesNote), Top()));
  auto* row = new QHBoxLayout;
  pattern_ = new QComboBox(Top());
  priority_ = new QComboBox(Top());
  gui::SetControlId(pattern_, kIdPattern);
  gui::SetControlId(priority_, kIdPriority);
  for (const char* p : kPriorities) priority_->addItem(QString::fromLatin1(p));
  for (auto [label, combo] : {std::pair{kIdsPatternLabel, pattern_}, std::pair{kIdsPriorityLabel, priority_}}) {
    auto* l = new QLabel(gui::LoadText(label), Top());
    l->setBuddy(combo);
    row->addWidget(l);
    row->addWidget(combo, combo == pattern_ ? 1 : 0);
  }
  top->addLayout(row);
}

const gui::HelpIdPair* CConfirmPlacePage::GetHelpIds() const {
  static std::vector<gui::HelpIdPair> table;
  static const int ids[] = {kIdList, kIdPattern, kIdPriority, kIdEnableAll, kIdDisableAll, kIdJump};
  return PageHelp(ids, kTemplate, table);
}

bool CConfirmPlacePage::OnInitDialog() {
  for (const auto& p : doc_.m_patterns) pattern_->addItem(gui::FromCp932(p->m_strName));
  pattern_->setCurrentIndex(doc_.m_nCurrentPattern);
  priority_->setCurrentIndex(std::clamp(m_nFilter, 0, 4));
  // activated is emitted for the user's choice and not for setCurrentIndex, so preselecting the
  // combos does not run the handlers. The first fill is therefore the explicit RefreshList below.
  connect(pattern_, &QComboBox::activated, this, [this](int index) { OnPatternChanged(index); });
  connect(priority_, &QComboBox::activated, this, [this](int index) { OnPriorityChanged(index); });
  RefreshList();
  return true;
}

bool CConfirmPlacePage::OnSetActive() {
  SetWizardButtons(PSWIZB_NEXT);
  return true;
}

// Rebuilds the rows from the tree instead of patching them, because a pattern or filter change can
// alter which places belong in the list. Each row keeps its tree index as data. A place whose
// reservation is not found in its kind's table gets an empty third column.
void CConfirmPlacePage::RefreshList() {
  Model()->removeRows(0, Model()->rowCount());
  const CItemArray& tree = doc_.GetPlaceTree();
  const auto tables = TablesOf(doc_);
  for (const ConfirmPlaceRow& r : ConfirmPlaceRows(tree, tables, m_nFilter)) {
    const int kind = tree.GetKind(r.treeIndex);
    const CReserveArray* table = doc_.GetReserveArrayForKind(kind);
    const CReserve* def = table ? table->FindById(tree.GetReservation(r.treeIndex)) : nullptr;
    const QIcon icon = images_ ? QIcon(images_->placeTree.Image(PlaceKindImage(kind))) : QIcon();
    AddRow(gui::FromCp932(tree.GetTitle(r.treeIndex)), gui::FromCp932(tree.GetPathText(r.treeIndex)),
           def ? gui::FromCp932(def->m_strTitle) : QString(), icon, r.stateImage, r.treeIndex);
  }
  Sort();
}

// Works out the wanted skip flag from the mode: 0 inverts the present flag, 1 clears it, 2 sets
// it. The state image is then computed again from the tree, so the row shows what was stored. A
// place without a reservation is left alone.
void CConfirmPlacePage::SetItemEnabled(int row, int mode) {
  QStandardItem* item = Model()->item(row, 0);
  if (!item) return;
  const int treeIndex = item->data(kRowDataRole).toInt();
  CItemArray& tree = doc_.GetPlaceTree();
  if (tree.GetReservation(treeIndex) == 0) return;
  const bool skipped = tree.GetFlags(treeIndex) & PATROL_SKIP_ONCE;
  const bool skip = mode == 0 ? !skipped : mode == 2;
  tree.SetFlagBits(treeIndex, skip ? PATROL_SKIP_ONCE : 0, PATROL_SKIP_ONCE);
  doc_.SetModifiedFlag();
  item->setData(ConfirmPlaceStateImage(tree, treeIndex, TablesOf(doc_)), CStateListView::kStateRole);
  UpdateButtons();
}

// The order matters: the outgoing pattern is saved while m_nCurrentPattern still points at it, and
// only then is the index moved and the new pattern applied. Neither call takes an index, so
// swapping the steps would save under the wrong pattern. Picking the current pattern again does
// nothing.
void CConfirmPlacePage::OnPatternChanged(int index) {
  if (index < 0 || index >= static_cast<int>(doc_.m_patterns.size()) || index == doc_.m_nCurrentPattern) return;
  doc_.SaveReservationPattern();
  doc_.m_nCurrentPattern = index;
  doc_.ApplyReservationPattern();
  doc_.SetModifiedFlag();
  RefreshList();
}

void CConfirmPlacePage::OnPriorityChanged(int filter) {
  m_nFilter = std::clamp(filter, 0, 4);
  RefreshList();
}

// Leaves the tree index in m_nJumpPlace before ending the dialog, because RunConfirmWizard reads
// it once DoModal has returned the code.
void CConfirmPlacePage::OnJump() {
  const int row = SelectedRow();
  if (row < 0 || !Wizard()) return;
  m_nJumpPlace = Model()->item(row, 0)->data(kRowDataRole).toInt();
  Wizard()->EndDialog(CNifDoc::kConfirmJumpPlace);
}

// ---------------------------------------------------------------------------
// Page 2: the reserved entries.

CConfirmSubPage::CConfirmSubPage(CNifDoc& doc, const ImageLists* images)
    : CConfirmListPage(kTemplate, kIdJump, "CSSortColumn", images), doc_(doc) {
  auto* top = new QVBoxLayout(Top());
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(new QLabel(gui::LoadText(kIdsEntriesNote), Top()));
}

// Gives back what OnInitDialog collected. The document must still exist at this point.
CConfirmSubPage::~CConfirmSubPage() { doc_.ReleaseCollectedItems(&items_); }

const gui::HelpIdPair* CConfirmSubPage::GetHelpIds() const {
  static std::vector<gui::HelpIdPair> table;
  static const int ids[] = {kIdList, kIdEnableAll, kIdDisableAll, kIdJump};
  return PageHelp(ids, kTemplate, table);
}

// Collects once, when the page is created. A row's data is its position in items_, so items_ must
// not be reordered or shortened while the rows exist. The third column's text id is the base plus
// the reservation state: state 2 loads 17624.
bool CConfirmSubPage::OnInitDialog() {
  doc_.CollectReservedItems(&items_);
  const CItemArray& tree = doc_.GetPlaceTree();
  for (size_t i = 0; i < items_.size(); ++i) {
    const CNifDoc::CollectedItem& c = items_[i];
    const CItem& entry = *c.entry;
    const QIcon icon = images_ ? QIcon(images_->subjectTree.Image(ConfirmEntryImage(entry))) : QIcon();
    AddRow(gui::FromCp932(c.list->GetTitle(c.entryIndex)), gui::FromCp932(ConfirmPlacePath(tree, c.placeIndex)),
           gui::LoadText(kIdsEntryStateBase + static_cast<UINT>(entry.m_nReserve)), icon, ConfirmEntryStateImage(entry),
           static_cast<int>(i));
  }
  Sort();
  return true;
}

bool CConfirmSubPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  return true;
}

void CConfirmSubPage::SetItemEnabled(int row, int mode) {
  QStandardItem* item = Model()->item(row, 0);
  if (!item) return;
  const int record = item->data(kRowDataRole).toInt();
  if (record < 0 || record >= static_cast<int>(items_.size())) return;
  const CNifDoc::CollectedItem& c = items_[static_cast<size_t>(record)];
  // Found again in its list: the flag goes in under the list's lock, the
  // list marked changed.
  const int index = c.list->IndexOfRecord(c.entry);
  // The record is no longer in its list, so there is no index to set a flag at and the row stays
  // as it is.
  if (index < 0) return;
  const bool skipped = c.list->GetFlags(index) & PATROL_SKIP_ONCE;
  const bool skip = mode == 0 ? !skipped : mode == 2;
  c.list->SetFlagBits(index, skip ? PATROL_SKIP_ONCE : 0, PATROL_SKIP_ONCE);
  item->setData(ConfirmEntryStateImage(*c.entry), CStateListView::kStateRole);
  UpdateButtons();
}

void CConfirmSubPage::OnJump() {
  const int row = SelectedRow();
  if (row < 0 || !Wizard()) return;
  const int record = Model()->item(row, 0)->data(kRowDataRole).toInt();
  if (record < 0 || record >= static_cast<int>(items_.size())) return;
  m_nJumpPlace = items_[static_cast<size_t>(record)].placeIndex;
  // The entry's index is looked up at the moment of the jump rather than taken from the collected
  // entryIndex, which describes the list as it was when the page was filled.
  m_nJumpEntry = items_[static_cast<size_t>(record)].list->IndexOfRecord(items_[static_cast<size_t>(record)].entry);
  Wizard()->EndDialog(CNifDoc::kConfirmJumpEntry);
}

// ---------------------------------------------------------------------------
// Page 3: the root options.

CConfirmMiscPage::CConfirmMiscPage() : CMyPropertyPage(kTemplate, kIdsPageCaption) {
  auto* layout = new QVBoxLayout(this);
  stay_ = new QCheckBox(gui::LoadText(kIdsStayOnline), this);
  fetch_ = new QCheckBox(gui::LoadText(kIdsFetchForums), this);
  gui::SetControlId(stay_, kIdStayOnline);
  gui::SetControlId(fetch_, kIdFetchForums);
  layout->addWidget(stay_);
  layout->addWidget(fetch_);
  auto* row = new QHBoxLayout;
  name_ = new QLineEdit(this);
  gui::SetControlId(name_, kIdHandleName);
  name_->setValidator(new CByteLimitValidator(kHandleBytes, name_));
  auto* label = new QLabel(gui::LoadText(kIdsHandleName), this);
  label->setBuddy(name_);
  row->addWidget(label);
  row->addWidget(name_, 1);
  layout->addLayout(row);
  layout->addStretch(1);
  layout->addWidget(new QLabel(gui::LoadText(kIdsFinishNote), this));
}

const gui::HelpIdPair* CConfirmMiscPage::GetHelpIds() const {
  static std::vector<gui::HelpIdPair> table;
  static const int ids[] = {kIdStayOnline, kIdFetchForums, kIdHandleName};
  return PageHelp(ids, kTemplate, table);
}

// Returns null for an id other than the two check boxes.
QCheckBox* CConfirmMiscPage::Check(int id) const {
  return id == kIdStayOnline ? stay_ : id == kIdFetchForums ? fetch_ : nullptr;
}

bool CConfirmMiscPage::OnInitDialog() {
  stay_->setChecked(m_bStayOnline);
  fetch_->setChecked(m_bFetchForums);
  name_->setText(gui::FromCp932(m_strHandleName));
  return true;
}

bool CConfirmMiscPage::OnSetActive() {
  // This is the one page that offers Finish; the earlier pages lead here through Next.
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_FINISH);
  return true;
}

// Tests the name before storing anything, so a refusal leaves all three members as they were. The
// limit counts CP932 bytes: eight two-byte characters make 16 and pass, nine make 18 and are
// refused.
bool CConfirmMiscPage::DoDataExchange(bool save) {
  if (!save) return true;
  const std::optional<std::string> name = gui::ToCp932OrRefuse(name_->text());
  if (!name || name->size() > static_cast<size_t>(kHandleBytes)) return Refuse(name_);
  m_bStayOnline = stay_->isChecked() ? TRUE : FALSE;
  m_bFetchForums = fetch_->isChecked() ? TRUE : FALSE;
  m_strHandleName = *name;
  return true;
}

// ---------------------------------------------------------------------------

int RunConfirmWizard(CNifDoc& doc, CNifDoc::ConfirmChoices& choices, const ImageLists* images, QWidget* parent,
                     const std::function<void(CWizardSheet&)>& ready) {
  // The pages outlive the sheet, which takes them out as it goes; the
  // entry page gives its collected records back after that.
  CConfirmPlacePage places(doc, choices.filter, images);
  CConfirmSubPage entries(doc, images);
  CConfirmMiscPage misc;
  CWizardSheet sheet(kIdsCaption, parent);
  misc.m_bStayOnline = choices.stayOnline;
  misc.m_bFetchForums = choices.fetchForumList;
  misc.m_strHandleName = choices.handleName;
  sheet.AddPage(&places);
  sheet.AddPage(&entries);
  sheet.AddPage(&misc);
  // The zero timer fires once DoModal runs its event loop. Capturing ready by reference works
  // because this function does not return before DoModal does.
  if (ready) QTimer::singleShot(0, &sheet, [&sheet, &ready] { ready(sheet); });
  const int code = sheet.DoModal();
  // The filter is handed back for every result, a cancel included.
  choices.filter = places.m_nFilter;
  // If the options page was never created, the caller's choices stay untouched. Otherwise they
  // take the page's members, which began as those same choices and change only through a
  // successful DoDataExchange.
  if (misc.IsCreated()) {
    choices.stayOnline = misc.m_bStayOnline;
    choices.fetchForumList = misc.m_bFetchForums;
    choices.handleName = misc.m_strHandleName;
  }
  // The jump fields are filled only for the matching jump code, so the caller should read them for
  // that code alone. A code not listed here ends as IDCANCEL.
  switch (code) {
    case QDialog::Accepted: return CNifDoc::kConfirmFinish;
    case CNifDoc::kConfirmJumpPlace: choices.jumpPlace = places.m_nJumpPlace; return code;
    case CNifDoc::kConfirmJumpEntry:
      choices.jumpPlace = entries.m_nJumpPlace;
      choices.jumpEntry = entries.m_nJumpEntry;
      return code;
    default: return IDCANCEL;
  }
}

void RegisterConfirmWizard() {
  // The application object is asked for at each run, not at registration. Without one the wizard
  // runs with no images and no parent.
  CNifDoc::SetConfirmWizard([](CNifDoc& doc, CNifDoc::ConfirmChoices& choices) {
    CQuorvelApp* app = CQuorvelApp::Instance();
    return RunConfirmWizard(doc, choices, app ? app->m_images.get() : nullptr, app ? app->MainFrame() : nullptr);
  });
}
