/*
 * Builds the property pages for outgoing entries and for templates, whose edits go into the store
 * as the user types and not on OK. A shared base offers rows of controls, and each concrete page
 * picks its rows in its constructor, so a control pointer is null where a page lacks that row.
 * Fill copies the shown entry into item_, Refresh moves that copy into the controls, and the
 * handlers write back through the sheet's edit target with a notice saying what changed. The
 * loading_ flag keeps combo changes made by code from passing as the user's. Registration has to
 * precede the making of the sheet.
 */
#include "dialogs/gui/OutgoingPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/gui/ItemPageParts.h"
#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "platform/FrameMessages.h"
#include "platform/UiServices.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/GuiText.h"
#include "store/Dates.h"
#include "store/DbcsText.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/PathNames.h"

using namespace outgoing_ids;

namespace {

constexpr UINT kIdsInformation = 65742;
constexpr UINT kIdsChooseFileToSend = 1079;
// The flag bits a title rule may change. Apply uses them both to filter the new value and as the
// mask of what is replaced.
constexpr DWORD kTitleBits = ITEM_OPTION | ITEM_RENAMED;
// One byte of the name's size is left for the terminator.
constexpr int kNameBytes = static_cast<int>(ITEM_NAME_SIZE) - 1;

// A conversion that yields nothing becomes an empty string, so the handlers need not deal with an
// optional.
std::string Bytes(const QString& text) { return gui::ToCp932OrRefuse(text).value_or(std::string()); }

}  // namespace

// ---------------------------------------------------------------------------
// OutgoingItemPage

OutgoingItemPage::OutgoingItemPage(UINT templateId, Kind kind)
    : CPropertyItemPage(templateId), kind_(kind), grid_(new QGridLayout(this)) {
  SetCaption(gui::LoadText(kIdsInformation));
  grid_->setColumnStretch(1, 1);
}

OutgoingPage OutgoingItemPage::Rule() const {
  switch (kind_) {
    case Kind::ForwardMail: return OutgoingPage::ForwardMail;
    case Kind::WriteMes: return OutgoingPage::WriteMes;
    case Kind::UploadFile: return OutgoingPage::UploadFile;
    // Binary mail also lands here, but its page has neither a template list nor an automatic title
    // box, the two controls whose handlers ask for a rule.
    default: return OutgoingPage::Write;
  }
}

void OutgoingItemPage::AddTitle(const QString& label, bool limited) {
  // Leaving the box unlimited does not lengthen what is stored: OnTitleEdited still cuts the text
  // to kOutgoingTitleBytes.
  title_ = pageparts::MakeEdit(this, kTitle, limited ? static_cast<int>(kOutgoingTitleBytes) : 0);
  pageparts::AddRow(grid_, label, title_, kTitle, 2);
  // textEdited fires for the user's typing and not for setText, so Refresh and Apply can set the
  // text without triggering a write. The other line edits rely on the same rule.
  connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) { OnTitleEdited(text); });
}

void OutgoingItemPage::AddDestinations(const QString& label) {
  destinations_ = pageparts::MakeEdit(this, kDestinations, 0);
  pageparts::AddRow(grid_, label, destinations_, kDestinations);
  auto* book = new QPushButton(QStringLiteral("..."), this);
  gui::SetControlId(book, kAddressBook);
  book->setFixedWidth(28);
  // The button joins the row AddRow has just appended, so nothing may add a row between the two
  // calls.
  grid_->addWidget(book, grid_->rowCount() - 1, 2);
  connect(destinations_, &QLineEdit::textEdited, this, [this](const QString& text) { OnDestinationsEdited(text); });
  connect(book, &QPushButton::clicked, this, [this] { OnAddressBook(); });
}

void OutgoingItemPage::AddSender() {
  sender_ = pageparts::MakeEdit(this, kSender, kNameBytes);
  pageparts::AddRow(grid_, QStringLiteral("差出人名 (&F):"), sender_, kSender, 2);
  connect(sender_, &QLineEdit::textEdited, this, [this](const QString& text) { OnSenderEdited(text); });
}

