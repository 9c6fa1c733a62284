// The pages of stored entries (messages, library files, received and sent
// mail, absence notices, send status, sub-folders, message shortcuts) and of
// the terminal and the event log. Almost everything here is read-only.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/core/ItemPageRules.h"
#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "dialogs/gui/pages/ItemFormPage.h"
#include "dialogs/gui/pages/ItemPages.h"
#include "line/NifLine.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/TerminalRing.h"
#include "store/ViewHints.h"

namespace {

// One byte of the title field is kept for the terminating zero.
constexpr int kTitleBytes = ITEM_TITLE_SIZE - 1;

// Returns a reference so that SetTerminalPageLine can replace the function in place. The default
// one looks the frame up again on each call and gives null while there is no application or main
// frame.
std::function<CNifLine*()>& TerminalLine() {
  static std::function<CNifLine*()> line = []() -> CNifLine* {
    CQuorvelApp* app = CQuorvelApp::Instance();
    CMainFrame* frame = app ? app->MainFrame() : nullptr;
    return frame ? frame->Line() : nullptr;
  };
  return line;
}

// The length is found by scanning for the terminating zero, so the field must be non-null and
// terminated.
std::string_view Text(const char* field) { return field; }

// A page of read-only values of the shown entry.
class CEntryPage : public CItemFormPage {
 public:
  using CItemFormPage::CItemFormPage;
  void Fill(CModelessPropSheet& sheet) override {
    // Must come first: ShownItem, Doc and Target all go through the remembered sheet. If the entry
    // has gone, FillFrom is not called and the values of the previous fill stay stored.
    Remember(sheet);
    if (const CItem* item = ShownItem()) FillFrom(*item);
  }

 protected:
  // Called with an entry that was just found. The overrides only store values by control id;
  // Refresh moves them into the widgets.
  virtual void FillFrom(const CItem& item) = 0;
};

class CPropMes final : public CEntryPage {
 public:
  CPropMes() : CEntryPage(20555) {
    AddEdit(167, "題名(&S):", true);
    AddEdit(172, "番号(&N):", true);
    AddEdit(168, "ID(&I):", true);
    AddEdit(269, "ﾊﾝﾄﾞﾙ名(&H):", true);
    AddEdit(173, "ｺﾒﾝﾄ元(&P):", true);
    AddEdit(171, "ｺﾒﾝﾄ数(&C):", true);
    date_ = AddEdit(113, "日時(&T):", true);
    AddEdit(136, "状態(&A):", true);
    confirm_ = AddButton(222, "確定(&F)");
    // Stays hidden, and the date read-only, unless OnInitDialog finds the advanced options on.
    confirm_->hide();
    connect(confirm_, &QPushButton::clicked, this, [this] { OnConfirmDate(); });
  }
  bool OnInitDialog() override {
    // Read once here and kept, so a later change of the option does not affect a page already
    // initialised.
    advanced_ = CModelessPropSheet::AdvancedOptionsOn();
    if (advanced_) {
      confirm_->show();
      date_->setReadOnly(false);
    }
    return true;
  }

