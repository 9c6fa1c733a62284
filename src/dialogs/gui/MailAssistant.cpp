/*
 * Edits the rules that assign received mail to folders: one page lists them with their order and
 * on/off state, another edits the conditions and target of a single rule. The list page works on
 * its own copies, and RunMailAssistant writes them back to the document only when the sheet ends
 * with IDOK. Adding a rule or opening its properties runs a second sheet through EditRule, on an
 * object that joins the list only after that sheet's OK. Row n of the model shows rules_[n], so
 * whatever changes the one must change the other in step.
 */
#include "dialogs/gui/MailAssistant.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <climits>

#include "dialogs/core/MailAssistRules.h"
#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "dialogs/gui/kit/IconComboDelegate.h"
#include "dialogs/gui/kit/StateListView.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/DbcsText.h"
#include "store/NifDoc.h"

namespace {

constexpr UINT kIdsAssistantCaption = 1089;  // "受信ﾒｰﾙ ｱｼｽﾀﾝﾄ"
constexpr UINT kIdsRuleCaption = 1090;       // "振り分け方法のﾌﾟﾛﾊﾟﾃｨ"
constexpr UINT kIdsListPage = 66701;
constexpr UINT kIdsConditionPage = 66702;
constexpr UINT kIdsPriority = 66704;
constexpr UINT kIdsAdd = 66705;
constexpr UINT kIdsDelete = 66706;
constexpr UINT kIdsProperties = 66707;
constexpr UINT kIdsUp = 66708;
constexpr UINT kIdsDown = 66709;
constexpr UINT kIdsKindText = 66710;
constexpr UINT kIdsKindBinary = 66711;
constexpr UINT kIdsKindNaplps = 66712;
constexpr UINT kIdsKindJpeg = 66713;
constexpr UINT kIdsIdLabel = 66714;
constexpr UINT kIdsNameLabel = 66715;
constexpr UINT kIdsTitleLabel = 66716;
constexpr UINT kIdsTargetLabel = 66717;
constexpr UINT kIdsKindsGroup = 66718;
constexpr UINT kIdsTextsGroup = 66719;

constexpr int kColumnWidth = 468;
constexpr size_t kDescriptionBytes = 120;
constexpr int kRuleImage = 4;
constexpr int kStateEnabled = 15;
constexpr int kStateDisabled = 2;
constexpr int kTreeIndexRole = Qt::UserRole + 10;
constexpr int kFolderNumberRole = Qt::UserRole + 11;

QCheckBox* MakeCheck(QWidget* page, UINT text, int id) {
  auto* check = new QCheckBox(gui::LoadText(text), page);
  gui::SetControlId(check, id);
  return check;
}

// A text condition: any length, but only what CP932 can hold.
QLineEdit* MakeEdit(QWidget* page, int id) {
  auto* edit = new QLineEdit(page);
  gui::SetControlId(edit, id);
  edit->setValidator(new CByteLimitValidator(INT_MAX / 2, edit));
  return edit;
}

// A text without a CP932 form gives an empty string; the validator set in MakeEdit is there to
// keep such text out of the field.
std::string Bytes(const QLineEdit* edit) { return gui::ToCp932(edit->text()).value_or(std::string()); }

constexpr UINT kIdsNoKinds = 66727;

// The rule's line; a rule that takes no kind of mail says so, since it can
// never match.
QString Description(const CAssist& rule) {
  std::string text;
  rule.GetDescription(&text);
  QString line = gui::FromCp932(CopyTextDbcsSafe(text, kDescriptionBytes + 1));
  // Added after the description has been cut to length, so a long description cannot push the note
  // out of the line.
  if ((rule.m_dwKinds & CAssist::kAllKinds) == 0) line += gui::LoadText(kIdsNoKinds);
  return line;
}

// Builds the table on the first call and returns the same one afterwards. The caller passes a
// static vector, which keeps the returned pointer valid, and the vector must not grow later. Eight
// ids make nine entries, the last being the {0, 0} that ends the table.
const gui::HelpIdPair* PageHelp(std::initializer_list<int> ids, UINT templateId, std::vector<gui::HelpIdPair>& table) {
  if (table.empty()) {
    for (int id : ids) table.push_back({static_cast<DWORD>(id), 0x20000 + templateId});
    table.push_back({0, 0});
  }
  return table.data();
}

}  // namespace

// ---------------------------------------------------------------------------
// The rule's conditions and target.

