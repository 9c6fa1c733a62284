/*
 * A property page that assigns a template and an open-properties flag to each template use,
 * working directly on a DefinitionsCopy it holds by reference. Selecting a use on the left refills
 * the template list and the check box from the copy; selecting a template or clicking the box
 * writes straight back to the entry of that use. The index of the selected use, -1 for none, links
 * the two sides, and a flag keeps a refill from being taken for a user's choice.
 */
#include "dialogs/gui/DefaultTemplate.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/DefinitionsCopy.h"
#include "store/KindMaps.h"

namespace {

constexpr UINT kIdsUseFirst = 69560;
constexpr UINT kIdsUseColumn = 69515;
constexpr UINT kIdsTemplateColumn = 69571;
constexpr UINT kIdsNone = 69572;
constexpr UINT kIdsOpenProperties = 69573;
constexpr UINT kIdsCaption = 69574;
constexpr int kUseList = 198;
constexpr int kTemplateList = 280;
constexpr int kOpenCheck = 289;
constexpr int kTemplateImage = 16;

QTreeWidget* MakeList(QWidget* parent, int id, const QString& column, int width) {
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  list->setIndentation(0);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setHeaderLabels({column});
  list->header()->resizeSection(0, width);
  gui::SetControlId(list, id);
  return list;
}

}  // namespace

CDefaultTemplate::CDefaultTemplate(DefinitionsCopy& copy, const ImageLists* images)
    : CMyPropertyPage(kTemplate, kIdsCaption), copy_(copy), images_(images) {}

bool CDefaultTemplate::OnInitDialog() {
  uses_ = MakeList(this, kUseList, gui::LoadText(kIdsUseColumn), 184);
  templates_ = MakeList(this, kTemplateList, gui::LoadText(kIdsTemplateColumn), 276);
  open_ = new QCheckBox(gui::LoadText(kIdsOpenProperties), this);
  gui::SetControlId(open_, kOpenCheck);
  // Stays disabled until a use is selected, as the flag belongs to a use.
  open_->setEnabled(false);
  auto* right = new QVBoxLayout;
  right->addWidget(templates_, 1);
  right->addWidget(open_);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(uses_);
  layout->addLayout(right, 1);
  for (int u = 0; u < DefinitionsCopy::kTemplateUses; ++u) {
    // The captions have consecutive string ids in use order, so use 2 loads 69562. The row number
    // is later taken as the use index, so the rows must stay in this order.
    auto* item = new QTreeWidgetItem(uses_, {gui::LoadText(kIdsUseFirst + static_cast<UINT>(u))});
    if (images_) item->setIcon(0, images_->placeTree.Image(TemplateUseImage(u)));
  }
  connect(uses_, &QTreeWidget::itemSelectionChanged, this, [this] { OnUseChanged(); });
  connect(templates_, &QTreeWidget::itemSelectionChanged, this, [this] { OnTemplateChanged(); });
  // Qt emits clicked for user action but not for setChecked, so showing another use's flag does
  // not write to the copy.
  connect(open_, &QCheckBox::clicked, this, [this](bool on) {
    if (use_ >= 0) copy_.openProperties[static_cast<size_t>(use_)] = on ? TRUE : FALSE;
  });
  return true;
}

const gui::HelpIdPair* CDefaultTemplate::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {
      {kUseList, 0x20000 + kTemplate}, {kTemplateList, 0x20000 + kTemplate}, {kOpenCheck, 0x20000 + kTemplate}, {0, 0}};
  return table;
}

void CDefaultTemplate::OnUseChanged() {
  const QList<QTreeWidgetItem*> selected = uses_->selectedItems();
  use_ = selected.isEmpty() ? -1 : uses_->indexOfTopLevelItem(selected.front());
  // Clearing and reselecting below emit selection signals; the flag makes OnTemplateChanged ignore
  // them, so the stored choice survives the refill.
  refilling_ = true;
  templates_->clear();
  if (use_ >= 0) {
    const int rows = static_cast<int>(copy_.templateTitles.size());
    // Row 0 is always this fixed entry and the loop starts at title 1, so a row number equals its
    // index in templateTitles. The row exists even when there are no titles.
    new QTreeWidgetItem(templates_, {gui::LoadText(kIdsNone)});
    for (int i = 1; i < rows; ++i) {
      auto* item = new QTreeWidgetItem(templates_, {gui::FromCp932(copy_.templateTitles[static_cast<size_t>(i)])});
      if (images_) item->setIcon(0, images_->placeTree.Image(kTemplateImage));
    }
    int choice = copy_.templateChoices[static_cast<size_t>(use_)];
    // A choice outside the list is shown as row 0: with 4 titles, a stored 4 selects row 0. The
    // copy keeps the 4 until the user picks another row.
    if (choice < 0 || choice >= rows) choice = 0;
    templates_->setCurrentItem(templates_->topLevelItem(choice));
    templates_->scrollToItem(templates_->topLevelItem(choice));
    open_->setChecked(copy_.openProperties[static_cast<size_t>(use_)] != FALSE);
  }
  open_->setEnabled(use_ >= 0);
  refilling_ = false;
}

void CDefaultTemplate::OnTemplateChanged() {
  if (refilling_ || use_ < 0) return;
  const QList<QTreeWidgetItem*> selected = templates_->selectedItems();
  if (selected.isEmpty()) return;
  copy_.templateChoices[static_cast<size_t>(use_)] = templates_->indexOfTopLevelItem(selected.front());
}
