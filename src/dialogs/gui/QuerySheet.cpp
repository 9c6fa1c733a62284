/*
 * Shows the search sheet of a document: pages for the word, the dates and the kind, beside a
 * column with start, abort, close, a spinner and a status text. The constructor loads the pages
 * from the document's last query settings, and OnStart validates them, writes them back and starts
 * the search. While it runs, SetSearching locks the pages and the close button; OnQueryDone
 * unlocks them and closes the sheet if there were hits. The search reports back through the
 * frame's router, which DoModal points at this sheet, unless a separate listener is set.
 */
#include "dialogs/gui/QuerySheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/core/ConfirmRules.h"
#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "platform/FileTime.h"
#include "platform/UiServices.h"
#include "shell/gui/ChildFrameShell.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/GuiText.h"
#include "store/Dates.h"
#include "store/NifDoc.h"

namespace {

constexpr UINT kIdsCaption = 1116;   // "ｸｴﾘｰ"
constexpr UINT kIdsBadDates = 1117;  // "日付の指定が正しくありません"
constexpr UINT kIdsWordPage = 70330;
constexpr UINT kIdsDatePage = 70331;
constexpr UINT kIdsKindPage = 70332;
constexpr UINT kIdsStart = 70333;
constexpr UINT kIdsAbort = 70334;
constexpr UINT kIdsSearching = 70335;
constexpr UINT kIdsNoHits = 70336;
constexpr UINT kIdsWordLabel = 70337;
constexpr UINT kIdsMatchCase = 70338;
constexpr UINT kIdsSubPlaces = 70339;
constexpr UINT kIdsTitlesOnly = 70340;
constexpr UINT kIdsModeAll = 70341;
constexpr UINT kIdsModeRange = 70342;
constexpr UINT kIdsModeMonths = 70343;
constexpr UINT kIdsModeDays = 70344;
constexpr UINT kIdsMonthsUnit = 70345;
constexpr UINT kIdsDaysUnit = 70346;
constexpr UINT kIdsFromUnit = 70347;
constexpr UINT kIdsToUnit = 70348;
constexpr UINT kIdsKindLabel = 70349;
// First of kKinds consecutive string ids: entry k of the kind list uses 70350 + k, so the strings
// must stay in the order of the kind numbers.
constexpr UINT kIdsFirstKind = 70350;
// Shared by the timer step and the painting. At 80 ms a step, one turn takes 12 * 80 = 960 ms.
constexpr int kSpinnerSpokes = 12;
constexpr int kDateStyle = 2;

QCheckBox* MakeCheck(QWidget* page, UINT text, int id) {
  auto* check = new QCheckBox(gui::LoadText(text), page);
  gui::SetControlId(check, id);
  return check;
}

// The static table belongs to the template instance, which is chosen by the array length alone.
// The pages pass 4, 8 and 1 ids and so get separate tables; another page with one of these lengths
// would receive the table filled first, with the wrong template id.
template <size_t N>
const gui::HelpIdPair* PageHelp(const int (&ids)[N], UINT templateId) {
  // One table per page kind, made on first use.
  static std::vector<gui::HelpIdPair> table;
  if (table.empty()) {
    for (int id : ids) table.push_back({static_cast<DWORD>(id), 0x20000 + templateId});
    table.push_back({0, 0});
  }
  return table.data();
}

// A zero time means no date is set and shows as an empty edit.
std::string DateText(const FILETIME& time) {
  return qv::ToTicks(time) == 0 ? std::string() : FormatFileTime(time, kDateStyle);
}

std::string EditBytes(const QLineEdit* edit) { return gui::ToCp932(edit->text()).value_or(std::string()); }

}  // namespace

// ---------------------------------------------------------------------------

CQueryAnimation::CQueryAnimation(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  gui::SetControlId(this, CQuerySheet::kIdAnimation);
  setFixedHeight(64);
  timer_->setInterval(80);
  // The timer only advances the frame, 0 to 11 and back to 0, and asks for a repaint; it stays
  // idle until Play.
  connect(timer_, &QTimer::timeout, this, [this] {
    frame_ = (frame_ + 1) % kSpinnerSpokes;
    update();
  });
}