void OutgoingItemPage::AddCreated() {
  created_ = pageparts::MakeEdit(this, kCreated, 0);
  created_->setReadOnly(true);
  pageparts::AddRow(grid_, QStringLiteral("作成日時(&D):"), created_, kCreated, 2);
}

void OutgoingItemPage::AddTemplates() {
  templates_ = new QComboBox(this);
  pageparts::AddRow(grid_, QStringLiteral("ﾃﾝﾌﾟﾚｰﾄ(&T):"), templates_, kTemplate, 2);
  // currentIndexChanged also fires when code clears, fills or selects in the box, so loading_ has
  // to filter those changes out.
  connect(templates_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!loading_) OnTemplateChosen(index);
  });
}

void OutgoingItemPage::AddAutoTitle() {
  autoTitle_ = new QCheckBox(QStringLiteral("題名の自動設定(&A)"), this);
  pageparts::AddRow(grid_, QString(), autoTitle_, kAutoTitle, 2);
  // The clicked signal is not raised by setChecked, so this handler needs no loading_ test.
  connect(autoTitle_, &QCheckBox::clicked, this, [this](bool checked) { OnAutoTitle(checked); });
}

void OutgoingItemPage::AddPostKind() {
  postKind_ = pageparts::MakeEdit(this, kType, 0);
  postKind_->setReadOnly(true);
  pageparts::AddRow(grid_, QStringLiteral("種別(&K):"), postKind_, kType, 2);
}

// The items must come in the order of the index functions for the page's kind, since the row
// number is all that is converted to flag bits. The box shares the ID kType with the read-only
// kind row, so a page should have one or the other.
void OutgoingItemPage::AddType(const QStringList& items) {
  type_ = new QComboBox(this);
  type_->addItems(items);
  pageparts::AddRow(grid_, QStringLiteral("種別(&Y):"), type_, kType, 2);
  connect(type_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!loading_) OnTypeChosen(index);
  });
}

void OutgoingItemPage::AddFile() {
  file_ = pageparts::MakeEdit(this, kFile, 0);
  pageparts::AddRow(grid_, QStringLiteral("ﾌｧｲﾙ(&F):"), file_, kFile);
  auto* choose = new QPushButton(QStringLiteral("..."), this);
  gui::SetControlId(choose, kChooseFile);
  choose->setFixedWidth(28);
  grid_->addWidget(choose, grid_->rowCount() - 1, 2);
  connect(file_, &QLineEdit::textEdited, this, [this](const QString& text) { OnFileEdited(text); });
  connect(choose, &QPushButton::clicked, this, [this] { OnChooseFile(); });
}

void OutgoingItemPage::AddSearchKeys() {
  searchKeys_ = pageparts::MakeEdit(this, kSearchKeys, 0);
  pageparts::AddRow(grid_, QStringLiteral("検索ｷｰ(&K):"), searchKeys_, kSearchKeys, 2);
  connect(searchKeys_, &QLineEdit::textEdited, this, [this](const QString& text) { OnSearchKeysEdited(text); });
}

const gui::HelpIdPair* OutgoingItemPage::GetHelpIds() const {
  // The table is built at the first request and not in the base constructor, when the derived page
  // has not added its rows yet. The closing zero pair makes it non-empty, so it is built once and
  // the returned pointer stays good while the page lives.
  if (help_.empty()) {
    auto& table = help_;
    const DWORD topic = 0x20000 + TemplateId();
    for (int id : {kTitle, kDestinations, kAddressBook, kSender, kCreated, kTemplate, kAutoTitle, kType, kFile,
                   kChooseFile, kSearchKeys}) {
      // IDs without a control on this page are left out; those present share one topic derived
      // from the page's template.
      if (Control(id)) table.push_back({static_cast<DWORD>(id), topic});
    }
    table.push_back({0, 0});
  }
  return help_.data();
}

