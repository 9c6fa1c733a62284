/*
 * Supplies the pages of the settings sheet, the login folder page and the web browser dialog. A
 * page holds references into values owned elsewhere, so those must outlive it. Where a page has
 * DoDataExchange, false fills the controls from the values and true checks the controls and stores
 * them. The word-list pages store their words in OnKillActive instead, and the font page writes
 * each choice at once. A reset handler overwrites the referenced values first and then shows them.
 * The helpers at the top give controls their ids and edits their byte limits.
 */
#include "dialogs/gui/CustomizePages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

#include "dialogs/core/CustomizeRules.h"
#include "dialogs/gui/FontDialog.h"
#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "platform/FileTime.h"
#include "platform/StringTable.h"
#include "platform/SystemBrowser.h"
#include "platform/UiServices.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/LogFontConversion.h"
#include "store/FolderCheck.h"
#include "store/NifDoc.h"

namespace {

constexpr UINT kIdsEditor = 70000;
constexpr UINT kIdsKinsoku = 70001;
constexpr UINT kIdsFaceWrap = 70002;
constexpr UINT kIdsLog = 70003;
constexpr UINT kIdsPath = 70004;
constexpr UINT kIdsFont = 70005;
constexpr UINT kIdsLink = 70006;
constexpr UINT kIdsHilite = 70007;
constexpr UINT kIdsMisc = 70008;
constexpr UINT kIdsAdvanced = 70009;
constexpr UINT kIdsWebCaption = 70011;
constexpr UINT kIdsReset = 70012;
constexpr UINT kIdsEditLabel = 70029;
constexpr UINT kIdsListLabel = 70030;
constexpr UINT kIdsAdd = 70031;
constexpr UINT kIdsDelete = 70032;
constexpr UINT kIdsSample = 70041;
constexpr UINT kIdsUnbalancedQuotes = 70082;
constexpr UINT kIdsBadPrefix = 70083;
constexpr UINT kIdsOk = 70079;
constexpr UINT kIdsCancel = 70080;
constexpr UINT kIdsBadPath = 18212;
constexpr UINT kIdsKinsokuBegin = 16865;
constexpr UINT kIdsKinsokuEnd = 16866;
// Limits for Edit, counted in bytes and not in characters: 255 bytes hold at most 127 two-byte
// characters.
constexpr int kBytesOfSet = 255;
constexpr int kBytesOfName = 259;

// A help table ends at its {0, 0} pair, so this one lists no control at all.
const gui::HelpIdPair kNoHelpIds[] = {{0, 0}};

QString T(UINT id) { return gui::LoadText(id); }
QString Q(const std::string& cp932) { return gui::FromCp932(cp932); }

// The message service takes CP932 bytes, so the text is converted first; text that cannot be
// converted would show as an empty message.
void Tell(const QString& text) {
  qv::Ui().MessageBox(gui::ToCp932(text).value_or(std::string()), MB_OK | MB_ICONEXCLAMATION);
}

QCheckBox* Check(QWidget* parent, int id, UINT text) {
  auto* box = new QCheckBox(T(text), parent);
  gui::SetControlId(box, id);
  return box;
}

// The validator is a child of the edit and goes away with it.
QLineEdit* Edit(QWidget* parent, int id, int bytes) {
  auto* edit = new QLineEdit(parent);
  edit->setValidator(new CByteLimitValidator(bytes, edit));
  gui::SetControlId(edit, id);
  return edit;
}

QLabel* Label(QWidget* parent, UINT text, QWidget* buddy) {
  auto* label = new QLabel(T(text), parent);
  if (buddy) label->setBuddy(buddy);
  return label;
}

// A text that CP932 cannot hold comes back as an empty string, with no sign of the failure to the
// caller.
std::string Bytes(const QLineEdit* edit) { return gui::ToCp932(edit->text()).value_or(std::string()); }

// The reset button at the page's bottom right.
void AddResetRow(QVBoxLayout* layout, QWidget* page) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(MakeControlButton(page, kIdsReset, kIdReset));
  // The stretch takes up the spare height, which pushes the button row to the bottom.
  layout->addStretch();
  layout->addLayout(row);
}

}  // namespace

// ---------------------------------------------------------------------------

CRangeSpinBox::CRangeSpinBox(int low, int high, QWidget* parent)
    : QSpinBox(parent), low_(low), high_(high), range_(new CByteLimitValidator(5, this)) {
  range_->SetIntegerRange(low, high);
  // The spin box's own range is wider than low_..high_ so that it does not correct a typed number
  // by itself. An out-of-range number stays visible until Check refuses it with a message.
  setRange(0, 99999);
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  // Without keyboard tracking, valueChanged waits until typing is finished instead of firing for
  // each digit.
  setKeyboardTracking(false);
}

