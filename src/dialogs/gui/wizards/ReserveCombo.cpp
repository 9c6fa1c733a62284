/*
 * Fills a combo box with the reservation definitions of a table and gives back the id stored with
 * the chosen row, so callers never depend on row numbers.
 */
#include "dialogs/gui/wizards/ReserveCombo.h"

#include <QIcon>

#include "dialogs/gui/kit/IconComboDelegate.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Reserve.h"
#include "store/ReserveArray.h"

namespace {

// A definition's icon is its image + 2 of the reservation-state images.
constexpr int kFirstDefinitionImage = 2;

}  // namespace

ReserveCombo::ReserveCombo(const ImageStrip* stateImages, QWidget* parent) : QComboBox(parent), images_(stateImages) {
  setItemDelegate(new CIconComboDelegate(stateImages, this));
  setSizeAdjustPolicy(QComboBox::AdjustToContents);
  setMinimumWidth(180);
}

void ReserveCombo::Fill(const CReserveArray* table, bool selectFirstDefinition) {
  clear();
  addItem(QString(), QVariant(0));
  setItemData(0, true, CIconComboDelegate::kNoneRole);
  // TextOf is given the row's index, so the row and its kNoneRole mark have to be in place first.
  setItemText(0, CIconComboDelegate::TextOf(model()->index(0, 0)));
  const int count = table ? table->GetCount() : 0;
  for (int i = 0; i < count; ++i) {
    const CReserve* def = table->GetAt(i);
    // Null entries are skipped, so a row number need not be the table index + 1.
    if (!def) continue;
    // A definition with m_nImage 3 shows state image 5.
    const int image = def->m_nImage + kFirstDefinitionImage;
    const QPixmap pixmap = images_ ? images_->Image(image) : QPixmap();
    addItem(pixmap.isNull() ? QIcon() : QIcon(pixmap), gui::FromCp932(def->m_strTitle), QVariant(def->m_nId));
    // The member function is meant here; the local count is the table's size.
    setItemData(this->count() - 1, image, CIconComboDelegate::kImageRole);
  }
  // Row 0 is always the none row, so a count above 1 means at least one definition was added.
  setCurrentIndex(selectFirstDefinition && this->count() > 1 ? 1 : 0);
}

// An empty list has current index -1 and gives 0, like the none row.
int32_t ReserveCombo::Chosen() const { return currentIndex() < 0 ? 0 : currentData().toInt(); }
