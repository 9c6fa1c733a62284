// The pages of the place tree's nodes: the root, folders, the favourites,
// shortcuts, forums, home parties and patios with the handle-split page,
// conference rooms, libraries, clipping folders, mail folders, the outgoing
// mail place and the mail send log, and the host places without controls.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/core/ItemPageRules.h"
#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "dialogs/gui/pages/ItemFormPage.h"
#include "dialogs/gui/pages/ItemPages.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/NifDoc.h"

namespace {

constexpr int kNameBytes = ITEM_NAME_SIZE - 1;
constexpr int kTitleBytes = ITEM_TITLE_SIZE - 1;
constexpr int kKeyBytes = ITEM_KEY_SIZE - 1;
constexpr int kShortNameBytes = 8;
constexpr int kWholeTextBytes = 255;
constexpr const char* kHandleNote = "(空白時は通常のﾊﾝﾄﾞﾙ名を使用)";

// A place page: its edits go into the shown node of the tree.
class CPlacePage : public CItemFormPage {
 public:
  using CItemFormPage::CItemFormPage;

 protected:
  // A title edit that renames the place by the rename rule.
  QLineEdit* AddTitleEdit(int id, const char* label) {
    QLineEdit* edit = AddEdit(id, label, false, kTitleBytes);
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
      const std::optional<int> index = ShownIndex();
      if (index && Doc()) RenamePlace(*Doc(), *index, Typed(text));
    });
    return edit;
  }
  QLineEdit* AddNameEdit(int id, const char* label, const char* note) {
    QLineEdit* edit = AddEdit(id, label, false, kNameBytes, note);
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
      if (Target()) Target()->SetName(Typed(text));
    });
    return edit;
  }
  QCheckBox* AddFlagCheck(int id, const char* label, DWORD bit) {
    QCheckBox* box = AddCheck(id, label);
    flags_.push_back({id, bit});
    connect(box, &QCheckBox::clicked, this, [this, bit](bool on) {
      if (Target()) Target()->SetFlagBits(on ? bit : 0, bit);
    });
    return box;
  }
  void FillFlags(const CItem& place) {
    for (const auto& [id, bit] : flags_) SetValue(id, (place.GetFlags() & bit) != 0);
  }

 private:
  std::vector<std::pair<int, DWORD>> flags_;
};

// The root: the usual handle name and the two once-only switches.
class CPropRoot final : public CPlacePage {
 public:
  CPropRoot() : CPlacePage(20575) {
    AddNameEdit(193, "通常のﾊﾝﾄﾞﾙ名(&N):", nullptr);
    AddFlagCheck(241, "巡回後ﾛｸﾞｱｳﾄしない(&D)", ROOT_STAY_ONLINE);
    AddFlagCheck(255, "ﾌｫｰﾗﾑ一覧を取得[次回のみ](&F)", ROOT_FETCH_FORUM_LIST);
  }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    if (const CItem* item = ShownItem()) {
      SetValue(193, std::string_view(item->m_szName));
      FillFlags(*item);
    }
  }
};

// A page of one folder name: a folder of the tree renames, the favourites
// folder only shows it.
class CFolderNamePage : public CPlacePage {
 public:
  CFolderNamePage(UINT templateId, bool renames) : CPlacePage(templateId) {
    if (renames) AddTitleEdit(175, "ﾌｫﾙﾀﾞ名(&S):");
    else AddEdit(175, "ﾌｫﾙﾀﾞ名(&S):", true);
  }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    if (const CItem* item = ShownItem()) SetValue(175, std::string_view(item->m_szTitle));
  }
};

class CPropFolder final : public CFolderNamePage {
 public:
  CPropFolder() : CFolderNamePage(20557, true) {}
};

class CPropFavorRoot final : public CFolderNamePage {
 public:
  CPropFavorRoot() : CFolderNamePage(20607, false) {}
};

