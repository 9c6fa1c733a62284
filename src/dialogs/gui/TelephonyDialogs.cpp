/*
 * Runs three dialogs over the telephony settings: the modem list, one modem's configuration and
 * the dialling locations. The first and last load their entries from the settings file in the
 * constructor, edit them in memory and write them back in accept(); the configuration dialog
 * changes its own m_config, which EditConfigHook formats for the telephony layer. Where a dialog
 * holds several entries, shown_ is the index whose values are in the fields, and these are taken
 * back into memory before another entry is shown. RegisterTelephonyDialogs connects the dialogs to
 * the line object and the layer.
 */
#include "dialogs/gui/TelephonyDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <cstring>

#include "dialogs/core/ConnectionPages.h"
#include "dialogs/gui/ConnectionControls.h"
#include "line/TapiLine.h"
#include "platform/Settings.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "platform/telephony/TelephonyApi.h"
#include "platform/telephony/TelephonyStore.h"

using connection::Bytes;
using connection::Label;
using connection::SetBytes;

namespace {

constexpr UINT kIdsBadDevice = 69004;
constexpr UINT kIdsBadInit = 69005;
constexpr DWORD kHelpModemList = 0x20000 + 20990;
constexpr DWORD kHelpDeviceConfig = 0x20000 + 20991;
constexpr DWORD kHelpDialing = 0x20000 + 20992;
constexpr int kPathBytes = 255;
// Longest wait, in milliseconds, for the layer to announce devices after the modem list was saved.
constexpr qint64 kRescanWaitMs = 2000;
constexpr int kNameBytes = 64;
constexpr int kCodeBytes = 16;
// Candidates for the speed lists; SpeedCombo drops those DeviceConfig does not support.
constexpr uint32_t kSpeeds[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
// Both hooks return this when their dialog closes without OK.
constexpr LONG kCancelled = qv::LINEERR_OPERATIONFAILED;

// Each item carries its speed as data, which is what the dialogs read back. For a speed that is
// not offered findData gives -1, and max turns that into the first entry: 14400 selects index 0.
QComboBox* SpeedCombo(QWidget* parent, int id, uint32_t speed) {
  auto* combo = new QComboBox(parent);
  gui::SetControlId(combo, id);
  for (uint32_t s : kSpeeds) {
    if (qv::DeviceConfig::IsSupportedSpeed(s)) combo->addItem(QString::number(s), s);
  }
  combo->setCurrentIndex(std::max(combo->findData(speed), 0));
  return combo;
}

// Flow 1 CTS/RTS, 2 XON/XOFF, 0 none, as the entries stand.
QComboBox* FlowCombo(QWidget* parent, int id, int flow) {
  auto* combo = new QComboBox(parent);
  gui::SetControlId(combo, id);
  combo->addItem(QStringLiteral("なし"), 0);
  combo->addItem(QStringLiteral("ﾊｰﾄﾞｳｪｱ (CTS/RTS)"), 1);
  combo->addItem(QStringLiteral("XON/XOFF"), 2);
  // Anything but 1 or 2 is looked up as 0, so a stored 7 shows the first entry.
  combo->setCurrentIndex(std::max(combo->findData(flow == 1 || flow == 2 ? flow : 0), 0));
  return combo;
}

// QDialog::accept is virtual, so OK reaches the accept() overrides below, and these keep the
// dialog open by returning before they call the base.
QDialogButtonBox* OkCancel(gui::CHelpDialog* dialog) {
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  gui::SetControlId(ok, IDOK);
  QPushButton* cancel = buttons->addButton(QString::fromUtf8("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
  gui::SetControlId(cancel, IDCANCEL);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

void Refuse(UINT id) { qv::Ui().MessageBox(qv::LoadString(id), MB_OK | MB_ICONEXCLAMATION); }

}  // namespace

// ---------------------------------------------------------------- modem list

CModemListDialog::CModemListDialog(std::string file, QWidget* parent)
    : gui::CHelpDialog(parent), file_(std::move(file)) {
  setWindowTitle(QString::fromUtf8("ﾓﾃﾞﾑの一覧"));
  setObjectName(QStringLiteral("ModemListDialog"));
  const qv::Settings s(file_);
  // A missing count means no devices, and the clamp keeps a negative or oversized one from driving
  // the loop.
  const int count =
      std::clamp(s.GetInt(qv::TelephonyStore::kGeneral, "Devices", 0), 0, qv::TelephonyStore::kMaxEntries);
  for (int i = 0; i < count; ++i) {
    const std::string sec = qv::TelephonyStore::DeviceSection(i);
    ModemListEntry e;
    e.path = s.GetString(sec, "Path");
    e.lineName = s.GetString(sec, "LineName");
    // The entry's own defaults are the fallbacks, so absent Speed, Flow and Init keys leave them
    // as they are.
    e.speed = s.GetInt(sec, "Speed", e.speed);
    e.flow = s.GetInt(sec, "Flow", e.flow);
    e.init = s.GetString(sec, "Init", e.init);
    // No field shows this id; it is carried along because accept() deletes the section and has to
    // write the id back.
    e.permanentId = s.GetInt(sec, "PermanentId", 0);
    m_devices.push_back(std::move(e));
  }
  auto* grid = new QGridLayout(this);
  list_ = new QListWidget(this);
  gui::SetControlId(list_, 1101);
  auto* add = new QPushButton(QString::fromUtf8("追加(&A)"), this);
  gui::SetControlId(add, 1102);
  auto* remove = new QPushButton(QString::fromUtf8("削除(&R)"), this);
  gui::SetControlId(remove, 1103);
  path_ = connection::Edit(this, 1104, kPathBytes);
  name_ = connection::Edit(this, 1105, kNameBytes);
  // The starting speed and flow given here are replaced when ShowEntry runs at the end of the
  // constructor.
  speed_ = SpeedCombo(this, 1106, 38400);
  flow_ = FlowCombo(this, 1107, 1);
  init_ = connection::Edit(this, 1108, static_cast<int>(qv::DeviceConfig::kMaxInit));
  int r = 0;
  // The list spans six grid rows: one with the buttons and five with fields.
  grid->addWidget(list_, r, 0, 6, 1);
  grid->addWidget(add, r, 1);
  grid->addWidget(remove, r++, 2);
  const std::pair<const char*, QWidget*> fields[] = {{"ﾃﾞﾊﾞｲｽ(&D):", path_},
                                                     {"名前(&N):", name_},
                                                     {"速度(&S):", speed_},
                                                     {"ﾌﾛｰ制御(&F):", flow_},
                                                     {"初期化(&I):", init_}};
  for (const auto& [text, field] : fields) {
    grid->addWidget(Label(this, text), r, 1);
    grid->addWidget(field, r++, 2);
  }
  grid->addWidget(OkCancel(this), r, 0, 1, 3);
  for (const ModemListEntry& e : m_devices) list_->addItem(gui::FromCp932(e.lineName.empty() ? e.path : e.lineName));
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
  // Leaving an entry first stores its fields. If TakeEntry refuses them, the selection goes back
  // to that entry with the list's signals blocked, so this handler is not entered again, and the
  // fields keep the rejected text for correction.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (shown_ >= 0 && shown_ != row && !TakeEntry(shown_)) {
      const QSignalBlocker block(list_);
      list_->setCurrentRow(shown_);
      return;
    }
    ShowEntry(row);
  });
  list_->setCurrentRow(m_devices.empty() ? -1 : 0);
  // With an empty list the current row was -1 already and no signal came, so the fields are
  // cleared and disabled from here.
  ShowEntry(list_->currentRow());
}

const gui::HelpIdPair* CModemListDialog::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{1101, kHelpModemList}, {1102, kHelpModemList}, {1103, kHelpModemList},
                                          {1104, kHelpModemList}, {1105, kHelpModemList}, {1106, kHelpModemList},
                                          {1107, kHelpModemList}, {1108, kHelpModemList}, {0, 0}};
  return table;
}