// Filters single keystrokes only: up to five ASCII digits, and also an empty text, so that the
// user can clear the field before typing. The range is left to Check.
QValidator::State CRangeSpinBox::validate(QString& input, int& pos) const {
  (void)pos;
  if (input.size() > 5) return QValidator::Invalid;
  for (QChar c : input) {
    // isDigit also accepts digits of other scripts, such as full-width ones; these lie above '9'
    // and are turned away by the second test.
    if (!c.isDigit() || c.unicode() > '9') return QValidator::Invalid;
  }
  return QValidator::Acceptable;
}

// Steps from the text on show and clamps to the real range. In a 16..79 box, 200 stepped up by one
// gives 201 and lands on 79; an empty box counts as 16 and goes to 17.
void CRangeSpinBox::stepBy(int steps) {
  bool ok = false;
  const int now = text().toInt(&ok);
  setValue(std::clamp((ok ? now : low_) + steps, low_, high_));
  selectAll();
}

// Shows the reason for a refusal, puts the focus back and selects the text for retyping. The pages
// call it before they read the number.
bool CRangeSpinBox::Check() const {
  const std::optional<QString> refusal = range_->Refusal(text());
  if (!refusal) return true;
  Tell(*refusal);
  // Moving the focus is not a const operation, although the value is not changed here.
  const_cast<CRangeSpinBox*>(this)->setFocus(Qt::OtherFocusReason);
  lineEdit()->selectAll();
  return false;
}

// ---------------------------------------------------------------------------

CEditorPage::CEditorPage(CustomizeValues& values) : CMyPropertyPage(20585, kIdsEditor), values_(values) {}

const gui::HelpIdPair* CEditorPage::GetHelpIds() const { return kNoHelpIds; }

bool CEditorPage::OnInitDialog() {
  normal_ = new CRangeSpinBox(16, 79, this);
  gui::SetControlId(normal_, 178);
  quote_ = new CRangeSpinBox(16, 79, this);
  gui::SetControlId(quote_, 191);
  tab_ = new CRangeSpinBox(1, 16, this);
  gui::SetControlId(tab_, 179);
  prefix_ = Edit(this, 156, static_cast<int>(kMaxPrefixBytes));
  wordWrap_ = Check(this, 356, 70024);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(Label(this, 70020, normal_), normal_);
  form->addRow(Label(this, 70021, quote_), quote_);
  form->addRow(Label(this, 70022, tab_), tab_);
  form->addRow(Label(this, 70023, prefix_), prefix_);
  layout->addLayout(form);
  layout->addWidget(wordWrap_);
  AddResetRow(layout, this);
  return DoDataExchange(false);
}

// All three numbers are checked before the first one is stored, so a refusal leaves the settings
// as they were.
bool CEditorPage::DoDataExchange(bool save) {
  EditorSettings& e = values_.editor;
  if (!save) {
    normal_->setValue(e.marginNormal);
    quote_->setValue(e.marginQuote);
    tab_->setValue(e.tabSpace);
    prefix_->setText(Q(e.prefix));
    wordWrap_->setChecked(e.wordWrap);
    return true;
  }
  for (CRangeSpinBox* spin : {normal_, quote_, tab_}) {
    if (!spin->Check()) return Refuse(spin);
  }
  // Reads the text that Check has just passed, not the spin box's value().
  e.marginNormal = normal_->text().toInt();
  e.marginQuote = quote_->text().toInt();
  e.tabSpace = tab_->text().toInt();
  e.prefix = Bytes(prefix_);
  e.wordWrap = wordWrap_->isChecked();
  return true;
}

// Sets just this page's five fields. The line-break and face-mark pages keep their settings in the
// same EditorSettings, so assigning the whole structure would reset those too.
void CEditorPage::OnReset() {
  const customize::EditorValues r = customize::EditorResetValues();
  values_.editor.marginNormal = r.marginNormal;
  values_.editor.marginQuote = r.marginQuote;
  values_.editor.tabSpace = r.tabSpace;
  values_.editor.prefix = r.prefix;
  values_.editor.wordWrap = r.wordWrap;
  DoDataExchange(false);
}

// ---------------------------------------------------------------------------

CKinsokuPage::CKinsokuPage(CustomizeValues& values) : CMyPropertyPage(20586, kIdsKinsoku), values_(values) {}

const gui::HelpIdPair* CKinsokuPage::GetHelpIds() const { return kNoHelpIds; }