void CQueryAnimation::Play() {
  frame_ = 0;
  timer_->start();
  update();
}

// The extra update is needed because no timer tick follows to repaint the spinner in its faint,
// stopped look.
void CQueryAnimation::Stop() {
  timer_->stop();
  update();
}

bool CQueryAnimation::IsPlaying() const { return timer_->isActive(); }

void CQueryAnimation::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The margin of 8 keeps the round pen caps inside the widget. With the fixed height of 64 and at
  // least that width, side is 56, so a spoke runs from 14 to 28 pixels off the centre and is 56 /
  // 12 = 4 wide.
  const int side = std::min(width(), height()) - 8;
  if (side <= 0) return;
  painter.translate(width() / 2.0, height() / 2.0);
  const QColor base = palette().color(QPalette::WindowText);
  for (int i = 0; i < kSpinnerSpokes; ++i) {
    QColor c = base;
    // The newest spoke darkest; a stopped spinner stays faint.
    const int age = (frame_ - i + kSpinnerSpokes) % kSpinnerSpokes;
    c.setAlphaF(IsPlaying() ? 1.0 - age / static_cast<double>(kSpinnerSpokes) : 0.25);
    painter.setPen(QPen(c, std::max(2, side / 12), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, -side / 4.0), QPointF(0, -side / 2.0));
    painter.rotate(360.0 / kSpinnerSpokes);
  }
}

// ---------------------------------------------------------------------------

CQueryWordPage::CQueryWordPage() : CMyPropertyPage(kTemplate, kIdsWordPage) {
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(gui::LoadText(kIdsWordLabel), this);
  combo_ = new QComboBox(this);
  gui::SetControlId(combo_, kIdWord);
  combo_->setEditable(true);
  // Enter must not add the typed word to the list, which holds only the document's search history.
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setMinimumWidth(280);
  combo_->setValidator(new CByteLimitValidator(kWordBytes, combo_));
  combo_->installEventFilter(this);
  // In an editable combo the keys arrive at the inner line edit, so it needs the filter as well.
  if (combo_->lineEdit()) combo_->lineEdit()->installEventFilter(this);
  label->setBuddy(combo_);
  layout->addWidget(label);
  layout->addWidget(combo_);
  matchCase_ = MakeCheck(this, kIdsMatchCase, kIdMatchCase);
  subPlaces_ = MakeCheck(this, kIdsSubPlaces, kIdSubPlaces);
  titlesOnly_ = MakeCheck(this, kIdsTitlesOnly, kIdTitlesOnly);
  for (QCheckBox* c : {matchCase_, subPlaces_, titlesOnly_}) layout->addWidget(c);
  layout->addStretch(1);
}

const gui::HelpIdPair* CQueryWordPage::GetHelpIds() const {
  static const int ids[] = {kIdWord, kIdMatchCase, kIdSubPlaces, kIdTitlesOnly};
  return PageHelp(ids, kTemplate);
}

// The history goes in before the edit text: the first item added to an empty combo becomes current
// and would overwrite the initial word.
bool CQueryWordPage::OnInitDialog() {
  for (const std::string& word : m_history) combo_->addItem(gui::FromCp932(word));
  combo_->setEditText(gui::FromCp932(m_strWord));
  matchCase_->setChecked(m_bMatchCase);
  subPlaces_->setChecked(m_bSubPlaces);
  titlesOnly_->setChecked(m_bTitlesOnly);
  return true;
}

// Only saving does work, as OnInitDialog has loaded the controls. The word is converted first, so
// a refusal leaves all four members as they were.
bool CQueryWordPage::DoDataExchange(bool save) {
  if (!save) return true;
  const std::optional<std::string> word = gui::ToCp932OrRefuse(combo_->currentText());
  if (!word) return Refuse(combo_);
  m_strWord = *word;
  m_bMatchCase = matchCase_->isChecked() ? TRUE : FALSE;
  m_bSubPlaces = subPlaces_->isChecked() ? TRUE : FALSE;
  m_bTitlesOnly = titlesOnly_->isChecked() ? TRUE : FALSE;
  return true;
}