int CModemListDialog::Current() const { return list_->currentRow(); }

// Loads the fields from one entry and remembers its index for TakeEntry. An index outside the
// list, such as -1, shows a default entry with the fields disabled.
void CModemListDialog::ShowEntry(int index) {
  shown_ = index;
  const bool on = index >= 0 && index < static_cast<int>(m_devices.size());
  for (QWidget* w : std::initializer_list<QWidget*>{path_, name_, speed_, flow_, init_}) w->setEnabled(on);
  const ModemListEntry e = on ? m_devices[static_cast<size_t>(index)] : ModemListEntry{};
  SetBytes(path_, e.path);
  SetBytes(name_, e.lineName);
  // A stored speed missing from the list appears as the first entry, and TakeEntry reads back what
  // is shown.
  speed_->setCurrentIndex(std::max(speed_->findData(e.speed), 0));
  flow_->setCurrentIndex(std::max(flow_->findData(e.flow == 1 || e.flow == 2 ? e.flow : 0), 0));
  SetBytes(init_, e.init);
}

// Moves the fields into the entry; false means the input was refused, a message was shown and the
// caller must stop. Both checks come before the first assignment, so a refused entry keeps its old
// values. An index outside the list has nothing to store and counts as success.
bool CModemListDialog::TakeEntry(int index) {
  if (index < 0 || index >= static_cast<int>(m_devices.size())) return true;
  ModemListEntry& e = m_devices[static_cast<size_t>(index)];
  const std::string path = Bytes(path_);
  const std::string init = Bytes(init_);
  // The path must be absolute and pass IsModemCommandText; the empty test comes first because
  // path[0] is read after it.
  if (path.empty() || path[0] != '/' || !IsModemCommandText(path)) {
    Refuse(kIdsBadDevice);
    path_->setFocus(Qt::OtherFocusReason);
    return false;
  }
  if (!qv::DeviceConfig::IsValidInit(init)) {
    Refuse(kIdsBadInit);
    init_->setFocus(Qt::OtherFocusReason);
    return false;
  }
  e.path = path;
  e.lineName = Bytes(name_);
  e.speed = speed_->currentData().toInt();
  e.flow = flow_->currentData().toInt();
  e.init = init;
  // The row text follows the edit; an entry without a name is listed by its path, as in the
  // constructor.
  list_->item(index)->setText(gui::FromCp932(e.lineName.empty() ? e.path : e.lineName));
  return true;
}

