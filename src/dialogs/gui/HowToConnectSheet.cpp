/*
 * Runs the connection sheet on copies of the caller's settings and implements its location and
 * redial pages. RunProgramConnectionSheet gathers the telephony layer, modem database and images
 * into a ConnectionSheetEnv; RunConnectionSheet builds the pages from the data, shows them and
 * copies the results back on OK. The area code and prefix also live in the sheet: the location
 * page fetches them when it becomes active and stores them when it is left. The pages keep a
 * reference to the env, so it must outlive them.
 */
#include "dialogs/gui/HowToConnectSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

#include "dialogs/core/ConnectionPages.h"
#include "dialogs/gui/ConnectionControls.h"
#include "line/TapiLine.h"
#include "line/TapiPages.h"
#include "platform/IniFile.h"
#include "platform/Settings.h"
#include "platform/UiServices.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/ImageStrip.h"

using connection::Bytes;
using connection::Label;
using connection::SetBytes;

namespace {

constexpr UINT kIdsConnectionCaption = 1044;
constexpr UINT kIdsIntegerRange = 65152;
constexpr int kCodeBytes = 16;

}  // namespace

bool ConnectionSheetEnv::TelephonyOpen() const { return tapi && tapi->IsLoaded(); }
// Either a call handle or an active call counts. The location page then neither switches the
// dialing location nor opens the dialing properties.
bool ConnectionSheetEnv::CallExists() const { return tapi && (tapi->GetCall() != 0 || tapi->IsCallActive()); }

CHowToConnectSheet::CHowToConnectSheet(UINT captionId, QWidget* parent, UINT firstPage)
    : CMyPropertySheet(captionId, parent, firstPage) {
  setObjectName(QStringLiteral("HowToConnectSheet"));
}

// Without an application it returns false and leaves data untouched. modemDat and env can be
// locals because RunConnectionSheet returns only after the modal sheet has ended.
bool RunProgramConnectionSheet(ConnectionSheetData& data, QWidget* parent) {
  CQuorvelApp* app = CQuorvelApp::Instance();
  if (!app) return false;
  qv::IniFile modemDat;
  modemDat.Load(app->m_strModemDatabase);
  ConnectionSheetEnv env;
  env.tapi = &app->Tapi();
  env.modemDat = &modemDat;
  env.telnetHost = app->Connections().m_strTelnetHost;
  if (app->m_images) {
    env.smallImages = &app->m_images->smallList;
    env.stateImages = &app->m_images->reservationState;
  }
  env.parent = parent;
  return RunConnectionSheet(data, env);
}

void RegisterConnectionSheet() {
  CMainFrame::SetConnectionSheetMaker(
      [](ConnectionSheetData& data, QWidget* parent) { return RunProgramConnectionSheet(data, parent); });
}

bool RunConnectionSheet(ConnectionSheetData& data, const ConnectionSheetEnv& env) {
  // The pages outlive the sheet, which gives them back as it goes.
  CAPList list(data.accessPoints, env);
  CPlaceSettings place(data.placeAreaCode, data.prefixCode, env);
  CRedialPage redial(data.redial, data.redialInterval, data.redialMaxCount);
  CHowToConnectSheet sheet(kIdsConnectionCaption, env.parent, static_cast<UINT>(std::max(data.propertyPage, 0)));
  // The sheet needs its codes before it runs: CPlaceSettings::OnSetActive overwrites the page's
  // own values with these, so unset ones would blank both fields.
  sheet.m_strPlaceAreaCode = data.placeAreaCode;
  sheet.m_strPrefixCode = data.prefixCode;
  sheet.AddPage(&list);
  sheet.AddPage(&place);
  sheet.AddPage(&redial);
  const bool ok = sheet.DoModal() == IDOK;
  // The active page is remembered on Cancel too; everything else in data changes only after the
  // check below.
  data.propertyPage = sheet.GetLastActivePage();
  if (!ok) return false;
  data.accessPoints = list.m_accessPoints;
  // The location page copies into the sheet on leaving; the sheet holds the last word.
  if (place.IsCreated()) place.DoDataExchange(true);
  data.placeAreaCode = place.IsCreated() ? place.m_strPlaceAreaCode : sheet.m_strPlaceAreaCode;
  data.prefixCode = place.IsCreated() ? place.m_strPrefixCode : sheet.m_strPrefixCode;
  data.redial = redial.m_nRedial;
  data.redialInterval = redial.m_nRedialInterval;
  data.redialMaxCount = redial.m_nRedialMaxCount;
  qv::Settings& settings = qv::Settings::App();
  // Only ports present in the edit map are written, each under its own key: port 3 goes to
  // ComDevice3.
  for (const auto& [port, path] : sheet.m_comDevices) {
    settings.WriteString(CConnectionSettings::kSection, "ComDevice" + std::to_string(port), path);
  }
  return true;
}

// ---------------------------------------------------------------- location