bool CKinsokuPage::OnInitDialog() {
  on_ = Check(this, 357, 70025);
  begin_ = Edit(this, 358, kBytesOfSet);
  end_ = Edit(this, 359, kBytesOfSet);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(on_);
  auto* form = new QFormLayout;
  form->addRow(Label(this, 70026, begin_), begin_);
  form->addRow(Label(this, 70027, end_), end_);
  layout->addLayout(form);
  AddResetRow(layout, this);
  connect(on_, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  DoDataExchange(false);
  return true;
}

// Disabling the edits does not clear them; both character sets are still stored while the switch
// is off.
void CKinsokuPage::UpdateEnabling() {
  begin_->setEnabled(on_->isChecked());
  end_->setEnabled(on_->isChecked());
}

bool CKinsokuPage::DoDataExchange(bool save) {
  EditorSettings& e = values_.editor;
  if (!save) {
    on_->setChecked(e.kinsokuWrap);
    begin_->setText(Q(e.kinsokuBegin));
    end_->setText(Q(e.kinsokuEnd));
    // Called directly because toggled is not emitted when setChecked leaves the box in the state
    // it already had.
    UpdateEnabling();
    return true;
  }
  e.kinsokuWrap = on_->isChecked();
  e.kinsokuBegin = Bytes(begin_);
  e.kinsokuEnd = Bytes(end_);
  return true;
}

// The default character sets come from the string table, already as CP932 bytes, so they go into
// the settings without conversion.
void CKinsokuPage::OnReset() {
  values_.editor.kinsokuWrap = true;
  values_.editor.kinsokuBegin = qv::LoadString(kIdsKinsokuBegin);
  values_.editor.kinsokuEnd = qv::LoadString(kIdsKinsokuEnd);
  DoDataExchange(false);
}

// ---------------------------------------------------------------------------

CWordListPage::CWordListPage(const Shape& shape, bool& enabled, std::vector<std::string>& words)
    : CMyPropertyPage(shape.templateId, shape.captionId), shape_(shape), enabled_(enabled), words_(words) {}

// Builds the controls, fills the list and only then connects the signals, so loading does not run
// the handlers. Selecting row 0 comes after the connections on purpose: the handler it triggers
// puts the first word into the edit.
bool CWordListPage::OnInitDialog() {
  check_ = Check(this, shape_.checkId, shape_.checkText);
  // Characters past the limit may be typed; leaving the page counts the bytes.
  edit_ = Edit(this, 255, shape_.editChars * 2);
  // Two limits apply: setMaxLength counts characters and the validator counts bytes, twice as
  // many. For 16 characters that is 32 bytes, enough if every character takes two.
  edit_->setMaxLength(shape_.editChars);
  edit_->installEventFilter(this);
  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  gui::SetControlId(list_, 119);
  add_ = MakeControlButton(this, kIdsAdd, 123);
  delete_ = MakeControlButton(this, kIdsDelete, 121);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(check_);
  auto* grid = new QGridLayout;
  grid->addWidget(Label(this, kIdsEditLabel, edit_), 0, 0);
  grid->addWidget(edit_, 1, 0);
  grid->addWidget(Label(this, kIdsListLabel, list_), 2, 0);
  grid->addWidget(list_, 3, 0, 3, 1);
  grid->addWidget(add_, 3, 1);
  grid->addWidget(delete_, 4, 1);
  grid->setRowStretch(5, 1);
  layout->addLayout(grid, 1);

  check_->setChecked(enabled_);
  for (const std::string& word : words_) {
    // Empty stored words get no row.
    if (!word.empty()) list_->addItem(Q(word));
  }
  connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* now, QListWidgetItem* before) {
    // The edit still holds the text of the row being left, so it has to be saved there before the
    // new row's text replaces it. before is null on the first selection, which CommitEdit accepts.
    CommitEdit(before);
    edit_->setText(now ? now->text() : QString());
    UpdateControls();
  });
  connect(check_, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
  if (list_->count() > 0) list_->setCurrentRow(0);
  UpdateControls();
  return true;
}

// Besides enabling the controls, this writes the check box straight through to the referenced
// setting, so toggling it takes effect before the page is left. Edit and Delete also need at least
// one row to work on.
void CWordListPage::UpdateControls() {
  enabled_ = check_->isChecked();
  const bool items = list_->count() > 0;
  add_->setEnabled(enabled_);
  list_->setEnabled(enabled_);
  delete_->setEnabled(enabled_ && items);
  edit_->setEnabled(enabled_ && items);
}

// An empty edit is not committed: clearing the text leaves the row's former word in place, and
// Delete is the way to remove it.
void CWordListPage::CommitEdit(QListWidgetItem* item) {
  if (item && !edit_->text().isEmpty()) item->setText(edit_->text());
}

// Catches the focus leaving the edit, by Tab or by a click elsewhere, so the row shows the typed
// word without a separate confirm step. The event is passed on to the base class and not consumed.
bool CWordListPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::FocusOut) CommitEdit(list_->currentItem());
  return CMyPropertyPage::eventFilter(watched, event);
}

// Saves the word being edited, appends an empty row and makes it current. The word is typed
// afterwards and reaches the row through CommitEdit.
void CWordListPage::OnAdd() {
  CommitEdit(list_->currentItem());
  list_->addItem(QString());
  {
    // With the list's signals blocked, the currentItemChanged handler does not run; the lines
    // after this block clear the edit and update the controls themselves.
    const QSignalBlocker block(list_);
    list_->setCurrentRow(list_->count() - 1);
  }
  edit_->clear();
  UpdateControls();
  edit_->setEnabled(true);
  edit_->setFocus(Qt::OtherFocusReason);
}