void CModemListDialog::OnAdd() {
  // The fields are about to be reused, so the shown entry must be acceptable before another is
  // added.
  if (!TakeEntry(shown_)) return;
  if (m_devices.size() >= static_cast<size_t>(qv::TelephonyStore::kMaxEntries)) return;
  ModemListEntry e;
  e.path = "/dev/ttyUSB0";
  e.lineName = "Modem";
  m_devices.push_back(e);
  list_->addItem(gui::FromCp932(e.lineName));
  // The old entry was stored above. With shown_ at -1 the selection handler skips TakeEntry and
  // goes straight to showing the new row.
  shown_ = -1;
  list_->setCurrentRow(list_->count() - 1);
}

void CModemListDialog::OnDelete() {
  const int row = list_->currentRow();
  if (row < 0) return;
  // Removing the row can move the selection and fire the handler. Were shown_ still set, the
  // handler would store the deleted entry's fields into whichever entry now has that index. The
  // fields are not checked either, so an entry with bad input can be deleted.
  shown_ = -1;
  m_devices.erase(m_devices.begin() + row);
  delete list_->takeItem(row);
  // The handler may have run during takeItem with a row number from before the removal, so the
  // entry is shown again by the final row.
  shown_ = -1;
  ShowEntry(list_->currentRow());
}