 private:
  void FillFrom(const CItem& item) override {
    SetValue(167, Text(item.m_szTitle));
    SetValue(172, NumberText(item.m_nNumber));
    SetValue(168, Text(item.m_szId));
    SetValue(269, Text(item.m_szName));
    SetValue(173, LinkText(item.m_nLink));
    SetValue(171, CountText(item.m_nExtra));
    SetValue(113, DateText(item.m_time, 10));
    SetValue(136, GoneText(item.GetFlags()));
  }
  // A text the locale cannot read is refused: the message keeps its date.
  void OnConfirmDate() {
    // The index is resolved at the click, since the list may have changed after the fill. A value
    // here also means that Target() is not null, which the code below relies on.
    const std::optional<int> index = ShownIndex();
    if (!advanced_ || !index || !Doc()) return;
    // A failed parse shows as an unset time, so nothing is written before this check has passed.
    const FILETIME time = ParseDateText(Typed(date_->text()), 0);
    if (!IsFileTimeSet(time)) {
      qv::Ui().MessageBox(qv::LoadString(IDS_BAD_DATE_TEXT), MB_OK | MB_ICONEXCLAMATION);
      date_->setFocus(Qt::OtherFocusReason);
      date_->selectAll();
      return;
    }
    CItemArray* list = Target()->List();
    list->SetTime(*index, time);
    // SetTime is followed by the dirty mark and then by the view update, so views that redraw on
    // the hint find the new time already in the list.
    list->m_bDirty = TRUE;
    // Stores the date in the format FillFrom uses; the edit itself takes it over at the next
    // Refresh.
    SetValue(113, DateText(time, 10));
    Doc()->UpdateAllViews(HINT_ENTRY_TITLE, CEntryHint{OwningPlace(), *index, TRUE});
  }
  QLineEdit* date_;
  QPushButton* confirm_;
  bool advanced_ = false;
};

class CPropFile final : public CEntryPage {
 public:
  CPropFile() : CEntryPage(20561) {
    AddEdit(167, "題名(&S):", true);
    AddEdit(172, "番号(&N):", true);
    AddEdit(168, "ID(&I):", true);
    AddEdit(135, "種別(&Y):", true);
    AddEdit(189, "参照数(&R):", true);
    AddEdit(173, "ｻｲｽﾞ(&Z):", true);
    AddEdit(113, "日時(&T):", true);
  }

 private:
  void FillFrom(const CItem& item) override {
    SetValue(167, Text(item.m_szTitle));
    SetValue(172, NumberText(item.m_nNumber));
    SetValue(168, Text(item.m_szId));
    SetValue(135, LibraryKindText(item.m_nKind));
    // The extra fields change meaning with the kind of entry: m_nExtra is the reference count here
    // but the comment count in CPropMes, and m_nExtra2 is the size.
    SetValue(189, NumberText(item.m_nExtra));
    SetValue(173, NumberText(item.m_nExtra2));
    SetValue(113, DateText(item.m_time, 2));
  }
};

class CPropMailReceived final : public CEntryPage {
 public:
  CPropMailReceived() : CEntryPage(20579) {
    AddEdit(167, "題名(&S):", true);
    AddEdit(193, "名前(&N):", true);
    AddEdit(200, "ID(&I):", true);
    AddEdit(113, "日時(&T):", true);
    AddEdit(135, "種別(&Y):", true);
    AddEdit(136, "状態(&A):", true);
  }

 private:
  void FillFrom(const CItem& item) override {
    SetValue(167, Text(item.m_szTitle));
    SetValue(193, Text(item.m_szName));
    SetValue(200, item.GetUserID());
    SetValue(113, DateText(item.m_time, 10, true));
    SetValue(135, ContentTypeText(item.GetFlags()));
    // The state text depends on the entry's key as well as its flags, unlike the message page,
    // which passes the flags alone.
    SetValue(136, ReceivedMailStateText(item.GetFlags(), item.m_szKey));
  }
};

class CPropMailFuzai final : public CEntryPage {
 public:
  CPropMailFuzai() : CEntryPage(20582) { AddEdit(113, "日時(&T):", true); }

 private:
  void FillFrom(const CItem& item) override { SetValue(113, DateText(item.m_time, 0)); }
};

// Sent and forwarded mail.
class CPropSent final : public CEntryPage {
 public:
  CPropSent() : CEntryPage(20573) {
    AddEdit(167, "題名(&S):", true);
    AddEdit(179, "宛先ID(&T):", true);
    AddEdit(178, "差出人名 (&F):", true);
    AddEdit(113, "日時(&D):", true);
  }

