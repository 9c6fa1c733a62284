// The pages that follow a main page: what the patrol does at a place or with
// an entry, a one-time start of reading in a conference room, and the
// templates a place uses for new messages, comments and mail.
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <climits>

#include "dialogs/core/ItemPageRules.h"
#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "dialogs/gui/kit/IconComboDelegate.h"
#include "dialogs/gui/pages/ItemFormPage.h"
#include "dialogs/gui/pages/ItemPages.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/ReserveArray.h"
#include "store/TemplateLookup.h"
#include "store/ViewHints.h"

namespace {

constexpr UINT kIdsReserveCaption = 53332;
constexpr UINT kIdsOnceCaption = 53333;
constexpr UINT kIdsTemplateCaption = 53334;
constexpr UINT kIdsUsualTemplate = 53309;
constexpr UINT kIdsNone = 1038;

const ImageLists*& PageImages() {
  static const ImageLists* images = nullptr;
  return images;
}

const ImageLists* Images() {
  if (PageImages()) return PageImages();
  CQuorvelApp* app = CQuorvelApp::Instance();
  return app ? app->m_images.get() : nullptr;
}

// The owner-drawn list of a reservation page.
QComboBox* MakeReserveList(QComboBox* combo, const ImageStrip* images) {
  combo->setItemDelegate(new CIconComboDelegate(images, combo));
  combo->setModel(new QStandardItemModel(combo));
  return combo;
}

void AddListItem(QComboBox* combo, const QString& text, int data, int image, bool none) {
  auto* model = static_cast<QStandardItemModel*>(combo->model());
  auto* item = new QStandardItem(none ? gui::LoadText(kIdsNone) : text);
  item->setData(data, Qt::UserRole);
  item->setData(image, CIconComboDelegate::kImageRole);
  item->setData(none, CIconComboDelegate::kNoneRole);
  model->appendRow(item);
}

void SelectData(QComboBox* combo, int data) {
  const int at = combo->findData(data, Qt::UserRole);
  combo->setCurrentIndex(at < 0 ? 0 : at);
}

// What the patrol does at the place: one definition of its kind's table.
class CPropReservePlace final : public CItemFormPage {
 public:
  CPropReservePlace() : CItemFormPage(20566, kIdsReserveCaption) {
    const ImageLists* images = Images();
    list_ = MakeReserveList(AddCombo(182, new QLabel(QString::fromUtf8("予約(&R):"), this)),
                            images ? &images->reservationState : nullptr);
    // The definitions sheet is not part of the program yet.
    QPushButton* define = AddButton(326, "定義(&D)...");
    define->setEnabled(false);
    connect(list_, qOverload<int>(&QComboBox::activated), this, [this](int at) { OnChosen(at); });
  }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    const CItem* place = ShownItem();
    chosen_ = place ? place->m_nReserve : 0;
    table_ = place && Doc() ? Doc()->GetReserveArrayForKind(place->m_nKind) : nullptr;
  }
  void Refresh() override {
    const QSignalBlocker block(list_);
    list_->clear();
    AddListItem(list_, QString(), 0, -1, true);
    for (int i = 0; table_ && i < table_->GetCount(); ++i) {
      const CReserve* definition = table_->GetAt(i);
      AddListItem(list_, gui::FromCp932(definition->m_strTitle), definition->m_nId, definition->m_nImage, false);
    }
    // An id no longer in the table selects "(なし)"; nothing is written until a pick.
    SelectData(list_, chosen_);
  }

 private:
  void OnChosen(int at) {
    const std::optional<int> index = ShownIndex();
    if (!index || !Doc() || at < 0) return;
    chosen_ = list_->itemData(at, Qt::UserRole).toInt();
    Target()->List()->SetReservation(*index, chosen_);
    Doc()->GetPlaceTree().m_bDirty = TRUE;
    Doc()->UpdateAllViews(HINT_PLACE_PRIORITY, HintTreeIndex{*index});
  }
  QComboBox* list_;
  const CReserveArray* table_ = nullptr;
  int chosen_ = 0;
};