void CModemListDialog::accept() {
  // Entries left earlier were checked when the selection moved; the one still in the fields is
  // checked here.
  if (!TakeEntry(shown_)) return;
  qv::Settings s(file_);
  // Sections are deleted up to the larger of the old and new counts, then rewritten from 0. Going
  // from three devices to one deletes 0, 1 and 2 and writes 0, so no stale section stays behind.
  const int before = s.GetInt(qv::TelephonyStore::kGeneral, "Devices", 0);
  s.Batch([&] {
    for (int i = 0; i < std::max(before, static_cast<int>(m_devices.size())); ++i)
      s.DeleteSection(qv::TelephonyStore::DeviceSection(i));
    for (size_t i = 0; i < m_devices.size(); ++i) {
      const ModemListEntry& e = m_devices[i];
      const std::string sec = qv::TelephonyStore::DeviceSection(static_cast<int>(i));
      s.WriteString(sec, "Path", e.path);
      // An empty name gets no key; the deletion above has already removed any earlier one.
      if (!e.lineName.empty()) s.WriteString(sec, "LineName", e.lineName);
      s.WriteInt(sec, "Speed", e.speed);
      s.WriteInt(sec, "Flow", e.flow);
      s.WriteString(sec, "Init", e.init);
      if (e.permanentId > 0) s.WriteInt(sec, "PermanentId", e.permanentId);
    }
    s.WriteInt(qv::TelephonyStore::kGeneral, "Devices", static_cast<int>(m_devices.size()));
  });
  gui::CHelpDialog::accept();
}

// False means the dialog was cancelled. Once the list is saved the result is true, whether or not
// the layer could rescan. tapi may be null, which skips the rescan.
bool RunModemListEditor(CTapiLine* tapi, QWidget* parent) {
  CModemListDialog dialog(qv::TelephonyStore::DefaultPath(), parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The rescan function is looked up by name, and a null result means there is nothing to call.
  auto* rescan = tapi ? reinterpret_cast<qv::QvtelRescanDevicesFn*>(tapi->Symbol("qvtelRescanDevices")) : nullptr;
  if (!rescan || rescan() != 0 || !tapi->IsLineAppOpen()) return true;
  // The layer announces new devices to the open line application as it
  // goes; wait a little for the count the list now holds.
  const DWORD wanted = static_cast<DWORD>(dialog.m_devices.size());
  QElapsedTimer waited;
  waited.start();
  // Ends when the device count reaches the list's size or after two seconds. A count that is
  // already high enough skips the loop.
  while (tapi->GetDeviceCount() < wanted && waited.elapsed() < kRescanWaitMs) {
    // Events are processed so that the announcements can arrive during the wait; the short sleep
    // keeps the loop from spinning.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return true;
}

// ---------------------------------------------------------------- device configuration

CDeviceConfigDialog::CDeviceConfigDialog(const qv::DeviceConfig& config, QWidget* parent)
    : gui::CHelpDialog(parent), m_config(config) {
  setWindowTitle(QString::fromUtf8("ﾓﾃﾞﾑのﾌﾟﾛﾊﾟﾃｨ"));
  setObjectName(QStringLiteral("DeviceConfigDialog"));
  auto* grid = new QGridLayout(this);
  speed_ = SpeedCombo(this, 1111, config.speed);
  // Maps the enum to FlowCombo's numbers; accept() maps them back.
  flow_ = FlowCombo(this, 1112,
                    config.flow == qv::FlowControl::hardware  ? 1
                    : config.flow == qv::FlowControl::xonxoff ? 2
                                                              : 0);
  init_ = connection::Edit(this, 1113, static_cast<int>(qv::DeviceConfig::kMaxInit));
  SetBytes(init_, config.init);
  speaker_ = new QComboBox(this);
  gui::SetControlId(speaker_, 1114);
  for (const char* text : {"指定しない", "ｵﾌ", "接続するまで", "常にｵﾝ"}) speaker_->addItem(QString::fromUtf8(text));
  // Speaker values start at -1 and list rows at 0: -1 selects row 0, 2 selects row 3, and anything
  // beyond is clamped to the nearest row.
  speaker_->setCurrentIndex(std::clamp(config.speaker + 1, 0, 3));
  int r = 0;
  const std::pair<const char*, QWidget*> fields[] = {
      {"速度(&S):", speed_}, {"ﾌﾛｰ制御(&F):", flow_}, {"初期化(&I):", init_}, {"ｽﾋﾟｰｶｰ(&P):", speaker_}};
  for (const auto& [text, field] : fields) {
    grid->addWidget(Label(this, text), r, 0);
    grid->addWidget(field, r++, 1);
  }
  grid->addWidget(OkCancel(this), r, 0, 1, 2);
}

const gui::HelpIdPair* CDeviceConfigDialog::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{1111, kHelpDeviceConfig},
                                          {1112, kHelpDeviceConfig},
                                          {1113, kHelpDeviceConfig},
                                          {1114, kHelpDeviceConfig},
                                          {0, 0}};
  return table;
}