bool CQueryWordPage::eventFilter(QObject* watched, QEvent* event) {
  // The extended interface: Down opens the list.
  // The page watches the whole application (its context help): only the combo counts.
  const bool combo = combo_ && (watched == combo_ || watched == combo_->lineEdit());
  if (combo && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
      static_cast<QKeyEvent*>(event)->modifiers() == 0) {
    combo_->showPopup();
    // Consuming the key keeps the combo from also stepping to the next history word.
    return true;
  }
  return CMyPropertyPage::eventFilter(watched, event);
}

void CQueryWordPage::SetLocked(bool locked) {
  for (QWidget* w : {static_cast<QWidget*>(combo_), static_cast<QWidget*>(matchCase_),
                     static_cast<QWidget*>(subPlaces_), static_cast<QWidget*>(titlesOnly_)})
    w->setEnabled(!locked);
}

// ---------------------------------------------------------------------------

CQueryDatePage::CQueryDatePage() : CMyPropertyPage(kTemplate, kIdsDatePage) {
  auto* grid = new QGridLayout(this);
  auto* group = new QButtonGroup(this);
  // The position in this table is the mode number stored in m_nMode: 0 all, 1 range, 2 months, 3
  // days. EnableModeFields and DoDataExchange test these numbers, so the order must not change on
  // its own.
  const std::pair<UINT, int> modes[] = {
      {kIdsModeAll, kIdAll}, {kIdsModeRange, kIdRange}, {kIdsModeMonths, kIdMonthsMode}, {kIdsModeDays, kIdDaysMode}};
  for (int m = 0; m < 4; ++m) {
    radios_[m] = new QRadioButton(gui::LoadText(modes[m].first), this);
    gui::SetControlId(radios_[m], modes[m].second);
    group->addButton(radios_[m], m);
    grid->addWidget(radios_[m], m, 0);
  }
  from_ = new QLineEdit(this);
  to_ = new QLineEdit(this);
  gui::SetControlId(from_, kIdFrom);
  gui::SetControlId(to_, kIdTo);
  for (QLineEdit* e : {from_, to_}) e->setValidator(new CByteLimitValidator(30, e));
  auto* range = new QHBoxLayout;
  range->addWidget(from_);
  range->addWidget(new QLabel(gui::LoadText(kIdsFromUnit), this));
  range->addWidget(to_);
  range->addWidget(new QLabel(gui::LoadText(kIdsToUnit), this));
  grid->addLayout(range, 1, 1);
  months_ = new QSpinBox(this);
  days_ = new QSpinBox(this);
  gui::SetControlId(months_, kIdMonths);
  gui::SetControlId(days_, kIdDays);
  // Rows 2 and 3 put the month and day counts next to their radio buttons, whose row equals their
  // mode.
  int row = 2;
  for (auto [spin, unit] : {std::pair{months_, kIdsMonthsUnit}, std::pair{days_, kIdsDaysUnit}}) {
    spin->setRange(1, 999);
    auto* line = new QHBoxLayout;
    line->addWidget(spin);
    line->addWidget(new QLabel(gui::LoadText(unit), this));
    line->addStretch(1);
    grid->addLayout(line, row++, 1);
  }
  grid->setRowStretch(4, 1);
  // idClicked comes only from user clicks, not from setChecked, which is why OnInitDialog calls
  // EnableModeFields itself.
  connect(group, &QButtonGroup::idClicked, this, [this] { EnableModeFields(); });
}

const gui::HelpIdPair* CQueryDatePage::GetHelpIds() const {
  static const int ids[] = {kIdAll, kIdRange, kIdMonthsMode, kIdDaysMode, kIdFrom, kIdTo, kIdMonths, kIdDays};
  return PageHelp(ids, kTemplate);
}

QLineEdit* CQueryDatePage::Edit(int id) const { return id == kIdFrom ? from_ : id == kIdTo ? to_ : nullptr; }
QRadioButton* CQueryDatePage::Radio(int mode) const { return mode >= 0 && mode < 4 ? radios_[mode] : nullptr; }
QSpinBox* CQueryDatePage::Spin(int id) const { return id == kIdMonths ? months_ : id == kIdDays ? days_ : nullptr; }