void OutgoingItemPage::Fill(CModelessPropSheet& sheet) {
  sheet_ = &sheet;
  caller_ = pageparts::CallerOf(sheet);
  CPropertyTarget& target = sheet.Target();
  const int index = target.Resolve();
  // The entry is copied, so the page keeps no pointer into a list that may change. If the entry
  // cannot be found, a default item blanks the controls.
  item_ = index >= 0 ? *target.List()->GetAt(index) : CItem();
}

bool OutgoingItemPage::OnSetActive() {
  // A page filled while another tab was in front loads its controls here, at its first activation.
  // Later activations leave them alone until the next fill.
  if (!IsFilled()) {
    Refresh();
    SetFilled(true);
  }
  return true;
}

void OutgoingItemPage::Refresh() {
  // Raised over the whole load because the type and template boxes signal every index change, and
  // their handlers would write the values straight back.
  loading_ = true;
  if (title_) title_->setText(gui::FromCp932(item_.m_szTitle));
  // Destinations and search keys are both kept in m_strUserID. No page has both rows, so the two
  // uses do not meet.
  if (destinations_) destinations_->setText(gui::FromCp932(item_.m_strUserID));
  if (searchKeys_) searchKeys_->setText(gui::FromCp932(item_.m_strUserID));
  if (sender_) sender_->setText(gui::FromCp932(item_.m_szName));
  if (created_) created_->setText(gui::FromCp932(FormatFileTime(item_.m_time, 0)));
  if (file_) file_->setText(pageparts::PathText(item_.m_strFilePath));
  if (type_) {
    type_->setCurrentIndex(kind_ == Kind::SendBinMail ? BinaryMailTypeIndex(item_.m_dwFlags)
                                                      : UploadTypeIndex(item_.m_dwFlags));
  }
  const TitleFacts facts = Facts();
  if (postKind_) {
    // A nonzero m_nExtra2 is the number of the message being commented on: 12 shows as a comment
    // to 12, and 0 as a message that is no comment.
    postKind_->setText(item_.m_nExtra2 != 0 ? QStringLiteral("%1 へのｺﾒﾝﾄ").arg(item_.m_nExtra2)
                                            : QStringLiteral("ｺﾒﾝﾄでない発言"));
  }
  if (autoTitle_) {
    // A message without a parent has nothing to take an automatic title from, so its box is
    // disabled and shown unchecked even if ITEM_OPTION is set. The other kinds leave the box
    // enabled.
    const bool comment = kind_ != Kind::WriteMes || facts.hasParent;
    autoTitle_->setEnabled(comment);
    autoTitle_->setChecked(comment && (item_.m_dwFlags & ITEM_OPTION) != 0);
    // title_ needs no null test: the two pages with this box add a title row as well. The title is
    // locked while it is set automatically.
    title_->setReadOnly(autoTitle_->isChecked());
  }
  if (templates_) {
    choicesLoaded_ = LoadTemplateChoices(&choices_);
    templates_->clear();
    templates_->addItem(gui::LoadText(1038));
    // Row 0 shows a fixed text in place of the first choice, so the loop starts at 1 and combo row
    // i still matches choices_[i].
    for (size_t i = 1; i < choices_.size(); ++i) templates_->addItem(gui::FromCp932(choices_[i].name));
    templates_->setCurrentIndex(TemplateComboIndex(choices_, item_.m_nTemplate));
  }
  loading_ = false;
}

TitleFacts OutgoingItemPage::Facts() const {
  // The target is resolved anew at each call, so the facts describe the entry as it stands now.
  // Without a sheet or an entry, default facts come back.
  CPropertyTarget* target = sheet_ ? &sheet_->Target() : nullptr;
  const int index = target ? target->Resolve() : -1;
  if (index < 0) return TitleFacts{};
  return GatherTitleFacts(pageparts::OpenDocument(), *target->List(), index);
}

// The path by which this base and its pages change the entry. Reading the entry back after the
// write makes item_ match what the list really stored, which matters because later handlers take
// their flags from item_. Before the first Fill there is no sheet, and the call does nothing.
void OutgoingItemPage::Write(UINT notice, const std::function<void(CItemArray&, int)>& write) {
  if (!sheet_) return;
  sheet_->Target().Edit(notice, [&](CItemArray& list, int index) {
    write(list, index);
    item_ = *list.GetAt(index);
  });
}