class CPropMailFolder final : public CFolderNamePage {
 public:
  CPropMailFolder() : CFolderNamePage(20618, true) {}
};

class CPropShortcut final : public CPlacePage {
 public:
  CPropShortcut() : CPlacePage(20608) {
    AddTitleEdit(299, "ｼｮｰﾄｶｯﾄ名(&N):");
    AddEdit(300, "ﾘﾝｸ先(&T):", true);
  }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    const CItem* item = ShownItem();
    if (!item || !Doc()) return;
    SetValue(299, std::string_view(item->m_szTitle));
    SetValue(300, PlaceLinkPath(Doc()->GetPlaceTree(), item->m_nNumber));
  }
};

class CPropForum final : public CPlacePage {
 public:
  CPropForum() : CPlacePage(20558) {
    AddTitleEdit(177, "ﾌｫｰﾗﾑ名(&N):");
    shortName_ = AddEdit(176, "略名(&S):", false);
    auto* upper = new CByteLimitValidator(kShortNameBytes, shortName_);
    upper->SetUpperCase(true);
    shortName_->setValidator(upper);
    change_ = AddButton(264, "略名変更(&R)");
    change_->setEnabled(false);
    AddNameEdit(193, "ﾊﾝﾄﾞﾙ名(&H):", kHandleNote);
    connect(shortName_, &QLineEdit::textChanged, this, [this] { UpdateButton(); });
    connect(change_, &QPushButton::clicked, this, [this] { OnChangeShortName(); });
  }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    if (const CItem* item = ShownItem()) {
      current_ = item->m_szId;
      SetValue(177, std::string_view(item->m_szTitle));
      SetValue(176, current_);
      SetValue(193, std::string_view(item->m_szName));
    }
  }
  void Refresh() override {
    CPlacePage::Refresh();
    UpdateButton();
  }

 private:
  void UpdateButton() { change_->setEnabled(ShortNameButtonEnabled(Typed(shortName_->text()), current_)); }
  void OnChangeShortName() {
    const std::optional<int> index = ShownIndex();
    if (!index || !Doc()) return;
    if (ChangeForumShortName(*Doc(), *index, Typed(shortName_->text())) != ShortNameChange::Renamed) return;
    if (PropSheet()) Fill(*PropSheet());
    Refresh();
  }
  QLineEdit* shortName_;
  QPushButton* change_;
  std::string current_;
};

// Home parties and patios: the password the patrol gives is shown masked.
class CPropHP final : public CPlacePage {
 public:
  CPropHP() : CPlacePage(20563) {
    AddTitleEdit(177, "名称(&N):");
    AddEdit(168, "ID(&I):", true);
    QLineEdit* password = AddEdit(116, "ﾊﾟｽﾜｰﾄﾞ(&P):", false, kKeyBytes);
    password->setEchoMode(QLineEdit::Password);
    password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    password->setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(password, &QLineEdit::textEdited, this, [this](const QString& text) {
      if (Target()) Target()->SetKey(Typed(text));
    });
    AddNameEdit(193, "ﾊﾝﾄﾞﾙ名(&H):", kHandleNote);
  }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    if (const CItem* item = ShownItem()) {
      SetValue(177, std::string_view(item->m_szTitle));
      SetValue(168, std::string_view(item->m_szId));
      SetValue(116, std::string_view(item->m_szKey));
      SetValue(193, std::string_view(item->m_szName));
    }
  }
};

