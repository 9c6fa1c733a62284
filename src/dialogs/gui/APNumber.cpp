/*
 * Runs the two-page sheet that edits one access point: one page for the name, route, number and
 * modem, the other for the country, script, telnet host and port. Each page works on its own copy
 * of the values, and RunAccessPointSheet writes them back only after the sheet closes with OK. The
 * number page holds a pointer to the advanced page, hands it the chosen route and reads the
 * country from it for the number preview. The modem combo lists the telephony devices first and
 * direct control last, so devices_ is both the device count and the row of that last entry.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>

#include "dialogs/core/ConnectionPages.h"
#include "dialogs/gui/ConnectionControls.h"
#include "dialogs/gui/HowToConnectSheet.h"
#include "dialogs/gui/TelephonyDialogs.h"
#include "line/TapiLine.h"
#include "line/TapiPages.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/gui/base/ImageStrip.h"

using connection::Bytes;
using connection::Label;
using connection::SetBytes;

namespace {

constexpr UINT kIdsAccessPointCaption = 1043;
constexpr UINT kIdsDirectControl = 1047;
constexpr UINT kIdsCheckHostPort = 69000;
constexpr int kNameBytes = 255;
constexpr int kCodeBytes = 16;
constexpr int kNumberBytes = 64;
constexpr int kPortBytes = 32;
constexpr int kCountryJapan = 81;
constexpr int kModemImage = 1;  // the small list's modem line

// The position in this table is the value kept in m_nRoute and given to ApplyRouteRule. Reordering
// the lines would change what stored access points mean.
const char* const kRoutes[] = {"FENICS-ROAD 1", "FENICS-ROAD 2", "FENICS-ROAD 3, 4, 5", "NIFTY-ROAD 7",
                               "CIS",           "Telnet",        "ｽｸﾘﾌﾟﾄ使用 (ﾓﾃﾞﾑ)",   "ｽｸﾘﾌﾟﾄ使用 (Telnet)"};

// Asks the shared route rule instead of testing row numbers here, so the preview, the modem icon
// and the host check of the advanced page agree on which routes count as telnet.
bool IsTelnetRoute(int route) { return ApplyRouteRule(route).emptyPreview; }

}  // namespace

// Returns false and leaves ap alone unless the sheet ends with IDOK. owner may be null; the
// preview then has no place or prefix code to work with, and edited COM devices are not handed
// back.
bool RunAccessPointSheet(CAccessPoint& ap, const ConnectionSheetEnv& env, CHowToConnectSheet* owner, QWidget* parent) {
  CAPNumber number(ap, env, owner);
  CAPAdvanced advanced(ap, env);
  CMyPropertySheet sheet(kIdsAccessPointCaption, parent, 0);
  sheet.setObjectName(QStringLiteral("AccessPointSheet"));
  // Must be set before DoModal: the number page passes the route through this pointer while it is
  // being set up, and asks it for the country when it builds the preview.
  number.advanced = &advanced;
  sheet.AddPage(&number);
  sheet.AddPage(&advanced);
  if (sheet.DoModal() != IDOK) return false;
  // The direct-control sheet changed only the page's copy of the COM devices, so cancelling this
  // sheet drops those changes too.
  if (owner) owner->m_comDevices = number.m_comDevices;
  const CAccessPoint& n = number.m_ap;
  // The fields are copied one by one, so a field that a page newly edits needs a line here or its
  // change is lost. The last five come from the advanced page, because the number page's copy of
  // them still holds the values from when the sheet was opened.
  ap.m_strAPName = n.m_strAPName;
  ap.m_strAreaCode = n.m_strAreaCode;
  ap.m_strPhoneNumber = n.m_strPhoneNumber;
  ap.m_nRoute = n.m_nRoute;
  ap.m_nLine = n.m_nLine;
  ap.m_nDialType = n.m_nDialType;
  ap.m_nCdAlwaysOn = n.m_nCdAlwaysOn;
  ap.m_nPort = n.m_nPort;
  ap.m_strModemName = n.m_strModemName;
  ap.m_strInit1 = n.m_strInit1;
  ap.m_strInit2 = n.m_strInit2;
  ap.m_strInit3 = n.m_strInit3;
  ap.m_strV42 = n.m_strV42;
  ap.m_strMNP = n.m_strMNP;
  ap.m_strCompress = n.m_strCompress;
  ap.m_strNoCompress = n.m_strNoCompress;
  ap.m_dwTAPIPermanentLineID = n.m_dwTAPIPermanentLineID;
  ap.m_dwTAPISizeDeviceConfig = n.m_dwTAPISizeDeviceConfig;
  ap.m_deviceConfig = n.m_deviceConfig;
  ap.m_strTelnetName = advanced.m_strTelnetName;
  ap.m_strTelnetPort = advanced.m_strTelnetPort;
  ap.m_strScript = advanced.m_strScript;
  ap.m_strCountryName = advanced.m_strCountryName;
  ap.m_nDisconnectAfterLogout = advanced.m_nDisconnectAfterLogout;
  return true;
}

// ---------------------------------------------------------------- number and modem

CAPNumber::CAPNumber(const CAccessPoint& ap, const ConnectionSheetEnv& env, CHowToConnectSheet* owner)
    : CMyPropertyPage(kTemplate), m_ap(ap), env_(env), owner_(owner) {
  SetCaption(QString::fromUtf8("情報"));
  // A damaged device configuration is dropped rather than carried on.
  if (m_ap.m_dwTAPISizeDeviceConfig > CConnectionSettings::kMaxDeviceConfig ||
      m_ap.m_deviceConfig.size() < m_ap.m_dwTAPISizeDeviceConfig) {
    // Bytes and length go together, as the length must not exceed the bytes held. A length of 200
    // with only 120 bytes stored, for example, fails the second test and both are reset.
    m_ap.m_deviceConfig.clear();
    m_ap.m_dwTAPISizeDeviceConfig = 0;
  }
  if (owner_) m_comDevices = owner_->m_comDevices;
  // Stays null without a telephony object. OnInitDialog and FillModems use pages_ with no null
  // test once TelephonyOpen is true, so that must imply a non-null env_.tapi.
  if (env_.tapi) pages_ = std::make_unique<CTapiPages>(*env_.tapi);
  auto* grid = new QGridLayout(this);
  name_ = connection::Edit(this, 156, kNameBytes);
  route_ = new QComboBox(this);
  gui::SetControlId(route_, 154);
  for (const char* text : kRoutes) route_->addItem(QString::fromUtf8(text));
  areaCode_ = connection::Edit(this, 603, kCodeBytes);
  number_ = connection::Edit(this, 157, kNumberBytes);
  preview_ = new QLabel(this);
  gui::SetControlId(preview_, 159);
  modem_ = new QComboBox(this);
  gui::SetControlId(modem_, 259);
  modem_->setMinimumContentsLength(18);
  icon_ = new QLabel(this);
  gui::SetControlId(icon_, 1022);
  icon_->setFixedSize(32, 32);
  modemProps_ = new QPushButton(QString::fromUtf8("ﾓﾃﾞﾑのﾌﾟﾛﾊﾟﾃｨ(&P)"), this);
  gui::SetControlId(modemProps_, 160);
  int r = 0;
  grid->addWidget(Label(this, "名称(&T):"), r, 0);
  grid->addWidget(name_, r++, 1, 1, 2);
  grid->addWidget(Label(this, "経路(&R):"), r, 0);
  grid->addWidget(route_, r++, 1, 1, 2);
  grid->addWidget(Label(this, "市外局番(&A):"), r, 0);
  grid->addWidget(areaCode_, r++, 1, 1, 2);
  grid->addWidget(Label(this, "電話番号(&N):"), r, 0);
  grid->addWidget(number_, r++, 1, 1, 2);
  grid->addWidget(Label(this, "ﾀﾞｲﾔﾙする番号:"), r, 0);
  grid->addWidget(preview_, r++, 1, 1, 2);
  grid->addWidget(Label(this, "ﾓﾃﾞﾑ(&M):"), r, 0);
  grid->addWidget(modem_, r, 1);
  grid->addWidget(icon_, r++, 2);
  modemList_ = new QPushButton(QString::fromUtf8("ﾓﾃﾞﾑの一覧(&M)..."), this);
  gui::SetControlId(modemList_, 161);
  grid->addWidget(modemProps_, r, 1);
  grid->addWidget(modemList_, r++, 2);
  grid->setRowStretch(r, 1);
  grid->setColumnStretch(1, 1);
}

const gui::HelpIdPair* CAPNumber::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{0, 0}};
  return table;
}

// With three devices, rows 0 to 2 are devices and row 3 is direct control. With none, row 0 is
// direct control already. The answer depends on devices_, so it must be asked before FillModems
// changes that count.
bool CAPNumber::DirectControlSelected() const { return modem_->currentIndex() >= devices_; }
QString CAPNumber::Preview() const { return preview_->text(); }
bool CAPNumber::HasIcon() const { return !icon_->pixmap().isNull(); }

bool CAPNumber::OnInitDialog() {
  const bool api = env_.TelephonyOpen();
  // Without telephony the combo holds only direct control, so a TAPI access point is shown and
  // kept as a serial one.
  if (m_ap.m_nLine == ACCESS_LINE_TAPI && !api) m_ap.m_nLine = ACCESS_LINE_SERIAL;
  FillModems();
  modemList_->setEnabled(api);
  connect(modemList_, &QPushButton::clicked, this, [this] { OnModemList(); });
  if (m_ap.m_nLine == ACCESS_LINE_TAPI) {
    DWORD device = 0;
    // The access point stores a permanent ID while the combo works with device numbers, so the ID
    // is looked up first. An unknown ID falls back to device 0, and a number past the end is cut
    // to the last row: device 5 with two devices gives row 1.
    if (!pages_->FindDeviceByPermanentId(&device, m_ap.m_dwTAPIPermanentLineID)) device = 0;
    modem_->setCurrentIndex(devices_ > 0 ? static_cast<int>(std::min<DWORD>(device, devices_ - 1)) : 0);
    // The modem cannot be changed during a call, so the combo is locked and the device is not
    // checked.
    if (env_.CallExists()) modem_->setEnabled(false);
    else if (devices_ > 0) CheckModem(false);
  } else if (m_ap.m_nLine == ACCESS_LINE_SERIAL || !api) {
    modem_->setCurrentIndex(devices_);
  } else {
    modem_->setCurrentIndex(0);
  }
  DoDataExchange(false);
  // Connected after the fields are filled, so that loading them does not rebuild the preview for
  // each text. ApplyRoute and UpdatePreview then run once by hand for the loaded values.
  connect(route_, qOverload<int>(&QComboBox::activated), this, [this] { OnRouteChosen(); });
  connect(modem_, qOverload<int>(&QComboBox::activated), this, [this] { OnModemChosen(); });
  connect(modemProps_, &QPushButton::clicked, this, [this] { OnModemProperties(); });
  connect(areaCode_, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
  connect(number_, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
  ApplyRoute();
  UpdatePreview();
  return true;
}

// Rebuilds the list and devices_ together. Clearing the combo loses the selection, so each caller
// has to choose a row afterwards.
void CAPNumber::FillModems() {
  modem_->clear();
  devices_ = 0;
  if (env_.TelephonyOpen()) {
    const CTapiPages::ModemList list = pages_->FillModemCombo(-1);
    for (const CTapiPages::ModemEntry& entry : list.entries) modem_->addItem(gui::FromCp932(entry.text));
    devices_ = static_cast<int>(list.entries.size());
  }
  modem_->addItem(gui::LoadText(kIdsDirectControl));
}

void CAPNumber::OnModemList() {
  if (!RunModemListEditor(env_.tapi, this)) return;
  // Read before the refill. With two devices direct control is row 2, but once a third modem is
  // added row 2 is a device, so the choice is remembered as a flag and set to the new last row.
  const bool direct = DirectControlSelected();
  const int previous = modem_->currentIndex();
  FillModems();
  // A device choice keeps its row number, not its device. If row 2 was chosen and one device
  // remains, the smaller of 2 and 1 selects row 1, which is direct control.
  modem_->setCurrentIndex(direct ? devices_ : std::min(previous, devices_));
  // Called by hand, since setting the row in code does not raise the activated signal. The entry
  // at this row may be another device now, so its ID and configuration are treated as newly
  // chosen.
  OnModemChosen();
}

bool CAPNumber::OnSetActive() {
  // The country may have been changed on the advanced page in the meantime, and it goes into the
  // dialable number.
  UpdatePreview();
  return true;
}

// save true moves the fields into m_ap, false moves m_ap into the fields. A route outside the
// combo is shown as no selection, and saving in that state stores -1.
bool CAPNumber::DoDataExchange(bool save) {
  if (save) {
    m_ap.m_strAPName = Bytes(name_);
    m_ap.m_nRoute = route_->currentIndex();
    m_ap.m_strAreaCode = Bytes(areaCode_);
    m_ap.m_strPhoneNumber = Bytes(number_);
    // The advanced page decides by this route whether a host and port are required when it is
    // left.
    if (advanced) advanced->route = m_ap.m_nRoute;
  } else {
    SetBytes(name_, m_ap.m_strAPName);
    route_->setCurrentIndex(m_ap.m_nRoute >= 0 && m_ap.m_nRoute < route_->count() ? m_ap.m_nRoute : -1);
    SetBytes(areaCode_, m_ap.m_strAreaCode);
    SetBytes(number_, m_ap.m_strPhoneNumber);
  }
  return true;
}

void CAPNumber::ApplyRoute() {
  const RouteControls c = ApplyRouteRule(route_->currentIndex());
  // Two conditions have to hold: the route uses a modem and no call exists. Choosing another route
  // during a call therefore does not unlock the combo.
  modem_->setEnabled(c.modem && !env_.CallExists());
  number_->setEnabled(c.number);
  areaCode_->setEnabled(c.areaCode);
  modemProps_->setEnabled(c.modemProps);
  if (advanced) advanced->route = route_->currentIndex();
}

// Picks one of three results: empty for a telnet route, the number put together by DialPreview for
// direct control or without telephony, and otherwise the number telephony would dial for the
// device. It reads the edits directly, so it follows typing that is not yet saved.
void CAPNumber::UpdatePreview() {
  const int route = route_->currentIndex();
  const std::string number = Bytes(number_);
  const std::string area = Bytes(areaCode_);
  std::string text;
  if (IsTelnetRoute(route)) {
    text.clear();
  } else if (DirectControlSelected() || !pages_) {
    const std::string own = owner_ ? owner_->m_strPlaceAreaCode : std::string();
    const std::string prefix = owner_ ? owner_->m_strPrefixCode : std::string();
    text = DialPreview(route, number, area, prefix, own);
  } else {
    DWORD device = 0;
    // Device 0 is used when no configuration is stored or when the stored ID is no longer found.
    if (m_ap.m_dwTAPISizeDeviceConfig == 0 || !pages_->FindDeviceByPermanentId(&device, m_ap.m_dwTAPIPermanentLineID))
      device = 0;
    // Taken from the advanced page's combo where possible, so a country chosen there counts before
    // it is saved.
    const std::string country = advanced ? advanced->CountryText() : m_ap.m_strCountryName;
    text = pages_->ShowDialableNumber(device, number, country, area);
  }
  preview_->setText(gui::FromCp932(text));
}

void CAPNumber::ClearIcon() { icon_->setPixmap(QPixmap()); }

// With storeId false an ID already stored is kept and only a missing one, 0, is filled in; with
// true the selected device's ID replaces it. A failed check leaves the ID as it is, clears the
// icon and shows the message if there is one.
void CAPNumber::CheckModem(bool storeId) {
  if (!pages_ || DirectControlSelected()) return;
  // The combo row is passed as the device number, so the device entries must stay in the order in
  // which FillModems added them.
  const CTapiPages::ModemCheck check = pages_->CheckSelectedModem(static_cast<DWORD>(modem_->currentIndex()), true);
  if (check.ok && check.iconId != 0 && env_.smallImages) {
    // iconId only decides whether a picture is shown. The picture itself comes from the small
    // image list and is scaled to fit the label.
    icon_->setPixmap(env_.smallImages->Image(kModemImage).scaled(icon_->size(), Qt::KeepAspectRatio));
  } else {
    ClearIcon();
  }
  if (check.ok && (storeId || m_ap.m_dwTAPIPermanentLineID == 0)) m_ap.m_dwTAPIPermanentLineID = check.permanentLineId;
  if (!check.ok && check.message != 0) qv::Ui().MessageBox(qv::LoadString(check.message), MB_OK | MB_ICONEXCLAMATION);
}

void CAPNumber::OnRouteChosen() {
  DoDataExchange(true);
  ApplyRoute();
  UpdatePreview();
  // A telnet route has no modem to show. Going back to another route brings the icon back through
  // CheckModem without replacing a stored ID.
  if (IsTelnetRoute(route_->currentIndex())) ClearIcon();
  else if (!env_.CallExists() && !DirectControlSelected()) CheckModem(false);
}

void CAPNumber::OnModemChosen() {
  // The stored configuration belongs to the device chosen before.
  m_ap.m_deviceConfig.clear();
  m_ap.m_dwTAPISizeDeviceConfig = 0;
  if (env_.CallExists() || DirectControlSelected()) {
    // An ID of 0 means that no device is stored, and a later CheckModem may fill it in even when
    // it was not asked to store one.
    m_ap.m_dwTAPIPermanentLineID = 0;
    ClearIcon();
  } else {
    CheckModem(true);
  }
  UpdatePreview();
}

// Both branches are given the page's own copy of the access point, so their changes reach the
// caller only if the sheet ends with OK. The COM device list is passed on only with an owner that
// can take it back.
void CAPNumber::OnModemProperties() {
  if (DirectControlSelected()) {
    RunDirectControlSheet(m_ap, env_.modemDat, owner_ ? &m_comDevices : nullptr, this);
  } else if (pages_) {
    pages_->EditDeviceConfig(reinterpret_cast<uintptr_t>(this), static_cast<DWORD>(modem_->currentIndex()),
                             &m_ap.m_dwTAPISizeDeviceConfig, &m_ap.m_deviceConfig);
  }
}

bool CAPNumber::OnKillActive() {
  if (!DoDataExchange(true)) return false;
  // The line kind is settled here, from the route and the selected entry together, since neither
  // decides it alone. For a TAPI line the device is then checked once more so that the ID stored
  // is that of the modem shown, even if the user never touched the combo.
  m_ap.m_nLine =
      LineAfterLeaving(m_ap.m_nRoute, DirectControlSelected() ? ModemEntryKind::DirectControl : ModemEntryKind::Device);
  if (m_ap.m_nLine == ACCESS_LINE_TAPI && !env_.CallExists()) CheckModem(true);
  return true;
}

// ---------------------------------------------------------------- advanced

CAPAdvanced::CAPAdvanced(const CAccessPoint& ap, const ConnectionSheetEnv& env)
    : CMyPropertyPage(kTemplate),
      m_strTelnetName(ap.m_strTelnetName),
      m_strTelnetPort(ap.m_strTelnetPort),
      m_strScript(ap.m_strScript),
      m_strCountryName(ap.m_strCountryName),
      m_nDisconnectAfterLogout(ap.m_nDisconnectAfterLogout),
      route(ap.m_nRoute),
      env_(env) {
  SetCaption(QString::fromUtf8("高度"));
  auto* grid = new QGridLayout(this);
  country_ = new QComboBox(this);
  gui::SetControlId(country_, 1001);
  countryLabel_ = Label(this, "国番号(&C):", 388);
  script_ = connection::Edit(this, 387, kNameBytes);
  port_ = connection::Edit(this, 389, kPortBytes);
  host_ = connection::Edit(this, 385, kNameBytes);
  disconnect_ = new QCheckBox(QString::fromUtf8("ﾛｸﾞｱｳﾄの後、強制切断する(&D)"), this);
  gui::SetControlId(disconnect_, 463);
  auto* reset = new QPushButton(QString::fromUtf8("ﾘｾｯﾄ(&R)"), this);
  gui::SetControlId(reset, kIdReset);
  int r = 0;
  grid->addWidget(countryLabel_, r, 0);
  grid->addWidget(country_, r++, 1);
  grid->addWidget(Label(this, "ｽｸﾘﾌﾟﾄ(&S):"), r, 0);
  grid->addWidget(script_, r++, 1);
  grid->addWidget(Label(this, "ｻｰﾋﾞｽ名/ﾎﾟｰﾄ番号(&P):"), r, 0);
  grid->addWidget(port_, r++, 1);
  grid->addWidget(Label(this, "ﾎｽﾄ名/IPｱﾄﾞﾚｽ(&H):"), r, 0);
  grid->addWidget(host_, r++, 1);
  grid->addWidget(disconnect_, r++, 0, 1, 2);
  grid->addWidget(reset, r++, 1, Qt::AlignRight);
  grid->setRowStretch(r, 1);
  grid->setColumnStretch(1, 1);
}

const gui::HelpIdPair* CAPAdvanced::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{0, 0}};
  return table;
}

bool CAPAdvanced::OnInitDialog() {
  if (env_.TelephonyOpen()) {
    CTapiPages pages(*env_.tapi);
    const CTapiPages::Choice choice = pages.FillCountryCombo(kCountryJapan);
    for (const std::string& text : choice.texts) country_->addItem(gui::FromCp932(text));
    // Sorting moves the rows, so choice.selected is valid only as an index into choice.texts. The
    // country is therefore selected by its text and not by that index.
    country_->model()->sort(0);
    if (choice.selected >= 0 && choice.selected < static_cast<int>(choice.texts.size()))
      country_->setCurrentText(gui::FromCp932(choice.texts[static_cast<size_t>(choice.selected)]));
  } else {
    country_->setEnabled(false);
    countryLabel_->setEnabled(false);
  }
  // Runs after the list is filled, because the stored country can only be selected once it is
  // there. If it is not in the list, the country selected above stays.
  DoDataExchange(false);
  return true;
}

// Answers before the page has been created as well, from the stored name, so the number page can
// build its preview while this page is still unopened. The stored name also serves when nothing is
// selected or the text does not convert to CP932.
std::string CAPAdvanced::CountryText() const {
  if (!IsCreated() || country_->currentIndex() < 0) return m_strCountryName;
  return gui::ToCp932(country_->currentText()).value_or(m_strCountryName);
}

bool CAPAdvanced::DoDataExchange(bool save) {
  if (save) {
    m_strTelnetName = Bytes(host_);
    m_strTelnetPort = Bytes(port_);
    m_strScript = Bytes(script_);
    m_strCountryName = CountryText();
    m_nDisconnectAfterLogout = disconnect_->isChecked() ? 1 : 0;
  } else {
    SetBytes(host_, m_strTelnetName);
    SetBytes(port_, m_strTelnetPort);
    SetBytes(script_, m_strScript);
    const int at = country_->findText(gui::FromCp932(m_strCountryName));
    if (at >= 0) country_->setCurrentIndex(at);
    disconnect_->setChecked(m_nDisconnectAfterLogout != 0);
  }
  return true;
}

bool CAPAdvanced::OnKillActive() {
  if (!DoDataExchange(true)) return false;
  // The fields are already in the members, which this check reads. Host and port matter only for
  // telnet routes; the focus goes to the host if it is empty and otherwise to the port, and the
  // page is not left.
  if (IsTelnetRoute(route) && (m_strTelnetName.empty() || !IsTelnetPortValid(m_strTelnetPort))) {
    qv::Ui().MessageBox(qv::LoadString(kIdsCheckHostPort), MB_OK | MB_ICONEXCLAMATION);
    return Refuse(m_strTelnetName.empty() ? host_ : port_);
  }
  return true;
}

// Puts the defaults into the members and then shows them. The access point itself changes only
// when the sheet is closed with OK.
void CAPAdvanced::OnReset() {
  m_strTelnetPort = kAccessPointTelnetPort;
  m_strTelnetName = env_.telnetHost;
  m_strScript.clear();
  m_strCountryName = kAccessPointCountryName;
  m_nDisconnectAfterLogout = 1;
  DoDataExchange(false);
}
