/*
 * Builds the dialogs that edit one reservation definition and stores their result. The base dialog
 * lays out title, icon list and priority and leaves an empty row layout, which the kind dialogs
 * fill with radios and checks taken from a table by kind. Controls are loaded in the constructors.
 * On OK the base checks the title, writes its own fields and then calls the virtual StoreKind, so
 * the action bits go in last. The definition is held by reference, must outlive the dialog and
 * stays unchanged until the title passes.
 */
#include "dialogs/gui/ReserveDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Reserve.h"

namespace {

// Start of five consecutive texts for the priorities 0 to 4, so 69521 to 69525 must stay together.
constexpr UINT kIdsPriorityFirst = 69521;
constexpr UINT kIdsBaseCaption = 69526;
constexpr UINT kIdsTitleLabel = 69527;
constexpr UINT kIdsIconLabel = 69528;
constexpr UINT kIdsPriorityLabel = 69529;
constexpr int kTitleEdit = 131;
constexpr int kIconList = 119;
constexpr int kPriorityCombo = 140;
constexpr int kItemWidth = 128;
constexpr int kItemHeight = 32;
constexpr int kIconInset = 8;
constexpr int kIconRole = Qt::UserRole + 1;

// The icon list's items: 128 x 32, the icon 8 pixels in from the corner.
class IconDelegate final : public QStyledItemDelegate {
 public:
  IconDelegate(const ImageStrip* images, QObject* parent) : QStyledItemDelegate(parent), images_(images) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {kItemWidth, kItemHeight}; }
  // Draws the whole item without the base class, so only background and icon appear. With a null
  // strip the background alone still shows which row is selected.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    if (!images_) return;
    // The role holds the list index, and the strip is offset by two: row 0 draws image 2, row 12
    // draws image 14.
    const QPixmap image = images_->Image(index.data(kIconRole).toInt() + 2);
    if (!image.isNull()) painter->drawPixmap(option.rect.topLeft() + QPoint(kIconInset, kIconInset), image);
  }

 private:
  // Not owned; the strip has to outlive the dialog whose list paints from it.
  const ImageStrip* images_;
};

struct KindTexts {
  UINT dialogId;
  UINT caption;
  // The order is the option number, not the order of the ids: for kForumMes, control 139 is option
  // 1 and control 138 is option 2.
  std::vector<std::pair<int, UINT>> radios;  // control id, text
  std::vector<std::pair<int, UINT>> checks;
};

// Gives the template id, caption and extra controls of a kind. kBase leaves the switch and gets
// the base caption with no rows.
KindTexts TextsOf(ReserveDialogKind kind) {
  switch (kind) {
    case ReserveDialogKind::kForumMes:
      return {CForumMesReserveDialog::kTemplate, 69530, {{137, 69534}, {139, 69535}, {138, 69536}}, {}};
    case ReserveDialogKind::kForumLib:
      return {CForumLibReserveDialog::kTemplate, 69531, {{275, 69537}, {276, 69538}}, {{277, 69539}}};
    case ReserveDialogKind::kMailReceive:
      return {CMailReceiveReserveDialog::kTemplate, 69532, {{141, 69540}, {142, 69541}}, {{278, 69542}, {462, 69543}}};
    case ReserveDialogKind::kList: return {CListReserveDialog::kTemplate, 69533, {{414, 69544}, {415, 69545}}, {}};
    case ReserveDialogKind::kBase: break;
  }
  return {CReserveDialog::kTemplate, kIdsBaseCaption, {}, {}};
}

}  // namespace