// Falls back to 0, no date limit, when no button is checked.
int CQueryDatePage::CheckedMode() const {
  for (int m = 0; m < 4; ++m)
    if (radios_[m]->isChecked()) return m;
  return 0;
}

bool CQueryDatePage::OnInitDialog() {
  from_->setText(gui::FromCp932(DateText(m_from)));
  to_->setText(gui::FromCp932(DateText(m_to)));
  // Stored values outside the spin range are pulled in: 0 becomes 1 and 5000 becomes 999. A mode
  // outside 0 to 3 falls back to 0 below.
  months_->setValue(std::clamp(m_nMonths, 1, 999));
  days_->setValue(std::clamp(m_nDays, 1, 999));
  radios_[m_nMode >= 0 && m_nMode < 4 ? m_nMode : 0]->setChecked(true);
  EnableModeFields();
  return true;
}

// Only the fields of the checked mode are usable, and a lock overrides the mode.
void CQueryDatePage::EnableModeFields() {
  const int mode = CheckedMode();
  for (QWidget* r : radios_) r->setEnabled(!locked_);
  from_->setEnabled(!locked_ && mode == 1);
  to_->setEnabled(!locked_ && mode == 1);
  months_->setEnabled(!locked_ && mode == 2);
  days_->setEnabled(!locked_ && mode == 3);
}

// Remembers the lock instead of switching each field, so that unlocking brings back just the
// fields of the current mode.
void CQueryDatePage::SetLocked(bool locked) {
  locked_ = locked;
  EnableModeFields();
}

// The check gets the mode together with both texts and names the edit at fault, which is then
// passed to Refuse after the message.
bool CQueryDatePage::CheckDates() {
  const QueryDatesCheck check = QueryDatesValid(CheckedMode(), EditBytes(from_), EditBytes(to_));
  if (check.ok) return true;
  qv::Ui().MessageBox(gui::ToCp932(gui::LoadText(kIdsBadDates)).value_or(std::string()), MB_OK | MB_ICONEXCLAMATION);
  return Refuse(check.focus == DateFocus::kTo ? to_ : from_);
}

// Leaving the page saves it with the same date check as OnStart, so bad dates give false here too.
bool CQueryDatePage::OnKillActive() { return DoDataExchange(true); }

bool CQueryDatePage::DoDataExchange(bool save) {
  if (!save) return true;
  if (!CheckDates()) return false;
  m_nMode = CheckedMode();
  m_nMonths = months_->value();
  m_nDays = days_->value();
  // The dates are parsed only in range mode. In the other modes m_from and m_to keep their earlier
  // values, and OnStart writes those back to the document.
  if (m_nMode == 1) {
    constexpr DWORD kDateOnly = 0x2;
    m_from = ParseDateText(EditBytes(from_), kDateOnly);
    m_to = ParseDateText(EditBytes(to_), kDateOnly);
  }
  return true;
}

// ---------------------------------------------------------------------------

CQueryKindPage::CQueryKindPage() : CMyPropertyPage(kTemplate, kIdsKindPage) {
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(gui::LoadText(kIdsKindLabel), this);
  combo_ = new QComboBox(this);
  gui::SetControlId(combo_, kIdKind);
  // The item index is the kind number, which is what m_nKind holds.
  for (int k = 0; k < kKinds; ++k) combo_->addItem(gui::LoadText(kIdsFirstKind + static_cast<UINT>(k)));
  label->setBuddy(combo_);
  layout->addWidget(label);
  layout->addWidget(combo_);
  layout->addStretch(1);
}

const gui::HelpIdPair* CQueryKindPage::GetHelpIds() const {
  static const int ids[] = {kIdKind};
  return PageHelp(ids, kTemplate);
}

bool CQueryKindPage::OnInitDialog() {
  combo_->setCurrentIndex(m_nKind >= 0 && m_nKind < kKinds ? m_nKind : 0);
  return true;
}

bool CQueryKindPage::DoDataExchange(bool save) {
  // currentIndex is -1 when nothing is selected; OnStart then keeps the document's own kind.
  if (save) m_nKind = combo_->currentIndex();
  return true;
}