void CDeviceConfigDialog::accept() {
  // Checked before m_config is touched, so after a refusal it still holds the configuration passed
  // in.
  const std::string init = Bytes(init_);
  if (!qv::DeviceConfig::IsValidInit(init)) {
    Refuse(kIdsBadInit);
    init_->setFocus(Qt::OtherFocusReason);
    return;
  }
  m_config.speed = speed_->currentData().toUInt();
  const int flow = flow_->currentData().toInt();
  m_config.flow = flow == 1 ? qv::FlowControl::hardware : flow == 2 ? qv::FlowControl::xonxoff : qv::FlowControl::none;
  m_config.init = init;
  // Undoes the shift made in the constructor: row 0 gives -1, row 3 gives 2.
  m_config.speaker = speaker_->currentIndex() - 1;
  gui::CHelpDialog::accept();
}

// ---------------------------------------------------------------- dialling properties

CDialingDialog::CDialingDialog(std::string file, QWidget* parent) : gui::CHelpDialog(parent), file_(std::move(file)) {
  setWindowTitle(QString::fromUtf8("ﾀﾞｲﾔﾙのﾌﾟﾛﾊﾟﾃｨ"));
  setObjectName(QStringLiteral("DialingDialog"));
  // The store supplies the countries and the current location's id; the locations themselves are
  // read from the settings below, together with their section names.
  qv::TelephonyStore store(file_);
  store.Load();
  for (const qv::TelephonyCountry& c : store.countries()) countries_.emplace_back(c.id, c.name);
  const qv::Settings s(file_);
  const int count =
      std::clamp(s.GetInt(qv::TelephonyStore::kGeneral, "Locations", 0), 0, qv::TelephonyStore::kMaxEntries);
  for (int i = 0; i < count; ++i) {
    Place p;
    p.section = qv::TelephonyStore::LocationSection(i);
    p.id = s.GetInt(p.section, "Id", 0);
    // Sections without a positive id are skipped, so an index in places_ can differ from the
    // section number. If section 0 has no id, places_[0] may come from section 1, which is why
    // each place keeps its section name for writing back.
    if (p.id <= 0) continue;
    p.name = s.GetString(p.section, "Name");
    p.country = s.GetInt(p.section, "Country", 81);
    p.areaCode = s.GetString(p.section, "AreaCode");
    p.prefix = s.GetString(p.section, "OutsidePrefix");
    p.pulse = s.GetInt(p.section, "Pulse", 0) != 0;
    places_.push_back(std::move(p));
  }
  auto* grid = new QGridLayout(this);
  current_ = new QComboBox(this);
  gui::SetControlId(current_, 1121);
  name_ = connection::Edit(this, 1122, kNameBytes);
  country_ = new QComboBox(this);
  gui::SetControlId(country_, 1123);
  for (const auto& [id, name] : countries_) country_->addItem(gui::FromCp932(name), id);
  areaCode_ = connection::Edit(this, 1124, kCodeBytes);
  prefix_ = connection::Edit(this, 1125, kCodeBytes);
  pulse_ = new QCheckBox(QString::fromUtf8("ﾊﾟﾙｽ(ﾀﾞｲﾔﾙ)式(&U)"), this);
  gui::SetControlId(pulse_, 1126);
  int r = 0;
  const std::pair<const char*, QWidget*> fields[] = {{"所在地(&L):", current_},
                                                     {"名前(&N):", name_},
                                                     {"国(&C):", country_},
                                                     {"市外局番(&A):", areaCode_},
                                                     {"外線発信番号(&P):", prefix_}};
  for (const auto& [text, field] : fields) {
    grid->addWidget(Label(this, text), r, 0);
    grid->addWidget(field, r++, 1);
  }
  grid->addWidget(pulse_, r++, 1);
  grid->addWidget(OkCancel(this), r, 0, 1, 2);
  int selected = 0;
  // The items are added before the handler is connected, since adding the first one already
  // changes the combo's current index. If no id matches the store's current location, the first
  // place stays selected.
  for (size_t i = 0; i < places_.size(); ++i) {
    current_->addItem(gui::FromCp932(places_[i].name));
    if (static_cast<uint32_t>(places_[i].id) == store.currentLocationId()) selected = static_cast<int>(i);
  }
  // TakePlace cannot refuse, so the switch goes through unconditionally; the codes are checked in
  // accept().
  connect(current_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    TakePlace(shown_);
    ShowPlace(index);
  });
  current_->setCurrentIndex(places_.empty() ? -1 : selected);
  // Selecting index 0 changes nothing, because the first item added is already current, so no
  // signal comes and the place has to be shown explicitly.
  ShowPlace(current_->currentIndex());
}