CAssistCondition::CAssistCondition(CAssist& rule, CNifDoc& doc, const ImageLists* images)
    : CMyPropertyPage(kTemplate, kIdsConditionPage), rule_(rule), doc_(doc), images_(images) {
  auto* layout = new QVBoxLayout(this);
  auto* kinds = new QGroupBox(gui::LoadText(kIdsKindsGroup), this);
  auto* kindRow = new QHBoxLayout(kinds);
  // The constructor only creates the widgets; the rule's values are put into them by OnInitDialog.
  text_ = MakeCheck(kinds, kIdsKindText, kIdText);
  binary_ = MakeCheck(kinds, kIdsKindBinary, kIdBinary);
  naplps_ = MakeCheck(kinds, kIdsKindNaplps, kIdNaplps);
  jpeg_ = MakeCheck(kinds, kIdsKindJpeg, kIdJpeg);
  for (QCheckBox* c : {text_, binary_, naplps_, jpeg_}) kindRow->addWidget(c);
  layout->addWidget(kinds);

  auto* texts = new QGroupBox(gui::LoadText(kIdsTextsGroup), this);
  auto* grid = new QGridLayout(texts);
  id_ = MakeEdit(texts, kIdId);
  name_ = MakeEdit(texts, kIdName);
  title_ = MakeEdit(texts, kIdTitle);
  int row = 0;
  // Label and edit share a grid row: row is raised only after the edit has been placed, giving
  // rows 0, 1 and 2.
  for (auto [label, edit] :
       {std::pair{kIdsIdLabel, id_}, std::pair{kIdsNameLabel, name_}, std::pair{kIdsTitleLabel, title_}}) {
    auto* l = new QLabel(gui::LoadText(label), texts);
    l->setBuddy(edit);
    grid->addWidget(l, row, 0);
    grid->addWidget(edit, row++, 1);
  }
  layout->addWidget(texts);

  auto* targetRow = new QHBoxLayout;
  target_ = new QComboBox(this);
  gui::SetControlId(target_, kIdTarget);
  // Works without images too: the delegate then gets a null list.
  target_->setItemDelegate(new CIconComboDelegate(images_ ? &images_->smallList : nullptr, target_));
  target_->setMinimumWidth(300);
  auto* targetLabel = new QLabel(gui::LoadText(kIdsTargetLabel), this);
  targetLabel->setBuddy(target_);
  targetRow->addWidget(targetLabel);
  targetRow->addWidget(target_, 1);
  layout->addLayout(targetRow);
  layout->addStretch(1);
}

const gui::HelpIdPair* CAssistCondition::GetHelpIds() const {
  static std::vector<gui::HelpIdPair> table;
  return PageHelp({kIdText, kIdBinary, kIdNaplps, kIdJpeg, kIdId, kIdName, kIdTitle, kIdTarget}, kTemplate, table);
}

// Finds a check box by its control id; null for an id that none of the four carries.
QCheckBox* CAssistCondition::Check(int id) const {
  for (QCheckBox* c : {text_, binary_, naplps_, jpeg_})
    if (gui::ControlIdOf(c) == id) return c;
  return nullptr;
}

QLineEdit* CAssistCondition::Edit(int id) const {
  for (QLineEdit* e : {id_, name_, title_})
    if (gui::ControlIdOf(e) == id) return e;
  return nullptr;
}

bool CAssistCondition::OnInitDialog() {
  // The rule keeps its mail kinds as one bit mask; it is split into four checks here and put
  // together again in OnOK.
  const RuleKindChecks checks = ChecksFromRuleMask(rule_.m_dwKinds);
  text_->setChecked(checks.text);
  binary_->setChecked(checks.binary);
  naplps_->setChecked(checks.naplps);
  jpeg_->setChecked(checks.jpeg);
  id_->setText(gui::FromCp932(rule_.m_strID));
  name_->setText(gui::FromCp932(rule_.m_strName));
  title_->setText(gui::FromCp932(rule_.m_strTitle));
  // Supplies the rows of the combo and also which of them stands for the rule's present folder.
  const TargetFolderList folders = TargetFolderRows(doc_, rule_.m_nFolder);
  auto* model = new QStandardItemModel(target_);
  for (const TargetFolderRow& row : folders.rows) {
    auto* item = new QStandardItem(gui::FromCp932(row.text));
    item->setData(row.image, CIconComboDelegate::kImageRole);
    item->setData(row.treeIndex, kTreeIndexRole);
    // The folder number travels with the item, so StoreFolder reads it from the selection and
    // needs no second lookup by row.
    item->setData(row.folderNumber, kFolderNumberRole);
    model->appendRow(item);
  }
  target_->setModel(model);
  // Must follow setModel, since a new model brings its own current index.
  target_->setCurrentIndex(folders.selected);
  return true;
}