// How a home party's subjects split into title and handle name.
class CPropHpSep final : public CPlacePage {
 public:
  CPropHpSep() : CPlacePage(20606, 53331) {
    split_ = AddFlagCheck(293, "ﾊﾝﾄﾞﾙ名の区切りを有効にして表示(&E)", PLACE_SPLIT_HANDLE);
    splitChars_ = AddEdit(294, "有効な区切り文字(&S):", false, kWholeTextBytes);
    post_ = AddFlagCheck(295, "発言時にﾊﾝﾄﾞﾙ名の区切りを有効にする(&W)", PLACE_SPLIT_HANDLE_POST);
    postChars_ = AddEdit(297, "区切り文字(&L):", false, kWholeTextBytes);
    connect(split_, &QCheckBox::clicked, this, [this] {
      Resplit();
      UpdateEnabling();
    });
    connect(post_, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
    connect(splitChars_, &QLineEdit::textEdited, this, [this](const QString& text) {
      if (Target() && Target()->SetUserID(Typed(text))) Resplit();
    });
    connect(postChars_, &QLineEdit::textEdited, this, [this](const QString& text) {
      if (Target()) Target()->SetFilePath(Typed(text));
    });
  }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    if (const CItem* item = ShownItem()) {
      FillFlags(*item);
      SetValue(294, item->GetUserID());
      SetValue(297, item->GetFilePath());
    }
  }
  void Refresh() override {
    CPlacePage::Refresh();
    UpdateEnabling();
  }
  bool OnSetActive() override {
    CPlacePage::OnSetActive();
    UpdateEnabling();
    return true;
  }

 private:
  void Resplit() {
    if (CItem* place = ShownItem(); place && Doc()) Doc()->RefreshHandleNames(place);
  }
  void UpdateEnabling() {
    splitChars_->setEnabled(split_->isChecked());
    postChars_->setEnabled(post_->isChecked());
  }
  QCheckBox* split_;
  QLineEdit* splitChars_;
  QCheckBox* post_;
  QLineEdit* postChars_;
};

// A conference room: its counts, and keeping it as a closed room.
class CPropForumMes final : public CPlacePage {
 public:
  CPropForumMes() : CPlacePage(20559) {
    title_ = AddTitleEdit(177, "電子会議名(&S):");
    title_->setReadOnly(true);
    AddEdit(112, "番号(&N):", true);
    AddEdit(185, "発言数(&M):", true);
    AddEdit(186, "未読数(&U):", true);
    AddEdit(113, "最新更新日(&T):", true);
    close_ = AddButton(228, "閉鎖会議として保存(&C)");
    connect(close_, &QPushButton::clicked, this, [this] { OnClose(); });
  }
  bool OnInitDialog() override {
    if (CModelessPropSheet::AdvancedOptionsOn()) title_->setReadOnly(false);
    return true;
  }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    const CItem* item = ShownItem();
    if (!item) return;
    const RoomTexts texts = RoomFillTexts(item->m_nNumber, item->m_nLines, item->m_nExtra, item->m_time);
    SetValue(177, std::string_view(item->m_szTitle));
    SetValue(112, texts.number);
    SetValue(185, texts.lines);
    SetValue(186, texts.unread);
    SetValue(113, texts.date);
    closable_ = texts.closable;
  }
  void Refresh() override {
    CPlacePage::Refresh();
    close_->setEnabled(closable_);
  }

 private:
  void OnClose() {
    const std::optional<int> index = ShownIndex();
    CModelessPropSheet* sheet = PropSheet();
    if (!index || !Doc() || !CloseRoomAsSaved(*Doc(), *index) || !sheet) return;
    // A closed room keeps no reservation page: the sheet shows it again.
    CItemRecord request;
    request.m_nMode = 1;
    request.m_nIndex = *index;
    request.m_pList = &Doc()->GetPlaceTree();
    request.m_pItem = ShownItem();
    sheet->ShowItemProperties(&request, nullptr);
    Refresh();
  }
  QLineEdit* title_;
  QPushButton* close_;
  bool closable_ = false;
};