const gui::HelpIdPair* CDialingDialog::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{1121, kHelpDialing},
                                          {1122, kHelpDialing},
                                          {1123, kHelpDialing},
                                          {1124, kHelpDialing},
                                          {1125, kHelpDialing},
                                          {1126, kHelpDialing},
                                          {0, 0}};
  return table;
}

// Fills the fields from one place and records it in shown_. With no place at that index the fields
// are left as they are.
void CDialingDialog::ShowPlace(int index) {
  shown_ = index;
  if (index < 0 || index >= static_cast<int>(places_.size())) return;
  const Place& p = places_[static_cast<size_t>(index)];
  SetBytes(name_, p.name);
  country_->setCurrentIndex(std::max(country_->findData(p.country), 0));
  SetBytes(areaCode_, p.areaCode);
  SetBytes(prefix_, p.prefix);
  pulse_->setChecked(p.pulse);
}

// Stores the fields into a place without checking the codes. An empty name keeps the previous one,
// and the country is kept if the country list has no selection.
void CDialingDialog::TakePlace(int index) {
  if (index < 0 || index >= static_cast<int>(places_.size())) return;
  Place& p = places_[static_cast<size_t>(index)];
  if (const std::string name = Bytes(name_); !name.empty()) p.name = name;
  if (country_->currentIndex() >= 0) p.country = country_->currentData().toInt();
  p.areaCode = Bytes(areaCode_);
  p.prefix = Bytes(prefix_);
  p.pulse = pulse_->isChecked();
  // Keeps the relabelling from raising the combo's signals while its own change may still be being
  // handled.
  const QSignalBlocker block(current_);
  current_->setItemText(index, gui::FromCp932(p.name));
}