// With nothing selected in the combo the rule keeps the folder it had.
void CAssistCondition::StoreFolder() {
  // The selected place's number; the received-mail place stores 0 (no move).
  if (target_->currentIndex() >= 0) rule_.m_nFolder = target_->currentData(kFolderNumberRole).toInt();
}

// The folder is written here as well as in OnOK, while the other conditions are written in OnOK
// alone. A sheet that is cancelled later can therefore leave a changed folder in rule_, which is
// why EditRule has to be given an object that can be thrown away.
bool CAssistCondition::OnKillActive() {
  StoreFolder();
  return true;
}

// m_bEnabled is not touched, so editing a rule's conditions does not switch it on or off.
void CAssistCondition::OnOK() {
  rule_.m_dwKinds =
      RuleMaskFromChecks({text_->isChecked(), binary_->isChecked(), naplps_->isChecked(), jpeg_->isChecked()});
  rule_.m_strID = Bytes(id_);
  rule_.m_strName = Bytes(name_);
  rule_.m_strTitle = Bytes(title_);
  StoreFolder();
}

// ---------------------------------------------------------------------------
// The rule list.

CPropMailAssist::CPropMailAssist(CNifDoc& doc, const ImageLists* images)
    : CMyPropertyPage(kTemplate, kIdsListPage), doc_(doc), images_(images) {
  // Each rule is copied as an object, not shared, so that moving, toggling or deleting here leaves
  // the document alone until the sheet's OK.
  for (const auto& rule : doc.m_assistRules) rules_.push_back(std::make_unique<CAssist>(*rule));
  auto* layout = new QVBoxLayout(this);
  list_ = new CStateListView(this);
  gui::SetControlId(list_, kIdList);
  model_ = new QStandardItemModel(0, 1, list_);
  model_->setHorizontalHeaderLabels({gui::LoadText(kIdsPriority)});
  list_->setModel(model_);
  list_->setColumnWidth(0, kColumnWidth);
  list_->setMinimumWidth(kColumnWidth + 24);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  if (images_) list_->SetStateImages(&images_->reservationState);
  list_->SetToggleHandler([this](const QModelIndex& row) { Toggle(row.row()); });
  list_->SetActionHandler([this](const QModelIndex&) { OnProperties(); });
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  const std::pair<UINT, int> specs[] = {{kIdsAdd, kIdAdd},
                                        {kIdsDelete, kIdDelete},
                                        {kIdsProperties, kIdProperties},
                                        {kIdsUp, kIdUp},
                                        {kIdsDown, kIdDown}};
  // The buttons have to exist before the connections below, which find them by control id.
  for (auto [text, id] : specs) buttons->addWidget(MakeControlButton(this, text, id));
  layout->addLayout(buttons);
  connect(Button(kIdAdd), &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(Button(kIdDelete), &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(Button(kIdProperties), &QPushButton::clicked, this, [this] { OnProperties(); });
  connect(Button(kIdUp), &QPushButton::clicked, this, [this] { OnMove(-1); });
  connect(Button(kIdDown), &QPushButton::clicked, this, [this] { OnMove(+1); });
  // The view gets its selection model along with the model, so this connection would be lost if it
  // were made before setModel.
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateButtons(); });
  Fill();
}

CPropMailAssist::~CPropMailAssist() = default;

const gui::HelpIdPair* CPropMailAssist::GetHelpIds() const {
  static std::vector<gui::HelpIdPair> table;
  return PageHelp({kIdList, kIdAdd, kIdDelete, kIdProperties, kIdUp, kIdDown}, kTemplate, table);
}

bool CPropMailAssist::OnInitDialog() {
  UpdateButtons();
  return true;
}

// Null when no push button has the id. The callers use the result unchecked, so an id they ask for
// must be in the constructor's specs.
QPushButton* CPropMailAssist::Button(int id) const { return qobject_cast<QPushButton*>(Control(id)); }