 private:
  void FillFrom(const CItem& item) override {
    SetValue(167, Text(item.m_szTitle));
    // GetUserID supplies the addressee here, while the received mail page shows the result of the
    // same call as a plain ID.
    SetValue(179, item.GetUserID());
    SetValue(178, Text(item.m_szName));
    SetValue(113, DateText(item.m_time, 0));
  }
};

class CPropBinMailSent final : public CEntryPage {
 public:
  CPropBinMailSent() : CEntryPage(20604) {
    AddEdit(167, "題名(&S):", true);
    AddEdit(179, "宛先ID(&T):", true);
    AddEdit(135, "種別(&Y):", true);
    AddEdit(113, "日時(&D):", true);
    AddEdit(180, "ﾌｧｲﾙ(&F):", true);
  }

 private:
  void FillFrom(const CItem& item) override {
    SetValue(167, Text(item.m_szTitle));
    SetValue(179, item.GetUserID());
    SetValue(135, ContentTypeText(item.GetFlags()));
    SetValue(113, DateText(item.m_time, 0));
    SetValue(180, item.GetFilePath());
  }
};

class CPropSubjectSDL final : public CEntryPage {
 public:
  CPropSubjectSDL() : CEntryPage(20622) {
    AddEdit(167, "題名(&S):", true);
    AddEdit(179, "宛先ID(&T):", true);
    AddEdit(269, "名前 (&N):", true);
    AddEdit(113, "送信日(&D):", true);
    AddEdit(114, "受信日時(&R):", true);
  }

 private:
  void FillFrom(const CItem& item) override {
    SetValue(167, Text(item.m_szTitle));
    SetValue(179, item.GetUserID());
    SetValue(269, Text(item.m_szName));
    SetValue(113, DateText(item.m_time, 2));
    // An entry marked gone shows that state in place of a receipt time. Only the ITEM_GONE bit is
    // passed on, so other flags cannot alter the text.
    SetValue(114, (item.GetFlags() & ITEM_GONE) ? GoneText(ITEM_GONE) : DateText(item.m_time2, 10));
  }
};

class CPropFolderSub final : public CEntryPage {
 public:
  CPropFolderSub() : CEntryPage(20572) { AddEdit(175, "ﾌｫﾙﾀﾞ名(&S):", true); }

 private:
  void FillFrom(const CItem& item) override { SetValue(175, Text(item.m_szTitle)); }
};

class CPropSubjectShortcut final : public CEntryPage {
 public:
  CPropSubjectShortcut() : CEntryPage(20614) {
    QLineEdit* name = AddEdit(299, "ｼｮｰﾄｶｯﾄ名(&N):", false, kTitleBytes);
    AddEdit(300, "ﾘﾝｸ先(&T):", true);
    AddEdit(167, "題名(&S):", true);
    // textEdited fires for the user's typing but not for setText, so a refresh never writes the
    // title back. There is no confirm button: each change goes to the target at once.
    connect(name, &QLineEdit::textEdited, this, [this](const QString& text) {
      if (Target()) Target()->SetTitle(Typed(text));
    });
  }

 private:
  void FillFrom(const CItem& item) override {
    SetValue(299, Text(item.m_szTitle));
    CNifDoc* doc = Doc();
    // For a shortcut, m_nNumber identifies the linked place and m_nOffset the entry in it. Both
    // are resolved through the document, and without one the two fields are left blank.
    SetValue(300, doc ? PlaceLinkPath(doc->GetPlaceTree(), item.m_nNumber) : std::string());
    SetValue(167, doc ? LinkedEntryTitle(*doc, item.m_nNumber, item.m_nOffset) : std::string());
  }
};

// A line count of the document: the edit takes effect only with its button.
class CLineCountPage : public CItemFormPage {
 public:
  // typingLabel: the terminal's check box, above the count.
  CLineCountPage(UINT templateId, int low, int high, const char* typingLabel = nullptr) : CItemFormPage(templateId) {
    // typing_ stays null when no label is given, so only a subclass that passes one may use it.
    if (typingLabel) typing_ = AddCheck(218, typingLabel);
    lines_ = AddEdit(219, "表示する最大行数(&L):", false);
    // Two limits apply together: at most 6 bytes of text, and a whole number between low and high.
    validator_ = new CByteLimitValidator(6, lines_);
    validator_->SetIntegerRange(low, high);
    lines_->setValidator(validator_);
    QPushButton* confirm = AddButton(222, "確定(&C)");
    connect(confirm, &QPushButton::clicked, this, [this] {
      // The range is checked again at the click because a validator lets unfinished text stand
      // while typing: with a minimum of 10, a lone 1 may be on its way to 15. Apply thus receives
      // a number within the limits.
      if (validator_->CheckInteger(lines_)) Apply(lines_->text().trimmed().toInt());
    });
  }