CPlaceSettings::CPlaceSettings(std::string areaCode, std::string prefix, const ConnectionSheetEnv& env)
    : CMyPropertyPage(kTemplate),
      m_strPlaceAreaCode(std::move(areaCode)),
      m_strPrefixCode(std::move(prefix)),
      env_(env) {
  SetCaption(QString::fromUtf8("所在地"));
  auto* layout = new QVBoxLayout(this);
  auto* normal = new QGroupBox(QString::fromUtf8("通常の場合"), this);
  auto* ng = new QGridLayout(normal);
  locations_ = new QComboBox(normal);
  gui::SetControlId(locations_, 1009);
  dialing_ = new QPushButton(QString::fromUtf8("ﾀﾞｲﾔﾙのﾌﾟﾛﾊﾟﾃｨ(&D)"), normal);
  gui::SetControlId(dialing_, 1003);
  ng->addWidget(locations_, 0, 0);
  ng->addWidget(dialing_, 0, 1);
  auto* direct = new QGroupBox(QString::fromUtf8("ﾓﾃﾞﾑを直接制御する場合"), this);
  auto* dg = new QGridLayout(direct);
  areaCode_ = connection::Edit(direct, 603, kCodeBytes);
  prefix_ = connection::Edit(direct, 604, kCodeBytes);
  dg->addWidget(Label(direct, "所在地の市外局番(&A):"), 0, 0);
  dg->addWidget(areaCode_, 0, 1);
  dg->addWidget(Label(direct, "外線発信番号(&P):"), 1, 0);
  dg->addWidget(prefix_, 1, 1);
  layout->addWidget(normal);
  layout->addWidget(direct);
  layout->addStretch();
}

const gui::HelpIdPair* CPlaceSettings::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{0, 0}};
  return table;
}

// Without telephony only the location list and its button are disabled; the codes for direct modem
// control stay editable.
bool CPlaceSettings::OnInitDialog() {
  if (env_.TelephonyOpen()) {
    FillLocations();
    // activated fires for the user's choice only, so setCurrentIndex in FillLocations doesn't
    // select the location a second time.
    connect(locations_, qOverload<int>(&QComboBox::activated), this, [this](int i) { OnLocationChosen(i); });
  } else {
    locations_->setEnabled(false);
    dialing_->setEnabled(false);
  }
  connect(dialing_, &QPushButton::clicked, this, [this] { OnDialingProperties(); });
  DoDataExchange(false);
  return true;
}

// Dereferences env_.tapi unchecked, so callers must test TelephonyOpen first. The old entries are
// cleared because this also runs after the dialing properties.
void CPlaceSettings::FillLocations() {
  locations_->clear();
  CTapiPages pages(*env_.tapi);
  const CTapiPages::Choice choice = pages.ListDialingLocations();
  for (const std::string& text : choice.texts) locations_->addItem(gui::FromCp932(text));
  locations_->setCurrentIndex(choice.selected);
}

void CPlaceSettings::OnLocationChosen(int index) {
  if (!env_.TelephonyOpen() || env_.CallExists() || index < 0) return;
  CTapiPages pages(*env_.tapi);
  // The location is passed on by its text, converted back to CP932, and not by its index.
  pages.SelectDialingLocation(gui::ToCp932(locations_->itemText(index)).value_or(std::string()));
}

void CPlaceSettings::OnDialingProperties() {
  if (!env_.TelephonyOpen() || env_.CallExists()) return;
  const auto& api = env_.tapi->api();
  // The entry point may be null, and the dialog needs a line application handle; if either is
  // missing, only the refill below happens.
  if (api.lineTranslateDialog && env_.tapi->GetLineApp() != 0) {
    api.lineTranslateDialog(env_.tapi->GetLineApp(), 0, CTapiLine::kApiVersion, reinterpret_cast<uintptr_t>(this),
                            nullptr);
  }
  // The dialog can add, rename or remove locations, so the list is read again.
  FillLocations();
}

// Takes the codes from the sheet before showing them, so a change made there while another page
// was active appears here. In a sheet of another type the cast gives null and the page keeps its
// own values.
bool CPlaceSettings::OnSetActive() {
  if (CMyPropertySheet* sheet = Sheet(); auto* own = dynamic_cast<CHowToConnectSheet*>(sheet)) {
    m_strPlaceAreaCode = own->m_strPlaceAreaCode;
    m_strPrefixCode = own->m_strPrefixCode;
  }
  DoDataExchange(false);
  return true;
}

// The fields are read into the members first; copying to the sheet before that would store the
// previous codes.
bool CPlaceSettings::OnKillActive() {
  if (!DoDataExchange(true)) return false;
  if (auto* own = dynamic_cast<CHowToConnectSheet*>(Sheet())) {
    own->m_strPlaceAreaCode = m_strPlaceAreaCode;
    own->m_strPrefixCode = m_strPrefixCode;
  }
  return true;
}