void CQueryKindPage::SetLocked(bool locked) { combo_->setEnabled(!locked); }

// ---------------------------------------------------------------------------

CQuerySheet::CQuerySheet(CNifDoc& doc, QWidget* parent) : CMyPropertySheet(kIdsCaption, parent), doc_(doc) {
  // The page members are set before the pages are added, because OnInitDialog copies them into the
  // controls.
  word_.m_history = doc.m_searchHistory;
  // A preset initial word wins; without one the last searched word is offered.
  word_.m_strWord = doc.m_strQueryInitialWord.empty() ? doc.m_strLastSearchWord : doc.m_strQueryInitialWord;
  word_.m_bMatchCase = doc.m_bQueryMatchCase;
  word_.m_bSubPlaces = doc.m_bQuerySubPlaces;
  word_.m_bTitlesOnly = doc.m_bQueryTitlesOnly;
  date_.m_nMode = doc.m_nQueryDateMode;
  date_.m_from = doc.m_timeQueryFrom;
  date_.m_to = doc.m_timeQueryTo;
  date_.m_nMonths = doc.m_nQueryMonths;
  date_.m_nDays = doc.m_nQueryDays;
  kind_.m_nKind = doc.m_nQueryKindFilter;
  AddPage(&word_);
  AddPage(&date_);
  AddPage(&kind_);

  // The framework's OK goes; Cancel becomes "閉じる" in a column on the right.
  ok_->hide();
  // Hiding is not enough: the button also gives up its default role, so that Enter goes to the
  // start button.
  ok_->setEnabled(false);
  ok_->setDefault(false);
  ok_->setAutoDefault(false);
  CancelToClose();
  auto* outer = static_cast<QVBoxLayout*>(layout());
  // The tabs leave the vertical layout so that they can share a row with the new button column.
  // The cast above relies on the base class using a QVBoxLayout.
  outer->removeWidget(Tabs());
  if (auto* box = qobject_cast<QDialogButtonBox*>(ok_->parentWidget())) box->hide();
  auto* row = new QHBoxLayout;
  row->addWidget(Tabs(), 1);
  auto* column = new QVBoxLayout;
  const QFontMetrics metrics(font());
  // Converts 50 horizontal dialog units, each a quarter of the average character width, to pixels:
  // a width of 6 gives 6 * 50 / 4 = 75. Multiplying first avoids losing the fraction early.
  const int unitX = std::max(1, metrics.averageCharWidth()) * 50 / 4;
  start_ = new QPushButton(gui::LoadText(kIdsStart), this);
  abort_ = new QPushButton(gui::LoadText(kIdsAbort), this);
  gui::SetControlId(start_, kIdStart);
  gui::SetControlId(abort_, kIdAbort);
  start_->setDefault(true);
  abort_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  for (QPushButton* b : {start_, abort_, cancel_}) {
    b->setFixedWidth(unitX);
    column->addWidget(b);
    OwnControlHelp().Watch(b);
  }
  animation_ = new CQueryAnimation(this);
  animation_->setFixedWidth(unitX);
  column->addWidget(animation_);
  status_ = new QLabel(this);
  gui::SetControlId(status_, kIdStatus);
  status_->setWordWrap(true);
  status_->setFixedWidth(unitX);
  column->addWidget(status_);
  column->addStretch(1);
  row->addLayout(column);
  outer->insertLayout(0, row);
  connect(start_, &QPushButton::clicked, this, [this] { OnStart(); });
  connect(abort_, &QPushButton::clicked, this, [this] { OnAbort(); });
  // Comes last because it touches the buttons, the status label and all three pages.
  SetSearching(false);
}

CQuerySheet::~CQuerySheet() {
  // A search still running ends before the sheet goes.
  if (searching_) doc_.StopQuery();
  // The router must not keep a pointer to a destroyed sheet.
  if (CQuorvelApp* app = CQuorvelApp::Instance(); app && app->MainFrame())
    app->MainFrame()->Router().SetQuerySheet(nullptr);
  // The pages are members and die before the base class part, so the base has to let go of them
  // first.
  RemoveAllPages();
}