 protected:
  virtual void Apply(int lines) = 0;
  QCheckBox* typing_ = nullptr;

 private:
  QLineEdit* lines_;
  CByteLimitValidator* validator_;
};

class CPropTerm final : public CLineCountPage {
 public:
  CPropTerm()
      : CLineCountPage(20576, CTerminalRing::kMinLines, CTerminalRing::kMaxLines, "自動巡回中の入力を許可する(&A)") {
    // clicked, unlike toggled, is not emitted by setChecked, so filling the page does not write to
    // the document. The box takes effect at once, without the button that the line count needs.
    connect(typing_, &QCheckBox::clicked, this, [this](bool on) {
      if (Doc()) Doc()->m_bTermTypingDuringPatrol = on ? TRUE : FALSE;
    });
  }
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    if (CNifDoc* doc = Doc()) SetValue(218, doc->m_bTermTypingDuringPatrol != FALSE);
    // The first call gets the stored function, which may be empty after SetTerminalPageLine; the
    // second pair of parentheses runs it, and that may give null.
    CNifLine* line = TerminalLine() ? TerminalLine()() : nullptr;
    // A live terminal's own count comes first, then the document's saved one, and 0 when neither
    // exists.
    const int lines = line ? line->GetTerminalLineCount() : (Doc() ? Doc()->m_nTermMaxLines : 0);
    SetValue(219, NumberText(lines));
  }

 private:
  void Apply(int lines) override {
    // Without a line the confirmed count is dropped; the document's m_nTermMaxLines is not written
    // here.
    if (CNifLine* line = TerminalLine() ? TerminalLine()() : nullptr) line->SetTerminalLines(lines);
  }
};

class CPropEventLog final : public CLineCountPage {
 public:
  // Accepts 10 to 1000 lines and passes no typing label, so this page has no check box.
  CPropEventLog() : CLineCountPage(20577, 10, 1000) {}
  void Fill(CModelessPropSheet& sheet) override {
    Remember(sheet);
    if (CNifDoc* doc = Doc()) SetValue(219, NumberText(doc->GetEventLogLimit()));
  }

 private:
  void Apply(int lines) override {
    if (CNifDoc* doc = Doc()) doc->SetEventLogLimit(lines);
  }
};

template <class Page>
void Register(PropPage kind) {
  // Hands over a factory instead of a page, and each call of it makes a new one. The lambda
  // captures nothing; the page type comes from the template argument.
  CModelessPropSheet::RegisterPage(kind, [] { return new Page; });
}

}  // namespace

// Passing an empty function does not bring the default back: the terminal page then finds no line
// and shows the document's count.
void SetTerminalPageLine(std::function<CNifLine*()> line) { TerminalLine() = std::move(line); }

void RegisterEntryPages() {
  Register<CPropMes>(PropPage::Mes);
  Register<CPropFile>(PropPage::File);
  Register<CPropMailReceived>(PropPage::MailReceived);
  Register<CPropMailFuzai>(PropPage::MailFuzai);
  Register<CPropSent>(PropPage::Sent);
  Register<CPropBinMailSent>(PropPage::BinMailSent);
  Register<CPropSubjectSDL>(PropPage::SubjectSDL);
  Register<CPropFolderSub>(PropPage::FolderSub);
  Register<CPropSubjectShortcut>(PropPage::SubjectShortcut);
  Register<CPropTerm>(PropPage::Term);
  Register<CPropEventLog>(PropPage::EventLog);
}