bool CPlaceSettings::DoDataExchange(bool save) {
  if (save) {
    m_strPlaceAreaCode = Bytes(areaCode_);
    m_strPrefixCode = Bytes(prefix_);
  } else {
    SetBytes(areaCode_, m_strPlaceAreaCode);
    SetBytes(prefix_, m_strPrefixCode);
  }
  return true;
}

// ---------------------------------------------------------------- redial

RedialSpinBox::RedialSpinBox(QWidget* parent) : QSpinBox(parent) {
  // Typed values are kept up to the integer limit; below 1 is refused.
  setRange(kRedialArrowMin, INT_MAX);
  // Text that isn't a valid value reverts when editing ends: 0 typed over a selected 60 becomes 60
  // again.
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

// Arrow steps are clamped to the arrow range, which is narrower than what can be typed: from a
// typed 5000, a step up or down lands on 3000. The sum is made in long long because a step up from
// INT_MAX would overflow an int.
void RedialSpinBox::stepBy(int steps) {
  const long long next = static_cast<long long>(value()) + steps;
  setValue(static_cast<int>(std::clamp<long long>(next, kRedialArrowMin, kRedialArrowMax)));
  selectAll();
}

// Parses the text itself instead of relying on value(), which can still hold the last valid number
// while the text is empty or out of range. long long lets a number just above INT_MAX be read and
// then judged by RedialValueValid. A good number is committed with setValue, so callers can use
// value() afterwards.
bool RedialSpinBox::Check() {
  bool ok = false;
  const long long typed = cleanText().trimmed().toLongLong(&ok);
  if (ok && RedialValueValid(typed)) {
    setValue(static_cast<int>(typed));
    return true;
  }
  const QString message = gui::LoadText(kIdsIntegerRange).arg(kRedialArrowMin).arg(INT_MAX);
  qv::Ui().MessageBox(gui::ToCp932(message).value_or(std::string()), MB_OK | MB_ICONEXCLAMATION);
  return false;
}

CRedialPage::CRedialPage(int redial, int interval, int maxCount)
    : CMyPropertyPage(kTemplate), m_nRedial(redial), m_nRedialInterval(interval), m_nRedialMaxCount(maxCount) {
  SetCaption(QString::fromUtf8("ﾘﾀﾞｲﾔﾙ"));
  auto* grid = new QGridLayout(this);
  redial_ = new QCheckBox(QString::fromUtf8("ﾘﾀﾞｲﾔﾙを行う(&R)"), this);
  gui::SetControlId(redial_, 116);
  interval_ = new RedialSpinBox(this);
  gui::SetControlId(interval_, 350);
  count_ = new RedialSpinBox(this);
  gui::SetControlId(count_, 353);
  QLabel* l355 = Label(this, "間隔(&I):", 355);
  QLabel* l356 = Label(this, "秒", 356);
  QLabel* l357 = Label(this, "最高回数(&M):", 357);
  QLabel* l358 = Label(this, "回", 358);
  l355->setBuddy(interval_);
  l357->setBuddy(count_);
  grid->addWidget(redial_, 0, 0, 1, 3);
  grid->addWidget(l355, 1, 0);
  grid->addWidget(interval_, 1, 1);
  grid->addWidget(l356, 1, 2);
  grid->addWidget(l357, 2, 0);
  grid->addWidget(count_, 2, 1);
  grid->addWidget(l358, 2, 2);
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(3, 1);
  dependents_ = {l355, l356, l357, l358, interval_, count_};
}

const gui::HelpIdPair* CRedialPage::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{0, 0}};
  return table;
}

bool CRedialPage::OnInitDialog() {
  // The check box must be loaded before UpdateEnabling reads it. The explicit call below is needed
  // because clicked doesn't fire for setChecked.
  DoDataExchange(false);
  connect(redial_, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
  UpdateEnabling();
  return true;
}

void CRedialPage::UpdateEnabling() {
  // Disabled boxes keep their numbers, so switching redialling off and on again loses nothing.
  for (QWidget* w : dependents_) w->setEnabled(redial_->isChecked());
}

bool CRedialPage::DoDataExchange(bool save) {
  if (!save) {
    redial_->setChecked(m_nRedial != 0);
    // Stored values below the minimum are raised for display: an interval of 0 shows as 1.
    interval_->setValue(std::max(m_nRedialInterval, kRedialArrowMin));
    count_->setValue(std::max(m_nRedialMaxCount, kRedialArrowMin));
    return true;
  }
  // Both boxes are checked before any member is assigned, so a refused value leaves all three
  // settings as they were. The check also applies while redialling is switched off.
  if (!interval_->Check()) return Refuse(interval_);
  if (!count_->Check()) return Refuse(count_);
  m_nRedial = redial_->isChecked() ? 1 : 0;
  m_nRedialInterval = interval_->value();
  m_nRedialMaxCount = count_->value();
  return true;
}