int CQuerySheet::DoModal() {
  CQuorvelApp* app = CQuorvelApp::Instance();
  CMainFrame* frame = app ? app->MainFrame() : nullptr;
  // With a listener set, the router is not pointed at this sheet, and StartQuery is given the
  // listener instead.
  if (frame && !listener_) frame->Router().SetQuerySheet(this);
  const int code = CMyPropertySheet::DoModal();
  if (frame) frame->Router().SetQuerySheet(nullptr);
  return code;
}

// Switches everything that depends on a running search in one place. It also empties the status
// text when the search ends, so a closing message has to be set after this call.
void CQuerySheet::SetSearching(bool searching) {
  searching_ = searching;
  status_->setText(searching ? gui::LoadText(kIdsSearching) : QString());
  start_->setEnabled(!searching);
  cancel_->setEnabled(!searching);
  abort_->setEnabled(searching);
  word_.SetLocked(searching);
  date_.SetLocked(searching);
  kind_.SetLocked(searching);
}

void CQuerySheet::OnStart() {
  if (searching_) return;
  // Each page takes its values; a refusal keeps the sheet as it is.
  word_.CreatePage();
  if (!word_.UpdateData(true)) {
    SetActivePage(&word_);
    if (word_.RefusedControl()) word_.RefusedControl()->setFocus();
    return;
  }
  if (date_.IsCreated() && !date_.UpdateData(true)) {
    SetActivePage(&date_);
    if (date_.RefusedControl()) date_.RefusedControl()->setFocus();
    return;
  }
  if (kind_.IsCreated()) kind_.UpdateData(true);
  SetSearching(true);
  // StartQuery receives only the listener, so the criteria have to be in the document before it is
  // called.
  doc_.m_bQuerySubPlaces = word_.m_bSubPlaces;
  doc_.m_bQueryTitlesOnly = word_.m_bTitlesOnly;
  doc_.m_bQueryMatchCase = word_.m_bMatchCase;
  doc_.m_strLastSearchWord = word_.m_strWord;
  doc_.m_nQueryDateMode = date_.m_nMode;
  doc_.m_timeQueryFrom = date_.m_from;
  doc_.m_timeQueryTo = date_.m_to;
  doc_.m_nQueryMonths = date_.m_nMonths;
  doc_.m_nQueryDays = date_.m_nDays;
  doc_.m_nQueryKindFilter = kind_.m_nKind >= 0 ? kind_.m_nKind : doc_.m_nQueryKindFilter;
  doc_.SetModifiedFlag();
  // A search that does not start unlocks the sheet again; the settings already written to the
  // document stay.
  if (!doc_.StartQuery(listener_)) {
    SetSearching(false);
    return;
  }
  animation_->Play();
}

// The cancel flag only: the search tests it before every entry.
void CQuerySheet::OnAbort() {
  // The sheet stays locked after this; only OnQueryDone unlocks it.
  if (searching_) doc_.AbortQuery();
}

// searching_ is reset before the sheet can close, so the destructor does not stop a query that has
// already ended. A positive result closes the sheet with IDOK; otherwise it stays open at the word
// for another try.
void CQuerySheet::OnQueryDone(intptr_t result) {
  doc_.EndQuery();
  SetSearching(false);
  animation_->Stop();
  if (result > 0) {
    done(IDOK);
    return;
  }
  // Only -1 brings the no-hits text; other results that are not positive leave the status empty.
  if (result == -1) status_->setText(gui::LoadText(kIdsNoHits));
  SetActivePage(&word_);
  word_.Combo()->setFocus();
}

void CQuerySheet::reject() {
  // Esc and the close box do nothing while a search runs.
  if (searching_) return;
  CMyPropertySheet::reject();
}

void RegisterQuerySheet() {
  // Each call builds a new sheet from the document's current settings. The runner returns true
  // only for IDOK, which OnQueryDone sets after a positive result.
  ChildFrameShell::SetQuerySheetRunner([](CNifDoc& doc, QWidget* parent) {
    CQuerySheet sheet(doc, parent);
    return sheet.DoModal() == IDOK;
  });
}