// Removes the current row and selects the one that moves into its place, or the new last row.
// Deleting row 2 of three leaves two rows, and min(2, 1) selects row 1.
void CWordListPage::OnDelete() {
  const int row = list_->currentRow();
  if (row < 0) return;
  {
    // The blocked signals keep the handler from committing the deleted word's text to a row while
    // the selection moves. The edit is reloaded by hand below.
    const QSignalBlocker block(list_);
    // takeItem hands the ownership of the item to the caller, so it has to be deleted here.
    delete list_->takeItem(row);
    if (list_->count() > 0) list_->setCurrentRow(std::min(row, list_->count() - 1));
  }
  QListWidgetItem* now = list_->currentItem();
  edit_->setText(now ? now->text() : QString());
  UpdateControls();
}

// Checks the whole list when the page is left and stores it only if it passes. On a refusal words_
// keeps its old content, and the offending row is selected with its text in the edit.
bool CWordListPage::OnKillActive() {
  CommitEdit(list_->currentItem());
  std::vector<std::string> words;
  size_t bad = 0;
  for (int i = 0; i < list_->count(); ++i) {
    const std::optional<std::string> word = gui::ToCp932(list_->item(i)->text());
    // Every row adds exactly one word, even an empty or unconvertible one, because the index
    // reported in bad is used as a row number. An unconvertible word is represented by a run of
    // question marks of the highlight limit's length.
    words.push_back(word.value_or(std::string(customize::kHighlightWordLimit, '?')));
  }
  if (!shape_.valid(words, &bad)) {
    Tell(T(shape_.refusal));
    const QSignalBlocker block(list_);
    list_->setCurrentRow(static_cast<int>(bad));
    edit_->setText(list_->currentItem()->text());
    return Refuse(edit_->isEnabled() ? static_cast<QWidget*>(edit_) : list_);
  }
  enabled_ = check_->isChecked();
  // Empty words are dropped only after the check, when positions no longer matter.
  words_ = customize::NonEmptyWords(words);
  return true;
}

namespace {

// Adapts the rule to the page's callback. The rule returns the position of the first bad word, so
// a result that holds a value means failure; bad is written in that case only.
bool FaceWrapValid(const std::vector<std::string>& words, size_t* bad) {
  const std::optional<size_t> first = customize::FaceWrapWordsValid(words);
  if (first) *bad = *first;
  return !first;
}

// The same inversion as in FaceWrapValid, for the highlight rule.
bool HighlightValid(const std::vector<std::string>& words, size_t* bad) {
  const std::optional<size_t> first = customize::HighlightWordsValid(words);
  if (first) *bad = *first;
  return !first;
}

const gui::HelpIdPair kHiliteHelpIds[] = {{348, 2104}, {255, 2102}, {119, 2106}, {123, 1202}, {121, 1203}, {0, 0}};

// The face-wrap switch as a bool the word-list page can edit.
bool& FaceWrapSwitch(CustomizeValues& values) { return values.editor.faceWrap; }

}  // namespace

CFaceWrapPage::CFaceWrapPage(CustomizeValues& values)
    : CWordListPage({20587, kIdsFaceWrap, 211, 70028, 16, &FaceWrapValid, 18233}, FaceWrapSwitch(values),
                    values.editor.faceMarks) {}

const gui::HelpIdPair* CFaceWrapPage::GetHelpIds() const { return kNoHelpIds; }

CHilitePage::CHilitePage(CustomizeValues& values)
    : CWordListPage({20629, kIdsHilite, 348, 70059, 80, &HighlightValid, 18234}, values.highlight,
                    values.highlightWords) {}

const gui::HelpIdPair* CHilitePage::GetHelpIds() const { return kHiliteHelpIds; }

// ---------------------------------------------------------------------------

CLogPage::CLogPage(CustomizeValues& values) : CMyPropertyPage(20588, kIdsLog), values_(values) {}

const gui::HelpIdPair* CLogPage::GetHelpIds() const { return kNoHelpIds; }