void CDialingDialog::accept() {
  TakePlace(shown_);
  // Places edited earlier were stored unchecked, so the whole list is tested here, before anything
  // is written. A refusal leaves the dialog open with the edits still in places_.
  for (const Place& p : places_) {
    if (!IsModemCommandText(p.areaCode) || !IsModemCommandText(p.prefix)) {
      Refuse(kIdsBadInit);
      return;
    }
  }
  qv::Settings s(file_);
  s.Batch([&] {
    // These keys are overwritten in the sections the places came from; no section is added or
    // removed and the ids stay as they were.
    for (const Place& p : places_) {
      s.WriteString(p.section, "Name", p.name);
      s.WriteInt(p.section, "Country", p.country);
      s.WriteString(p.section, "AreaCode", p.areaCode);
      s.WriteString(p.section, "OutsidePrefix", p.prefix);
      s.WriteInt(p.section, "Pulse", p.pulse ? 1 : 0);
    }
    // The current location is saved by its id, not by its row, matching the comparison in the
    // constructor.
    const int at = current_->currentIndex();
    if (at >= 0 && at < static_cast<int>(places_.size()))
      s.WriteInt(qv::TelephonyStore::kGeneral, "CurrentLocation", places_[static_cast<size_t>(at)].id);
  });
  gui::CHelpDialog::accept();
}

// ---------------------------------------------------------------- the layer's hooks

namespace {

// The owner the layer passes on is not always a widget: the dialogs sit over
// the window that is active.
QWidget* Owner() {
  // An open modal dialog comes first, so that a new one is stacked above it. The result is null
  // when the application has no active window.
  QWidget* modal = QApplication::activeModalWidget();
  return modal ? modal : QApplication::activeWindow();
}

// Parses the configuration text, lets the user edit it and returns the new text in the caller's
// buffer, with 0 for success. Text that cannot be parsed is refused before a dialog appears.
LONG EditConfigHook(void* context, uintptr_t, DWORD, const char* config, DWORD size, char* out, DWORD capacity,
                    DWORD* outSize) {
  (void)context;
  std::optional<qv::DeviceConfig> parsed = qv::DeviceConfig::Parse(config, size);
  if (!parsed) return qv::LINEERR_INVALPARAM;
  CDeviceConfigDialog dialog(*parsed, Owner());
  if (dialog.exec() != QDialog::Accepted) return kCancelled;
  const std::string text = dialog.m_config.Format();
  // A text that exactly fills the buffer still fits. It is copied without a terminator; its length
  // goes back through outSize.
  if (text.size() > capacity) return qv::LINEERR_STRUCTURETOOSMALL;
  std::memcpy(out, text.data(), text.size());
  *outSize = static_cast<DWORD>(text.size());
  return 0;
}

// Runs the location dialog on the given settings file. The null test is needed because a
// std::string cannot be built from a null pointer.
LONG TranslateDialogHook(void*, uintptr_t, DWORD, const char*, const char* settingsPath) {
  CDialingDialog dialog(settingsPath ? settingsPath : "", Owner());
  return dialog.exec() == QDialog::Accepted ? 0 : kCancelled;
}

}  // namespace

// The modem list editor is installed first and stays available even if the layer has no hook
// function; false reports that the hooks were not set. The editor captures tapi by reference, so
// the line object must still exist whenever it runs.
bool RegisterTelephonyDialogs(CTapiLine& tapi) {
  tapi.SetDeviceEditor([&tapi] { return RunModemListEditor(&tapi, Owner()); });
  auto* set = reinterpret_cast<qv::QvtelSetDialogHooksFn*>(tapi.Symbol("qvtelSetDialogHooks"));
  if (!set) return false;
  // Static, so the address passed to the layer stays valid after this function returns.
  static const qv::TelephonyDialogHooks hooks{nullptr, &EditConfigHook, &TranslateDialogHook};
  set(&hooks);
  return true;
}