// What the patrol does with one entry: the states the entry allows.
class CPropReserveSub final : public CItemFormPage {
 public:
  CPropReserveSub() : CItemFormPage(20571, kIdsReserveCaption) {
    const ImageLists* images = Images();
    list_ = MakeReserveList(AddCombo(182, new QLabel(QString::fromUtf8("予約(&R):"), this)),
                            images ? &images->subjectState : nullptr);
    connect(list_, qOverload<int>(&QComboBox::activated), this, [this](int at) {
      if (at < 0 || !Target()) return;
      chosen_ = StoredEntryState(list_->itemData(at, Qt::UserRole).toInt());
      Target()->SetReservation(chosen_);
    });
  }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    const CItem* entry = ShownItem();
    CItem* place = OwningPlace();
    chosen_ = entry ? entry->m_nReserve : -1;
    const std::string user = Doc() ? Doc()->GetLoggedInUserID() : std::string();
    allowed_ = entry ? AllowedEntryStates(EntryFactsOf(*entry, place ? place->m_nKind : -1, user)) : 0;
  }
  void Refresh() override {
    const QSignalBlocker block(list_);
    list_->clear();
    for (int state = ENTRY_RSV_NONE; state <= ENTRY_RSV_DELETE; ++state) {
      if (!(allowed_ & (1u << state))) continue;
      const bool none = state == ENTRY_RSV_NONE;
      AddListItem(list_, gui::LoadText(IDS_ENTRY_RESERVATION_FIRST - 1 + static_cast<UINT>(state)), state,
                  none ? -1 : state, none);
    }
    SelectData(list_, SelectedEntryState(chosen_));
  }

 private:
  QComboBox* list_;
  uint32_t allowed_ = 0;
  int chosen_ = -1;
};

// Where reading starts next time in a conference room or home party.
class CPropReserveForumMes final : public CItemFormPage {
 public:
  CPropReserveForumMes() : CItemFormPage(20599, kIdsOnceCaption) {
    on_ = AddCheck(273, "次に読み始めるﾒｯｾｰｼﾞを変更(&C)");
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    number_ = new QLineEdit(row);
    validator_ = new CByteLimitValidator(11, number_);
    validator_->SetIntegerRange(INT_MIN, INT_MAX);
    number_->setValidator(validator_);
    Register(number_, 272);
    auto* after = new QLabel(QString::fromUtf8("番の次のﾒｯｾｰｼﾞから読む(&R):"), row);
    after->setBuddy(number_);
    Register(after, 274);
    layout->addWidget(number_);
    layout->addWidget(after, 1);
    Form()->addWidget(row, Form()->rowCount(), 0, 1, 2);
    connect(on_, &QCheckBox::clicked, this, [this](bool on) { OnSwitch(on); });
    connect(number_, &QLineEdit::textEdited, this, [this](const QString& text) {
      const std::optional<int> value = Number(text);
      const std::optional<int> index = ShownIndex();
      if (value && index && on_->isChecked()) Target()->List()->SetLink(*index, *value);
    });
  }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    CItem* place = ShownItem();
    if (!place || !Doc()) return;
    const bool on = (place->GetFlags() & PLACE_SET_READ_POINTER) != 0;
    int number = place->m_nLink;
    if (!on) {
      number = 0;
      if (CItemArray* list = Doc()->OpenPlaceList(place)) {
        number = std::max(0, static_cast<int>(list->m_nLastNumber));
        Doc()->ReleasePlaceList(list);
      }
    }
    SetValue(273, on);
    SetValue(272, NumberText(number));
  }
  void Refresh() override {
    CItemFormPage::Refresh();
    number_->setEnabled(on_->isChecked());
  }

 private:
  static std::optional<int> Number(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
  }
  void OnSwitch(bool on) {
    number_->setEnabled(on);
    const std::optional<int> index = ShownIndex();
    if (!index) return;
    CItemArray* tree = Target()->List();
    Target()->SetFlagBits(on ? PLACE_SET_READ_POINTER : 0, PLACE_SET_READ_POINTER);
    if (!on) {
      tree->SetLink(*index, 0);
    } else if (const std::optional<int> value = Number(number_->text())) {
      tree->SetLink(*index, *value);
    }
  }
  QCheckBox* on_;
  QLineEdit* number_;
  CByteLimitValidator* validator_;
};