bool CLogPage::OnInitDialog() {
  mode_ = new QButtonGroup(this);
  auto* layout = new QVBoxLayout(this);
  const std::pair<int, UINT> radios[] = {{159, 70033}, {154, 70034}, {155, 70035}};
  // A radio's position in this table is its id in the group and the stored logMode, so reordering
  // the rows would change what saved settings mean.
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(T(radios[i].second), this);
    gui::SetControlId(radio, radios[i].first);
    mode_->addButton(radio, i);
    layout->addWidget(radio);
  }
  file_ = Edit(this, 153, kBytesOfName);
  fileLabel_ = Label(this, 70036, file_);
  gui::SetControlId(fileLabel_, 160);
  prefix_ = Edit(this, 156, kBytesOfName);
  prefixLabel_ = Label(this, 70037, prefix_);
  gui::SetControlId(prefixLabel_, 162);
  exampleLabel_ = Label(this, 70038, nullptr);
  gui::SetControlId(exampleLabel_, 163);
  example_ = new QLabel(this);
  gui::SetControlId(example_, 158);
  auto* grid = new QGridLayout;
  grid->addWidget(fileLabel_, 0, 0);
  grid->addWidget(file_, 0, 1);
  grid->addWidget(prefixLabel_, 1, 0);
  grid->addWidget(prefix_, 1, 1);
  grid->addWidget(exampleLabel_, 2, 0);
  grid->addWidget(example_, 2, 1);
  layout->addLayout(grid);
  layout->addStretch();
  // Runs before the connections, so it updates the visible fields and the example itself.
  DoDataExchange(false);
  connect(mode_, &QButtonGroup::idClicked, this, [this](int mode) { ShowModeFields(mode); });
  connect(prefix_, &QLineEdit::textChanged, this, [this] { UpdateExample(); });
  return true;
}

bool CLogPage::DoDataExchange(bool save) {
  if (!save) {
    // A stored mode outside 0..2 finds no button and leaves all three radios unchecked.
    if (QAbstractButton* radio = mode_->button(values_.logMode)) radio->setChecked(true);
    file_->setText(Q(values_.logFileName));
    prefix_->setText(Q(values_.logPrefix));
    ShowModeFields(values_.logMode);
    UpdateExample();
    return true;
  }
  const std::string prefix = Bytes(prefix_);
  // The prefix is tested before anything is stored, so a refusal changes none of the three values.
  if (!customize::LogPrefixSafe(prefix)) {
    Tell(T(kIdsBadPrefix));
    return Refuse(prefix_);
  }
  // checkedId is -1 when no radio is checked; the stored mode is then kept.
  values_.logMode = mode_->checkedId() >= 0 ? mode_->checkedId() : values_.logMode;
  values_.logFileName = Bytes(file_);
  values_.logPrefix = prefix;
  return true;
}

// Each edit is hidden together with its label; the example belongs to the prefix and follows its
// visibility. Hidden edits keep their text, which is still stored.
void CLogPage::ShowModeFields(int mode) {
  const customize::LogModeFields shown = customize::ShowModeFieldsFor(mode);
  file_->setVisible(shown.fileName);
  fileLabel_->setVisible(shown.fileName);
  for (QWidget* w : std::initializer_list<QWidget*>{prefix_, prefixLabel_, exampleLabel_, example_}) {
    w->setVisible(shown.prefix);
  }
}

// Builds the example from the prefix as typed and the present local time. It is refreshed when the
// prefix changes, not as the clock runs.
void CLogPage::UpdateExample() {
  SYSTEMTIME now{};
  qv::GetLocalTime(&now);
  example_->setText(Q(customize::LogExample(Bytes(prefix_), now)));
}

// ---------------------------------------------------------------------------