void OutgoingItemPage::Post(UINT notice) {
  // An edit with an empty body passes on the notice without changing a value.
  Write(notice, [](CItemArray&, int) {});
}

void OutgoingItemPage::NotifyCaller() {
  // Telling the caller may move the focus elsewhere while the user is typing a path, so the file
  // box takes it back if it had it before.
  const bool focused = file_ && file_->hasFocus();
  pageparts::NotifyCaller(caller_);
  if (focused && !file_->hasFocus()) file_->setFocus(Qt::OtherFocusReason);
}

// Carries out what a title rule decided, in three steps: store the values without a notice, bring
// the controls into line, then send the notices. By the time a receiver reacts, the entry and this
// page agree. An outcome that is not applied changes nothing.
void OutgoingItemPage::Apply(const TitleOutcome& outcome) {
  if (!outcome.applied) return;
  Write(0, [&](CItemArray& list, int index) {
    if (outcome.titleSet) list.SetTitle(index, outcome.title.c_str());
    // The mask limits the change to the option and renamed bits; the content type and other flags
    // keep their values.
    list.SetFlagBits(index, outcome.flags & kTitleBits, kTitleBits);
    if (outcome.templateSet) list.SetTemplate(index, outcome.templateNumber);
  });
  loading_ = true;
  if (outcome.titleSet && title_) title_->setText(gui::FromCp932(outcome.title));
  if (autoTitle_) {
    autoTitle_->setChecked(outcome.autoBox);
    // The title is locked whenever the box ends up checked, matching what Refresh does.
    title_->setReadOnly(outcome.autoBox);
  }
  loading_ = false;
  // The two notices are independent, so one outcome may send both: one for the entry and one for
  // its content.
  if (outcome.entryEdited) Post(WM_ENTRY_EDITED);
  if (outcome.contentEdited) Post(WM_ENTRY_CONTENT_EDITED);
}

void OutgoingItemPage::OnTitleEdited(const QString& text) {
  // The size passed counts the terminator, hence the extra byte. The cut does not split a
  // double-byte character.
  const std::string title = CopyTextDbcsSafe(Bytes(text), kOutgoingTitleBytes + 1);
  Write(WM_ENTRY_EDITED, [&](CItemArray& list, int index) {
    list.SetTitle(index, title.c_str());
    // A title typed by hand is marked as renamed, except for binary mail.
    if (kind_ != Kind::SendBinMail) list.SetFlagBits(index, ITEM_RENAMED, ITEM_RENAMED);
  });
  // An upload based on a template is also reported as changed content when its title changes, in
  // addition to the notice the write has sent.
  if (kind_ == Kind::UploadFile && Templated()) Post(WM_ENTRY_CONTENT_EDITED);
}

void OutgoingItemPage::OnDestinationsEdited(const QString& text) {
  const std::string ids = Bytes(text);
  // For templated written mail the IDs count as content, so views of the text are told as well.
  // Forwarded and binary mail store the IDs with no notice.
  const bool content = kind_ == Kind::Write && Templated();
  Write(content ? WM_ENTRY_CONTENT_EDITED : 0, [&](CItemArray& list, int index) { list.SetUserID(index, ids); });
}

void OutgoingItemPage::OnSenderEdited(const QString& text) {
  const std::string name = CopyTextDbcsSafe(Bytes(text), ITEM_NAME_SIZE);
  Write(0, [&](CItemArray& list, int index) { list.SetName(index, name.c_str()); });
}

void OutgoingItemPage::OnTemplateChosen(int index) {
  TitleFacts facts = Facts();
  // The flags are taken from item_, which the last write read back from the list.
  facts.flags = item_.m_dwFlags;
  const bool available = LoadTemplateChoices(&choices_);
  Apply(ApplyTemplateChoice(Rule(), facts, choices_, available, index));
}