class CPropForumLib final : public CPlacePage {
 public:
  CPropForumLib() : CPlacePage(20560) {
    AddEdit(177, "ﾗｲﾌﾞﾗﾘ名(&L):", true);
    AddEdit(112, "番号(&N):", true);
    AddEdit(185, "総数(&M):", true);
    AddEdit(186, "登録済(&U):", true);
    AddEdit(113, "最新更新日(&T):", true);
  }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    const CItem* item = ShownItem();
    if (!item) return;
    SetValue(177, std::string_view(item->m_szTitle));
    SetValue(112, NumberText(item->m_nNumber));
    SetValue(185, NumberText(item->m_nLines));
    SetValue(186, NumberText(item->m_nExtra));
    SetValue(113, DateText(item->m_time, 11));
  }
};

class CPropPlaceClip final : public CPlacePage {
 public:
  CPropPlaceClip() : CPlacePage(20636) {
    AddEdit(177, "ﾌｫﾙﾀﾞ名(&F):", true);
    AddEdit(112, "番号(&N):", true);
    AddEdit(185, "記事数(&M):", true);
    AddFlagCheck(417, "読んだら、削除する(&D)", PLACE_DELETE_AFTER_READ);
  }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    const CItem* item = ShownItem();
    if (!item) return;
    SetValue(177, std::string_view(item->m_szTitle));
    SetValue(112, NumberText(item->m_nNumber));
    SetValue(185, CountText(item->m_nLines));
    FillFlags(*item);
  }
};

class CPropMailWrite final : public CPlacePage {
 public:
  CPropMailWrite() : CPlacePage(20565) { AddNameEdit(178, "差出人名 (&F):", "(空白時は本名を使用)"); }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    if (const CItem* item = ShownItem()) SetValue(178, std::string_view(item->m_szName));
  }
};

class CPropMailSDL final : public CPlacePage {
 public:
  CPropMailSDL() : CPlacePage(20621) { AddFlagCheck(422, "取得後、圧縮する(&C)", PLACE_COMPACT_AFTER_FETCH); }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    if (const CItem* item = ShownItem()) FillFlags(*item);
  }
};

// A host place whose properties are its reservation and template pages.
class CPropEmptyPlace final : public CPlacePage {
 public:
  explicit CPropEmptyPlace(UINT templateId) : CPlacePage(templateId) {}
};

template <class Page>
void Register(PropPage kind) {
  CModelessPropSheet::RegisterPage(kind, [] { return new Page; });
}

}  // namespace

void RegisterPlacePages() {
  Register<CPropRoot>(PropPage::Root);
  Register<CPropFolder>(PropPage::Folder);
  Register<CPropFavorRoot>(PropPage::FavorRoot);
  Register<CPropShortcut>(PropPage::Shortcut);
  Register<CPropForum>(PropPage::Forum);
  Register<CPropHP>(PropPage::HP);
  Register<CPropHpSep>(PropPage::HpSep);
  Register<CPropForumMes>(PropPage::ForumMes);
  Register<CPropForumLib>(PropPage::ForumLib);
  Register<CPropPlaceClip>(PropPage::PlaceClip);
  Register<CPropMailFolder>(PropPage::MailFolder);
  Register<CPropMailWrite>(PropPage::MailWrite);
  Register<CPropMailSDL>(PropPage::MailSDL);
  const std::pair<PropPage, UINT> empty[] = {
      {PropPage::ForumMesMain, 20569}, {PropPage::ForumLibMain, 20570}, {PropPage::ForumAnn, 20567},
      {PropPage::ForumBbs, 20568},     {PropPage::MailRead, 20564},     {PropPage::PlaceTemplate, 20580},
      {PropPage::PlaceBill3M, 20598},  {PropPage::PlaceAnNew, 20602},   {PropPage::PlaceClipMain, 20638},
  };
  for (const auto& [kind, templateId] : empty) {
    CModelessPropSheet::RegisterPage(kind, [templateId = templateId] { return new CPropEmptyPlace(templateId); });
  }
}

void RegisterItemPages() {
  RegisterPlacePages();
  RegisterEntryPages();
  RegisterReservePages();
}