namespace {

// The folder of an edit checked as leaving a folder page checks it: it fits
// the archive's field (it is refused, never cut) and passes the checker.
bool FolderPasses(const std::string& typed, std::string* checked) {
  // An empty folder skips the length test and goes straight to the checker.
  if (!typed.empty() && !customize::FolderFits(typed)) {
    qv::Ui().MessageBox(CNifDoc::FormatString(kIdsBadPath, typed), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // The checker gets a copy, since it may change the path. The caller sees the changed form only
  // if it passed checked.
  std::string path = typed;
  if (!CheckAndCreatePath(path, CHECK_PATH_ASK)) return false;
  if (checked) *checked = path;
  return true;
}

}  // namespace

CPathPage::CPathPage(CustomizeValues& values) : CMyPropertyPage(20583, kIdsPath), values_(values) {}

const gui::HelpIdPair* CPathPage::GetHelpIds() const { return kNoHelpIds; }

bool CPathPage::OnInitDialog() {
  // The edits take 260 bytes, one more than the name edits of the other pages.
  download_ = Edit(this, 208, kBytesOfName + 1);
  log_ = Edit(this, 210, kBytesOfName + 1);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(Label(this, 70039, download_), download_);
  form->addRow(Label(this, 70040, log_), log_);
  layout->addLayout(form);
  layout->addStretch();
  return DoDataExchange(false);
}

bool CPathPage::DoDataExchange(bool save) {
  if (!save) {
    download_->setText(Q(values_.downloadFolder));
    log_->setText(Q(values_.logFolder));
    return true;
  }
  values_.downloadFolder = Bytes(download_);
  values_.logFolder = Bytes(log_);
  return true;
}

// Stores both folders first and then checks the stored text, so a refused folder is already in
// values_ while the page stays open. The download folder is checked first, and its failure ends
// the test before the log folder is looked at.
bool CPathPage::OnKillActive() {
  if (!DoDataExchange(true)) return false;
  if (!FolderPasses(values_.downloadFolder, nullptr)) return Refuse(download_);
  if (!FolderPasses(values_.logFolder, nullptr)) return Refuse(log_);
  // Kept as typed: the checker's final separator is not taken.
  return DoDataExchange(true);
}

// ---------------------------------------------------------------------------

CFontPage::CFontPage(CustomizeValues& values) : CMyPropertyPage(20589, kIdsFont), values_(values) {}

const gui::HelpIdPair* CFontPage::GetHelpIds() const { return kNoHelpIds; }

bool CFontPage::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  struct Row {
    UINT label;
    int sample;
    int button;
    UINT buttonText;
    QLabel** target;
    LOGFONT* font;
    bool fixedOnly;
  };
  // Ties each sample label to the font it shows and the button that changes it. The last field
  // goes to the font dialog as its fixed-only flag; the tree font is the only one without it.
  const Row rows[] = {{70045, 216, 213, 70042, &tree_, &values_.treeFont, false},
                      {70046, 217, 214, 70043, &text_, &values_.textFont, true},
                      {70047, 218, 215, 70044, &print_, &values_.printFont, true}};
  for (const Row& row : rows) {
    auto* group = new QGroupBox(T(row.label), this);
    auto* line = new QHBoxLayout(group);
    auto* sample = new QLabel(T(kIdsSample), group);
    sample->setAutoFillBackground(true);
    // The sample has fixed black on white colours, so it does not follow the colour theme of the
    // dialog around it.
    QPalette palette = sample->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    sample->setPalette(palette);
    sample->setMinimumSize(200, 36);
    gui::SetControlId(sample, row.sample);
    *row.target = sample;
    QPushButton* change = MakeControlButton(group, row.buttonText, row.button);
    // Font and flag are copied out of the row because the lambda runs long after the local table
    // is gone. The pointer leads into values_, which lives on.
    LOGFONT* font = row.font;
    const bool fixedOnly = row.fixedOnly;
    connect(change, &QPushButton::clicked, this, [this, font, fixedOnly] { Change(*font, fixedOnly); });
    line->addWidget(sample, 1);
    line->addWidget(change);
    layout->addWidget(group);
  }
  AddResetRow(layout, this);
  UpdateSamples();
  return true;
}

// The dialog's font is taken only on OK; it then goes straight into the referenced settings and
// all three samples are redrawn.
void CFontPage::Change(LOGFONT& lf, bool fixedOnly) {
  CMyFontDialog dialog(lf, fixedOnly, this);
  if (dialog.DoModal() != IDOK) return;
  lf = dialog.Font();
  UpdateSamples();
}

void CFontPage::UpdateSamples() {
  tree_->setFont(gui::FontFromLogFont(values_.treeFont));
  text_->setFont(gui::FontFromLogFont(values_.textFont));
  print_->setFont(gui::FontFromLogFont(values_.printFont));
}

// Takes face and pitch from the document's default fonts and the heights from the main window's
// DPI. The order differs from the page's rows, but each call names its own font, default and
// height.
void CFontPage::OnReset() {
  const customize::FontHeights heights = customize::DefaultFontHeights(MainWindowDpi());
  // Writes just five fields of the LOGFONT; the others keep their present values.
  const auto reset = [](LOGFONT& lf, const LOGFONT& def, LONG height) {
    std::memcpy(lf.lfFaceName, def.lfFaceName, sizeof lf.lfFaceName);
    lf.lfHeight = height;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    // The two lowest bits are the pitch and the rest is the family. The pitch comes from the
    // default and the family stays: 0x31 with a default of 0x12 gives 0x30 | 0x02 = 0x32.
    lf.lfPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & ~3) | (def.lfPitchAndFamily & 3));
    // Weight 0 is FW_DONTCARE, which leaves the weight to the font mapper.
    lf.lfWeight = 0;
  };
  reset(values_.textFont, CNifDoc::DefaultTextFont(), heights.text);
  reset(values_.printFont, CNifDoc::DefaultPrintFont(), heights.print);
  reset(values_.treeFont, CNifDoc::DefaultTreeFont(), heights.tree);
  UpdateSamples();
}

// ---------------------------------------------------------------------------

namespace {

const gui::HelpIdPair kLinkHelpIds[] = {{344, 6201}, {345, 6202}, {346, 6203}, {347, 6204},
                                        {363, 6205}, {361, 6206}, {360, 5505}, {0, 0}};
const gui::HelpIdPair kWebHelpIds[] = {{345, 6202}, {367, 6207}, {369, 6208}, {370, 6209},
                                       {371, 6210}, {360, 6211}, {0, 0}};

}  // namespace

CLinkPage::CLinkPage(CustomizeValues& values) : CMyPropertyPage(20628, kIdsLink), values_(values) {}

const gui::HelpIdPair* CLinkPage::GetHelpIds() const { return kLinkHelpIds; }