void OutgoingItemPage::OnAutoTitle(bool checked) {
  TitleFacts facts = Facts();
  facts.flags = item_.m_dwFlags;
  Apply(AutoTitleBox(Rule(), facts, checked));
  // The user's click has already flipped the box, even when the rule applied nothing, so the
  // title's lock follows the box itself.
  if (title_ && autoTitle_) title_->setReadOnly(autoTitle_->isChecked());
}

void OutgoingItemPage::OnTypeChosen(int index) {
  const DWORD bits = kind_ == Kind::SendBinMail ? BinaryMailTypeBits(index) : UploadTypeBits(index);
  // The mask replaces the old type bits as a group and leaves the other flags alone.
  Write(0, [&](CItemArray& list, int row) { list.SetFlagBits(row, bits, kContentTypeMask); });
}

void OutgoingItemPage::OnFileEdited(const QString& text) {
  const std::string path = pageparts::NativePath(text);
  // The path counts as content just for an upload with a template; a binary mail's path is stored
  // without a notice. The caller is told in either case.
  const bool content = kind_ == Kind::UploadFile && Templated();
  Write(content ? WM_ENTRY_CONTENT_EDITED : 0, [&](CItemArray& list, int index) { list.SetFilePath(index, path); });
  NotifyCaller();
}

void OutgoingItemPage::OnChooseFile() {
  CNifDoc* doc = pageparts::OpenDocument();
  const std::string current = pageparts::NativePath(file_->text());
  const std::optional<std::string> path =
      pageparts::ChooseOpenFile(kIdsChooseFileToSend, doc ? doc->m_strUpPath : std::string(), current);
  // A cancelled choice leaves the path, the stored folder and the entry as they were.
  if (!path) return;
  loading_ = true;
  file_->setText(pageparts::PathText(*path));
  loading_ = false;
  // The chosen file's folder becomes the starting folder of the next choice, kept in the document
  // and not in the page.
  if (doc) doc->m_strUpPath = GetFolderPart(*path);
  const bool content = kind_ == Kind::UploadFile && Templated();
  // Written here explicitly, because setting the box's text by code does not run OnFileEdited.
  Write(content ? WM_ENTRY_CONTENT_EDITED : 0, [&](CItemArray& list, int index) { list.SetFilePath(index, *path); });
  NotifyCaller();
}

void OutgoingItemPage::OnSearchKeysEdited(const QString& text) {
  const std::string keys = Bytes(text);
  // The upload page alone has this row, so no test of the kind is needed, unlike in the
  // neighbouring handlers.
  Write(Templated() ? WM_ENTRY_CONTENT_EDITED : 0, [&](CItemArray& list, int index) { list.SetUserID(index, keys); });
}

void OutgoingItemPage::OnAddressBook() {
  CQuorvelApp* app = CQuorvelApp::Instance();
  if (CMainFrame* frame = app ? app->MainFrame() : nullptr) frame->ShowAddressBook();
}

// Adds to the text now in the box, or to the stored IDs if that text cannot be converted. IDs are
// joined by commas: "A1" and then "B2" give "A1,B2", while an empty box gets no leading comma.
// Returns false when the page has no destination row or has not been filled.
bool OutgoingItemPage::AppendAddress(const std::string& id) {
  if (!destinations_ || !sheet_) return false;
  const std::optional<std::string> shown = gui::ToCp932(destinations_->text());
  std::string ids = shown.value_or(item_.m_strUserID);
  if (!ids.empty()) ids += ",";
  ids += id;
  destinations_->setText(gui::FromCp932(ids));
  // Set inside the callback, so the result tells whether the write really ran.
  bool done = false;
  Write(0, [&](CItemArray& list, int index) {
    list.SetUserID(index, ids);
    done = true;
  });
  return done;
}

// ---------------------------------------------------------------------------
// The five outgoing pages

CPropWrite::CPropWrite() : OutgoingItemPage(kTemplate, Kind::Write) {
  // Rows appear in the order of these calls, here and in the pages below.
  AddTitle(QStringLiteral("題名(&S):"), true);
  AddDestinations(QStringLiteral("宛先ID(&I):"));
  AddSender();
  AddCreated();
  AddTemplates();
}