int CPropMailAssist::Selection() const {
  const QModelIndex current = list_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void CPropMailAssist::Fill() {
  model_->removeRows(0, model_->rowCount());
  for (size_t i = 0; i < rules_.size(); ++i) {
    // An empty row is enough here, as UpdateRow gives it its text, icon and state; OnAdd does the
    // same.
    model_->appendRow(new QStandardItem);
    UpdateRow(static_cast<int>(i));
  }
  UpdateButtons();
}

void CPropMailAssist::UpdateRow(int row) {
  QStandardItem* item = model_->item(row);
  // A row outside the model, negative ones included, has no item; the second test covers a model
  // that is longer than rules_.
  if (!item || row >= static_cast<int>(rules_.size())) return;
  const CAssist& rule = *rules_[static_cast<size_t>(row)];
  item->setText(Description(rule));
  item->setEditable(false);
  if (images_) item->setIcon(QIcon(images_->smallList.Image(kRuleImage)));
  // The state role selects the picture that shows the rule as on or off.
  item->setData(rule.m_bEnabled ? kStateEnabled : kStateDisabled, CStateListView::kStateRole);
}

// Row -1 gives an invalid index, which leaves the list without a current row.
void CPropMailAssist::Select(int row) {
  const QModelIndex index = model_->index(row, 0);
  list_->setCurrentIndex(index);
  if (index.isValid()) list_->scrollTo(index);
  // Called directly because the current row may keep its number while the count of rules has
  // changed, and then the selection signal cannot be relied on to refresh the buttons.
  UpdateButtons();
}

void CPropMailAssist::UpdateButtons() {
  const RuleButtons b = RuleListButtons(static_cast<int>(rules_.size()), Selection());
  Button(kIdProperties)->setEnabled(b.properties);
  Button(kIdDelete)->setEnabled(b.remove);
  Button(kIdUp)->setEnabled(b.up);
  Button(kIdDown)->setEnabled(b.down);
}

bool CPropMailAssist::EditRule(CAssist& rule) {
  CMyPropertySheet sheet(kIdsRuleCaption, this);
  CAssistCondition page(rule, doc_, images_);
  sheet.AddPage(&page);
  const int code = sheet.DoModal();
  // The page is a local object and is destroyed before the sheet, so it is taken off the sheet
  // while both still exist.
  sheet.RemoveAllPages();
  return code == IDOK;
}

void CPropMailAssist::OnAdd() {
  auto rule = std::make_unique<CAssist>();
  // On Cancel the new rule is dropped with its unique_ptr, before the list or the model has been
  // touched.
  if (!EditRule(*rule)) return;
  rules_.push_back(std::move(rule));
  model_->appendRow(new QStandardItem);
  UpdateRow(static_cast<int>(rules_.size()) - 1);
  Select(static_cast<int>(rules_.size()) - 1);
}

void CPropMailAssist::OnDelete() {
  const int row = Selection();
  if (row < 0 || row >= static_cast<int>(rules_.size())) return;
  rules_.erase(rules_.begin() + row);
  model_->removeRow(row);
  const int count = static_cast<int>(rules_.size());
  // The selection stays at the same position, or goes to the new last row: of three rules,
  // deleting row 0 selects row 0 and deleting row 2 selects min(2, 1) = 1. An empty list gets -1.
  Select(count == 0 ? -1 : std::min(row, count - 1));
}

void CPropMailAssist::OnProperties() {
  const int row = Selection();
  if (row < 0 || row >= static_cast<int>(rules_.size())) return;
  // The copy is edited, so that the rule sheet's Cancel leaves the rule.
  CAssist edited(*rules_[static_cast<size_t>(row)]);
  if (!EditRule(edited)) return;
  *rules_[static_cast<size_t>(row)] = edited;
  UpdateRow(row);
}

void CPropMailAssist::OnMove(int direction) {
  const int row = Selection();
  // The swap refuses a move it cannot make, and then nothing is redrawn.
  if (!SwapWithNeighbour(rules_, row, direction)) return;
  // The model's rows stay where they are and only their contents are written again. Moving row 2
  // up redraws rows 2 and 1 and selects row 1, so the selection follows the rule and the button
  // can be pressed again.
  UpdateRow(row);
  UpdateRow(row + direction);
  Select(row + direction);
}

// Takes the row whose state was toggled, which need not be the selected one.
void CPropMailAssist::Toggle(int row) {
  if (row < 0 || row >= static_cast<int>(rules_.size())) return;
  CAssist& rule = *rules_[static_cast<size_t>(row)];
  rule.m_bEnabled = rule.m_bEnabled ? FALSE : TRUE;
  UpdateRow(row);
}

int RunMailAssistant(CNifDoc& doc, QWidget* parent, const ImageLists* images) {
  CMyPropertySheet sheet(kIdsAssistantCaption, parent);
  CPropMailAssist page(doc, images);
  sheet.AddPage(&page);
  const int code = sheet.DoModal();
  sheet.RemoveAllPages();
  if (code != IDOK) return code;
  // The document's list is replaced as a whole, in the order the page shows. page.Rules() can
  // still be read here because the page, though off the sheet, lives until the function returns.
  doc.ClearAssistRules();
  for (const auto& rule : page.Rules()) doc.m_assistRules.push_back(std::make_unique<CAssist>(*rule));
  // OK marks the document as modified even when no rule was changed.
  doc.SetModifiedFlag();
  return code;
}