bool CLinkPage::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  // The order must match the members array in DoDataExchange, since box and switch are paired by
  // position alone. Swapping two rows in one place only would store a switch under another's name.
  const std::pair<int, UINT> boxes[] = {{344, 70048}, {346, 70049}, {347, 70050}, {361, 70051}, {363, 70052}};
  for (size_t i = 0; i < checks_.size(); ++i) {
    checks_[i] = Check(this, boxes[i].first, boxes[i].second);
    layout->addWidget(checks_[i]);
  }
  auto* row = new QHBoxLayout;
  QPushButton* web = MakeControlButton(this, 70053, 345);
  connect(web, &QPushButton::clicked, this, [this] { OnWebBrowser(); });
  row->addWidget(web);
  row->addStretch();
  row->addWidget(MakeControlButton(this, kIdsReset, kIdReset));
  layout->addStretch();
  layout->addLayout(row);
  return DoDataExchange(false);
}

bool CLinkPage::DoDataExchange(bool save) {
  customize::LinkSwitches& l = values_.link;
  // Pointers to the switches let one loop serve both directions.
  bool* members[] = {&l.url, &l.mailAddress, &l.number, &l.doubleClickOnly, &l.download};
  for (size_t i = 0; i < checks_.size(); ++i) {
    if (save) *members[i] = checks_[i]->isChecked();
    else checks_[i]->setChecked(*members[i]);
  }
  return true;
}

void CLinkPage::OnReset() {
  values_.link = customize::LinkResetValues();
  DoDataExchange(false);
}