CPropForwardMail::CPropForwardMail() : OutgoingItemPage(kTemplate, Kind::ForwardMail) {
  AddAutoTitle();
  AddTitle(QStringLiteral("題名(&S):"), false);
  AddDestinations(QStringLiteral("宛先ID(&I):"));
  AddSender();
  AddCreated();
  AddTemplates();
}

CPropWriteMes::CPropWriteMes() : OutgoingItemPage(kTemplate, Kind::WriteMes) {
  AddAutoTitle();
  AddTitle(QStringLiteral("題名(&S):"), true);
  AddPostKind();
  AddCreated();
  AddTemplates();
}

CPropSendBinMail::CPropSendBinMail() : OutgoingItemPage(kTemplate, Kind::SendBinMail) {
  AddTitle(QStringLiteral("題名(&S):"), true);
  AddDestinations(QStringLiteral("宛先ID(&T):"));
  // Row 0 has to stay binary and row 1 NAPLPS, as the binary mail index functions count them.
  AddType({QStringLiteral("ﾊﾞｲﾅﾘ"), QStringLiteral("NAPLPS")});
  AddCreated();
  AddFile();
}

CPropUploadFile::CPropUploadFile() : OutgoingItemPage(kTemplate, Kind::UploadFile) {
  AddTitle(QStringLiteral("題名(&S):"), true);
  // Uploads have four types with an index mapping of their own, so these rows are not
  // interchangeable with the binary mail list.
  AddType({QStringLiteral("ﾃｷｽﾄ"), QStringLiteral("ﾊﾞｲﾅﾘ"), QStringLiteral("NAPLPS"), QStringLiteral("JPEG")});
  AddSearchKeys();
  AddTemplates();
  AddFile();
}

// ---------------------------------------------------------------------------
// CPropTemplate

CPropTemplate::CPropTemplate() : CPropertyItemPage(kTemplate) {
  SetCaption(gui::LoadText(kIdsInformation));
  auto* grid = new QGridLayout(this);
  grid->setColumnStretch(1, 1);
  name_ = pageparts::MakeEdit(this, outgoing_ids::kTitle, static_cast<int>(kOutgoingTitleBytes));
  pageparts::AddRow(grid, QStringLiteral("ﾃﾝﾌﾟﾚｰﾄ名(&T):"), name_, outgoing_ids::kTitle, 2);
  messageTitle_ = pageparts::MakeEdit(this, kMessageTitle, static_cast<int>(kOutgoingTitleBytes));
  pageparts::AddRow(grid, QStringLiteral("ﾒｯｾｰｼﾞの題名(&S):"), messageTitle_, kMessageTitle, 2);
  insertLine_ = new QLineEdit(this);
  // Ten bytes are just enough for the largest value allowed, 2147483647. The edit owns the
  // validator as its Qt parent.
  auto* validator = new CByteLimitValidator(10, insertLine_);
  validator->SetIntegerRange(0, INT32_MAX);
  insertLine_->setValidator(validator);
  pageparts::AddRow(grid, QStringLiteral("本文挿入位置(&I):"), insertLine_, kInsertLine);
  grid->addWidget(new QLabel(QStringLiteral("行目"), this), grid->rowCount() - 1, 2);
  quote_ = new QCheckBox(QStringLiteral("相手の文章を引用する(&Q)"), this);
  pageparts::AddRow(grid, QString(), quote_, kQuote, 2);
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { OnNameEdited(text); });
  connect(messageTitle_, &QLineEdit::textEdited, this, [this](const QString& text) { OnMessageTitleEdited(text); });
  connect(insertLine_, &QLineEdit::textEdited, this, [this](const QString& text) { OnInsertLineEdited(text); });
  connect(quote_, &QCheckBox::clicked, this, [this](bool checked) { OnQuote(checked); });
}