// The templates of a place's new messages, comments and mails.
class CPropTemplateMes final : public CItemFormPage {
 public:
  CPropTemplateMes() : CItemFormPage(20623, kIdsTemplateCaption) {
    for (int i = 0; i < 3; ++i) {
      labels_[i] = new QLabel(this);
      Register(labels_[i], 333 + i);
      combos_[i] = AddCombo(330 + i, labels_[i]);
      connect(combos_[i], qOverload<int>(&QComboBox::activated), this, [this, i](int at) { OnChosen(i, at); });
    }
    QPushButton* define = AddButton(326, "通常の定義(&D)...");
    define->setEnabled(false);  // the definitions sheet is not part of the program yet
  }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    const CItem* place = ShownItem();
    if (!place) return;
    kind_ = place->m_nKind;
    indices_ = {ComboIndexOfTemplateNumber(place->m_nPlaceTemplate), ComboIndexOfTemplateNumber(place->m_nSpare),
                ComboIndexOfTemplateNumber(place->m_nTemplate)};
  }
  void Refresh() override {
    std::vector<QString> titles;
    CNifDoc* doc = Doc();
    if (CItemArray* list = doc ? doc->OpenTemplateList() : nullptr) {
      for (int i = 1; i < list->GetCount(); ++i) titles.push_back(gui::FromCp932(list->GetTitle(i)));
      doc->ReleaseTemplateList(list);
    }
    const std::array<UINT, 3> labels = TemplateLabelIds(kind_);
    for (int i = 0; i < 3; ++i) {
      QComboBox* combo = combos_[i];
      const QSignalBlocker block(combo);
      combo->clear();
      combo->addItem(gui::LoadText(kIdsUsualTemplate));
      combo->addItem(gui::LoadText(kIdsNone));
      for (const QString& title : titles) combo->addItem(title);
      combo->setCurrentIndex(indices_[i] < combo->count() ? indices_[i] : 1);
      labels_[i]->setText(labels[i] ? gui::LoadText(labels[i]) : QString());
      labels_[i]->setVisible(labels[i] != 0);
      combo->setVisible(labels[i] != 0);
    }
  }

 private:
  void OnChosen(int which, int at) {
    const std::optional<int> index = ShownIndex();
    if (!index || at < 0) return;
    indices_[which] = at;
    const int number = TemplateNumberAtComboIndex(at);
    CItemArray* tree = Target()->List();
    if (which == 2) {
      tree->SetTemplate(*index, number);
      return;
    }
    {
      qv::CriticalSectionLock lock(tree->m_csItems);
      CItem* place = tree->GetAt(*index);
      if (!place) return;
      (which == 0 ? place->m_nPlaceTemplate : place->m_nSpare) = number;
    }
    tree->m_bDirty = TRUE;
  }
  std::array<QLabel*, 3> labels_{};
  std::array<QComboBox*, 3> combos_{};
  std::array<int, 3> indices_{0, 0, 0};
  int kind_ = -1;
};

template <class Page>
void Register(PropPage kind) {
  CModelessPropSheet::RegisterPage(kind, [] { return new Page; });
}

}  // namespace

void SetReservePageImages(const ImageLists* images) { PageImages() = images; }

void RegisterReservePages() {
  Register<CPropReservePlace>(PropPage::ReservePlace);
  Register<CPropReserveSub>(PropPage::ReserveSub);
  Register<CPropReserveForumMes>(PropPage::ReserveForumMes);
  Register<CPropTemplateMes>(PropPage::TemplateMes);
}
