// The drop-down list of a reservation choice on the insert wizards' pages:
// "(なし)" (data 0), then the definitions of a place kind in table order,
// each with its icon of the reservation-state images (data = its id).
#pragma once

#include <QComboBox>

#include <cstdint>

class CReserveArray;
class ImageStrip;

class ReserveCombo final : public QComboBox {
 public:
  ReserveCombo(const ImageStrip* stateImages, QWidget* parent);

  // Fills from a table (null: "(なし)" only); selects the first definition
  // when asked and there is one, else "(なし)".
  void Fill(const CReserveArray* table, bool selectFirstDefinition);
  // The chosen definition's id, 0 for none.
  int32_t Chosen() const;

 private:
  const ImageStrip* images_;
};