const gui::HelpIdPair* CPropTemplate::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{outgoing_ids::kTitle, 0x20000 + kTemplate},
                                          {kMessageTitle, 0x20000 + kTemplate},
                                          {kInsertLine, 0x20000 + kTemplate},
                                          {kQuote, 0x20000 + kTemplate},
                                          {0, 0}};
  return table;
}

void CPropTemplate::Fill(CModelessPropSheet& sheet) {
  sheet_ = &sheet;
  const int index = sheet.Target().Resolve();
  // As on the other pages, a copy is taken, and a default item stands for an entry that is gone.
  item_ = index >= 0 ? *sheet.Target().List()->GetAt(index) : CItem();
}

bool CPropTemplate::OnSetActive() {
  if (!IsFilled()) {
    Refresh();
    SetFilled(true);
  }
  return true;
}

void CPropTemplate::Refresh() {
  loading_ = true;
  // A template reuses the general item fields: m_strUserID holds the title of the message to be
  // made, m_nExtra the line at which the text goes in, and a flag bit the quoting choice. The
  // handlers below write to the same fields.
  name_->setText(gui::FromCp932(item_.m_szTitle));
  messageTitle_->setText(gui::FromCp932(item_.m_strUserID));
  insertLine_->setText(QString::number(item_.m_nExtra));
  quote_->setChecked((item_.m_dwFlags & TEMPLATE_QUOTE) != 0);
  loading_ = false;
}

void CPropTemplate::OnNameEdited(const QString& text) {
  if (!sheet_) return;
  const std::string name = CopyTextDbcsSafe(Bytes(text), kOutgoingTitleBytes + 1);
  // The name is also the entry's title, so this change is announced with a notice; the template's
  // other edits send none.
  sheet_->Target().Edit(WM_ENTRY_EDITED, [&](CItemArray& list, int index) { list.SetTitle(index, name.c_str()); });
}

void CPropTemplate::OnMessageTitleEdited(const QString& text) {
  if (!sheet_) return;
  const std::string title = CopyTextDbcsSafe(Bytes(text), kOutgoingTitleBytes + 1);
  sheet_->Target().Edit(0, [&](CItemArray& list, int index) { list.SetUserID(index, title); });
}

void CPropTemplate::OnInsertLineEdited(const QString& text) {
  // While the box is empty or its number is refused, the stored line stays as it was, so clearing
  // the box to type a new number does not store 0 in between.
  if (!sheet_ || text.trimmed().isEmpty()) return;
  // The cast relies on the constructor having set a CByteLimitValidator; replacing it with another
  // validator means changing this line too.
  const auto* validator = static_cast<const CByteLimitValidator*>(insertLine_->validator());
  if (!validator->CheckInteger(insertLine_)) return;
  const int line = text.trimmed().toInt();
  sheet_->Target().Edit(0, [&](CItemArray& list, int index) { list.SetExtra(index, line); });
}

void CPropTemplate::OnQuote(bool checked) {
  if (!sheet_) return;
  // Mask and value use the same bit, so unchecking clears TEMPLATE_QUOTE alone.
  sheet_->Target().Edit(
      0, [&](CItemArray& list, int index) { list.SetFlagBits(index, checked ? TEMPLATE_QUOTE : 0, TEMPLATE_QUOTE); });
}

// Must run before a properties sheet is constructed, since makers registered afterwards are not
// seen by it. Each maker returns a new page that the sheet then owns and deletes.
void RegisterOutgoingPages() {
  CModelessPropSheet::RegisterPage(PropPage::Write, [] { return new CPropWrite; });
  CModelessPropSheet::RegisterPage(PropPage::ForwardMail, [] { return new CPropForwardMail; });
  CModelessPropSheet::RegisterPage(PropPage::WriteMes, [] { return new CPropWriteMes; });
  CModelessPropSheet::RegisterPage(PropPage::SendBinMail, [] { return new CPropSendBinMail; });
  CModelessPropSheet::RegisterPage(PropPage::UploadFile, [] { return new CPropUploadFile; });
  CModelessPropSheet::RegisterPage(PropPage::Template, [] { return new CPropTemplate; });
}