// The dialog works on its own copy of the five values. They are written back only if it was
// accepted, so Cancel leaves the settings untouched.
void CLinkPage::OnWebBrowser() {
  CWebBrowserDialog dialog(
      {values_.useWebDde, values_.webCommand, values_.webApplication, values_.webTopic, values_.webMessage}, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const WebBrowserValues& v = dialog.Values();
  values_.useWebDde = v.useDde;
  values_.webCommand = v.command;
  values_.webApplication = v.application;
  values_.webTopic = v.topic;
  values_.webMessage = v.message;
}

CWebBrowserDialog::CWebBrowserDialog(const WebBrowserValues& values, QWidget* parent)
    : gui::CHelpDialog(parent), values_(values) {
  setWindowTitle(T(kIdsWebCaption));
  setObjectName(QStringLiteral("dialog165"));
  command_ = Edit(this, 345, kBytesOfName);
  dde_ = Check(this, 367, 70054);
  message_ = Edit(this, 369, kBytesOfName);
  application_ = Edit(this, 370, kBytesOfName);
  topic_ = Edit(this, 371, kBytesOfName);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(Label(this, 70056, command_), command_);
  layout->addLayout(form);
  layout->addWidget(dde_);
  auto* ddeForm = new QFormLayout;
  ddeForm->addRow(Label(this, 70055, message_), message_);
  ddeForm->addRow(Label(this, 70057, application_), application_);
  ddeForm->addRow(Label(this, 70058, topic_), topic_);
  layout->addLayout(ddeForm);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(T(kIdsOk), QDialogButtonBox::AcceptRole);
  gui::SetControlId(ok, IDOK);
  QPushButton* cancel = buttons->addButton(T(kIdsCancel), QDialogButtonBox::RejectRole);
  gui::SetControlId(cancel, IDCANCEL);
  QPushButton* reset = buttons->addButton(T(kIdsReset), QDialogButtonBox::ResetRole);
  gui::SetControlId(reset, kIdReset);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
  connect(dde_, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  layout->addWidget(buttons);
  // Runs last, when all controls exist and the toggled signal is connected.
  Show();
}

const gui::HelpIdPair* CWebBrowserDialog::GetHelpIds() const { return kWebHelpIds; }

// Fills the controls from values_; the constructor and OnReset both use it. UpdateEnabling is
// called directly because an unchanged check box emits no signal.
void CWebBrowserDialog::Show() {
  dde_->setChecked(values_.useDde);
  command_->setText(Q(values_.command));
  message_->setText(Q(values_.message));
  application_->setText(Q(values_.application));
  topic_->setText(Q(values_.topic));
  UpdateEnabling();
}

void CWebBrowserDialog::UpdateEnabling() {
  for (QLineEdit* e : {message_, application_, topic_}) e->setEnabled(dde_->isChecked());
}

// Loads the system browser's entries and turns DDE on only if the system names a DDE application.
// This changes the dialog's copy alone, so a later Cancel still discards it.
void CWebBrowserDialog::OnReset() {
  const qv::SystemBrowserInfo system = qv::SystemBrowser();
  // Filled by position, as in accept: switch, command, application, topic, message. The last four
  // are all strings, so a wrong order would compile without complaint.
  values_ = {!system.ddeApplication.empty(), system.command, system.ddeApplication, system.ddeTopic, system.ddeMessage};
  Show();
}

// Keeps the dialog open while the command line's quotes do not balance, with the focus back on the
// command. Only after that test is values_ replaced, and the base class then closes the dialog.
void CWebBrowserDialog::accept() {
  const std::string command = Bytes(command_);
  if (!customize::CommandLineBalanced(command)) {
    Tell(T(kIdsUnbalancedQuotes));
    command_->setFocus(Qt::OtherFocusReason);
    return;
  }
  values_ = {dde_->isChecked(), command, Bytes(application_), Bytes(topic_), Bytes(message_)};
  gui::CHelpDialog::accept();
}

// ---------------------------------------------------------------------------

CMiscPage::CMiscPage(CustomizeValues& values) : CMyPropertyPage(20552, kIdsMisc), values_(values) {}

const gui::HelpIdPair* CMiscPage::GetHelpIds() const { return kNoHelpIds; }

bool CMiscPage::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  for (size_t i = 0; i < checks_.size(); ++i) {
    // Control id, label and stored value are tied by the same index. The labels must be
    // consecutive strings from 70060 on: box 3 shows string 70063.
    checks_[i] = Check(this, customize::kMiscControls[i], static_cast<UINT>(70060 + i));
    layout->addWidget(checks_[i]);
  }
  AddResetRow(layout, this);
  return DoDataExchange(false);
}

bool CMiscPage::DoDataExchange(bool save) {
  for (size_t i = 0; i < checks_.size(); ++i) {
    if (save) values_.misc[i] = checks_[i]->isChecked();
    else checks_[i]->setChecked(values_.misc[i]);
  }
  return true;
}

void CMiscPage::OnReset() {
  values_.misc = customize::MiscResetValues();
  DoDataExchange(false);
}

// ---------------------------------------------------------------------------

CAdvancedPage::CAdvancedPage(CustomizeValues& values) : CMyPropertyPage(20584, kIdsAdvanced), values_(values) {}

const gui::HelpIdPair* CAdvancedPage::GetHelpIds() const { return kNoHelpIds; }

bool CAdvancedPage::OnInitDialog() {
  timeout_ = new CRangeSpinBox(10, 10000, this);
  gui::SetControlId(timeout_, 209);
  idle_ = new CRangeSpinBox(1, 10000, this);
  gui::SetControlId(idle_, 210);
  placeTip_ = Check(this, 461, 70074);
  subTip_ = Check(this, 462, 70075);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(Label(this, 70072, timeout_), timeout_);
  form->addRow(Label(this, 70073, idle_), idle_);
  layout->addLayout(form);
  layout->addWidget(placeTip_);
  layout->addWidget(subTip_);
  AddResetRow(layout, this);
  return DoDataExchange(false);
}

// Shared by the normal fill and the reset, so both show the values in the same way.
void CAdvancedPage::Show(const customize::AdvancedValues& v) {
  timeout_->setValue(v.timeoutSeconds);
  idle_->setValue(v.idleTime);
  placeTip_->setChecked(v.placeTip);
  subTip_->setChecked(v.subTip);
}

bool CAdvancedPage::DoDataExchange(bool save) {
  if (!save) {
    Show(values_.advanced);
    return true;
  }
  // Both numbers have to pass before the structure is replaced as a whole. The focus goes to the
  // first box that fails.
  for (CRangeSpinBox* spin : {timeout_, idle_}) {
    if (!spin->Check()) return Refuse(spin);
  }
  // The initializer goes by position, so timeout and idle time, both numbers, must stay in this
  // order.
  values_.advanced = {timeout_->text().toInt(), idle_->text().toInt(), placeTip_->isChecked(), subTip_->isChecked()};
  return true;
}

void CAdvancedPage::OnReset() {
  values_.advanced = customize::AdvancedResetValues();
  Show(values_.advanced);
}

// ---------------------------------------------------------------------------

CLoginPath::CLoginPath(std::string& folder) : CMyPropertyPage(20590, kIdsPath), folder_(folder) {}

const gui::HelpIdPair* CLoginPath::GetHelpIds() const { return kNoHelpIds; }

bool CLoginPath::OnInitDialog() {
  edit_ = Edit(this, 227, kBytesOfName + 1);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(Label(this, 70085, edit_), edit_);
  layout->addLayout(form);
  layout->addStretch();
  return DoDataExchange(false);
}

// Loads or stores the folder as typed and does not check it; the check is made in OnKillActive.
bool CLoginPath::DoDataExchange(bool save) {
  if (save) folder_ = Bytes(edit_);
  else edit_->setText(Q(folder_));
  return true;
}

// Unlike CPathPage, this page keeps the path in the form the checker returned. The typed text is
// stored first because FolderPasses works on folder_.
bool CLoginPath::OnKillActive() {
  DoDataExchange(true);
  std::string checked;
  if (!FolderPasses(folder_, &checked)) return Refuse(edit_);
  folder_ = checked;
  return true;
}