CReserveDialog::CReserveDialog(UINT dialogId, CReserve& reserve, const ImageStrip* images, QWidget* parent)
    : gui::CHelpDialog(parent), dialogId_(dialogId), reserve_(reserve) {
  setObjectName(QStringLiteral("dialog%1").arg(dialogId));
  setWindowTitle(gui::LoadText(kIdsBaseCaption));
  title_ = new QLineEdit(gui::FromCp932(reserve.m_strTitle), this);
  title_->setValidator(new CByteLimitValidator(kTitleBytes, title_));
  gui::SetControlId(title_, kTitleEdit);
  icons_ = new QListWidget(this);
  icons_->setItemDelegate(new IconDelegate(images, icons_));
  icons_->setUniformItemSizes(true);
  for (int i = 0; i < kIcons; ++i) {
    auto* item = new QListWidgetItem(icons_);
    item->setData(kIconRole, i);
  }
  // An image number outside 0 to 12 selects the first icon; a stored 13, for example, becomes row
  // 0, and OK then writes 0 back.
  icons_->setCurrentRow(reserve.m_nImage >= 0 && reserve.m_nImage < kIcons ? reserve.m_nImage : 0);
  icons_->setFixedWidth(kItemWidth + 2 * icons_->frameWidth() + 20);
  icons_->setMinimumHeight(3 * kItemHeight);
  gui::SetControlId(icons_, kIconList);
  priority_ = new QComboBox(this);
  for (UINT i = 0; i < 5; ++i) priority_->addItem(gui::LoadText(kIdsPriorityFirst + i));
  // A priority outside 0 to 4 falls back to 2, the middle entry.
  priority_->setCurrentIndex(reserve.m_nPriority >= 0 && reserve.m_nPriority <= 4 ? reserve.m_nPriority : 2);
  gui::SetControlId(priority_, kPriorityCombo);

  auto* form = new QFormLayout;
  form->addRow(gui::LoadText(kIdsTitleLabel), title_);
  form->addRow(gui::LoadText(kIdsIconLabel), icons_);
  form->addRow(gui::LoadText(kIdsPriorityLabel), priority_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  // Stays empty here; the derived constructor adds its rows later, and they still land above the
  // buttons because this layout is already placed before them.
  kindRows_ = new QVBoxLayout;
  layout->addLayout(kindRows_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(gui::LoadText(gui::kIdsButtonOk), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(gui::LoadText(gui::kIdsButtonCancel), QDialogButtonBox::RejectRole);
  gui::SetControlId(ok, IDOK);
  gui::SetControlId(cancel, IDCANCEL);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CReserveDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &CReserveDialog::reject);
  layout->addWidget(buttons);
  // Every control of a definition dialog opens the dialog's topic.
  const int ids[] = {kTitleEdit, kIconList, kPriorityCombo, 137, 138, 139, 275, 276, 277, 141, 142, 278, 462, 414, 415};
  // The strict comparison keeps one zeroed pair after the last id as the end of the table: 15 ids
  // in 16 entries. Adding an id means enlarging help_.
  static_assert(std::size(ids) < std::tuple_size_v<decltype(help_)>);
  // One table serves all kinds, so it also lists controls that a given dialog does not create. For
  // the base dialog 107 the topic is 0x2006B.
  for (size_t i = 0; i < std::size(ids); ++i) help_[i] = {static_cast<DWORD>(ids[i]), 0x20000 + dialogId};
}

const gui::HelpIdPair* CReserveDialog::GetHelpIds() const { return help_.data(); }

// Validates before writing anything, so a refused title leaves the definition as it was and the
// dialog open.
void CReserveDialog::accept() {
  // A set text bypasses the validator: the limit is checked again here.
  const std::optional<std::string> title = gui::ToCp932(title_->text());
  // Refuses text without a CP932 form or longer than 40 bytes. The limit counts bytes, so 20
  // double-byte characters fill it. An empty title passes.
  if (!title || title->size() > static_cast<size_t>(kTitleBytes)) {
    QApplication::beep();
    title_->setFocus();
    title_->selectAll();
    return;
  }
  reserve_.m_strTitle = *title;
  reserve_.m_nImage = icons_->currentRow() >= 0 ? icons_->currentRow() : 0;
  reserve_.m_nPriority = priority_->currentIndex();
  // Virtual: does nothing in the base dialog, and writes the action bits in a kind dialog.
  StoreKind(reserve_);
  gui::CHelpDialog::accept();
}

// The base constructor runs first and needs the template id, so the table is looked up once for it
// and again in the body. The base caption it sets is then replaced.
CActionReserveDialog::CActionReserveDialog(ReserveDialogKind kind, CReserve& reserve, const ImageStrip* images,
                                           QWidget* parent)
    : CReserveDialog(TextsOf(kind).dialogId, reserve, images, parent), kind_(kind) {
  const KindTexts texts = TextsOf(kind);
  setWindowTitle(gui::LoadText(texts.caption));
  const ActionChoice choice = LoadActionChoice(kind, reserve.m_dwActions);
  options_ = new QButtonGroup(this);
  for (size_t i = 0; i < texts.radios.size(); ++i) {
    auto* radio = new QRadioButton(gui::LoadText(texts.radios[i].second), this);
    gui::SetControlId(radio, texts.radios[i].first);
    // The button id is the position in the table, which lets checkedId() be used directly as
    // ActionChoice::option.
    options_->addButton(radio, static_cast<int>(i));
    radio->setChecked(static_cast<int>(i) == choice.option);
    KindRows()->addWidget(radio);
  }
  // Maps table positions to members. A kind with one check leaves second_ null, and one with none
  // leaves both null; there is room for two at most.
  QCheckBox** checks[] = {&first_, &second_};
  const bool values[] = {choice.first, choice.second};
  for (size_t i = 0; i < texts.checks.size(); ++i) {
    auto* check = new QCheckBox(gui::LoadText(texts.checks[i].second), this);
    gui::SetControlId(check, texts.checks[i].first);
    check->setChecked(values[i]);
    KindRows()->addWidget(check);
    *checks[i] = check;
  }
  // idClicked reports clicks but not setChecked, so the loaded state needs the explicit
  // UpdateChecks call that follows.
  connect(options_, &QButtonGroup::idClicked, this, [this](int) { UpdateChecks(); });
  UpdateChecks();
}

// Enables the first check of the mail dialog according to the chosen radio. Other kinds return at
// once. Disabling keeps the tick, which StoreKind still reads.
void CActionReserveDialog::UpdateChecks() {
  if (kind_ != ReserveDialogKind::kMailReceive || !first_) return;
  ActionChoice choice;
  choice.option = options_->checkedId();
  first_->setEnabled(MailDeleteEnabled(choice));
}

// Turns the controls back into an ActionChoice; a check the kind does not have counts as false,
// and no checked radio (-1) counts as option 0. The previous bits are passed along to
// StoreActionBits with the choice.
void CActionReserveDialog::StoreKind(CReserve& reserve) {
  ActionChoice choice;
  choice.option = options_->checkedId() >= 0 ? options_->checkedId() : 0;
  choice.first = first_ && first_->isChecked();
  choice.second = second_ && second_->isChecked();
  reserve.m_dwActions = StoreActionBits(kind_, choice, reserve.m_dwActions);
}

// Picks the dialog class through ReserveDialogFor; kinds mapped to kBase get the plain dialog
// without action rows. The caller owns the result.
std::unique_ptr<CReserveDialog> MakeReserveDialog(int reserveKind, CReserve& reserve, const ImageStrip* images,
                                                  QWidget* parent) {
  switch (ReserveDialogFor(reserveKind)) {
    case ReserveDialogKind::kForumMes: return std::make_unique<CForumMesReserveDialog>(reserve, images, parent);
    case ReserveDialogKind::kForumLib: return std::make_unique<CForumLibReserveDialog>(reserve, images, parent);
    case ReserveDialogKind::kMailReceive: return std::make_unique<CMailReceiveReserveDialog>(reserve, images, parent);
    case ReserveDialogKind::kList: return std::make_unique<CListReserveDialog>(reserve, images, parent);
    case ReserveDialogKind::kBase: break;
  }
  return std::make_unique<CReserveDialog>(reserve, images, parent);
}
