/*
 * Edits the modem side of an access point: port, device path, line type, carrier-detect handling,
 * model and command strings. Work happens on copies: the sheet runner gives the page a copy of the
 * access point and of the path edits, and writes back after OK. Choosing a model overwrites the
 * page's command strings, and the command dialog edits those same strings in place when accepted.
 * The controls themselves are read when the page is left, in OnKillActive, which also settles the
 * model name that the runner copies out.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <sys/stat.h>

#include "dialogs/core/ConnectionPages.h"
#include "dialogs/gui/ConnectionControls.h"
#include "dialogs/gui/HowToConnectSheet.h"
#include "line/NifLine.h"
#include "platform/IniFile.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"

using connection::Bytes;
using connection::Label;
using connection::SetBytes;

namespace {

constexpr UINT kIdsDirectControlCaption = 1041;
constexpr UINT kIdsModelNotListed = 1039;
constexpr UINT kIdsNotCharDevice = 69001;
constexpr UINT kIdsControlBytes = 69002;
constexpr int kIdDevicePath = 69190;  // the device path beside the port
constexpr int kPathBytes = 255;
constexpr int kInitBytes = 80;
constexpr int kFeatureBytes = 20;
constexpr int kPorts = 9;

}  // namespace

// Returns false on anything but OK, with both arguments untouched. A null comDevices still shows
// the port paths, but typed changes are not kept.
bool RunDirectControlSheet(CAccessPoint& ap, const qv::IniFile* modemDat, ComDeviceEdits* comDevices, QWidget* parent) {
  // The ports' paths are this level's copies too: Cancel drops them.
  ComDeviceEdits local = comDevices ? *comDevices : ComDeviceEdits{};
  // The page is declared before the sheet, so it is destroyed after the sheet that refers to it.
  CModemPage page(ap, modemDat, comDevices ? &local : nullptr);
  CMyPropertySheet sheet(kIdsDirectControlCaption, parent, 0);
  sheet.setObjectName(QStringLiteral("DirectControlSheet"));
  sheet.AddPage(&page);
  if (sheet.DoModal() != IDOK) return false;
  if (comDevices) *comDevices = std::move(local);
  const CAccessPoint& m = page.m_ap;
  // The fields are copied one by one so that the access point's other settings are not overwritten
  // from the page's copy.
  ap.m_strModemName = m.m_strModemName;
  ap.m_nDialType = m.m_nDialType;
  ap.m_nCdAlwaysOn = m.m_nCdAlwaysOn;
  ap.m_nPort = m.m_nPort;
  ap.m_strInit1 = m.m_strInit1;
  ap.m_strInit2 = m.m_strInit2;
  ap.m_strInit3 = m.m_strInit3;
  ap.m_strV42 = m.m_strV42;
  ap.m_strMNP = m.m_strMNP;
  ap.m_strCompress = m.m_strCompress;
  ap.m_strNoCompress = m.m_strNoCompress;
  return true;
}

CModemPage::CModemPage(const CAccessPoint& ap, const qv::IniFile* modemDat, ComDeviceEdits* comDevices)
    : CMyPropertyPage(kTemplate), m_ap(ap), modemDat_(modemDat), comDevices_(comDevices) {
  SetCaption(QString::fromUtf8("ﾓﾃﾞﾑ"));
  auto* grid = new QGridLayout(this);
  port_ = new QComboBox(this);
  gui::SetControlId(port_, 294);
  // A row is the port number less one: row 0 is COM1 and row 8 is COM9. The other methods convert
  // with the same offset.
  for (int n = 1; n <= kPorts; ++n) port_->addItem(QStringLiteral("COM%1").arg(n));
  device_ = connection::Edit(this, kIdDevicePath, kPathBytes);
  dialType_ = new QComboBox(this);
  gui::SetControlId(dialType_, 293);
  // The row order is the stored m_nDialType: 0 for tone, 1 for pulse, 2 for ISDN and others.
  for (const char* text : {"ﾄｰﾝ(ﾌﾟｯｼｭ)式", "ﾊﾟﾙｽ(ﾀﾞｲﾔﾙ)式", "ISDN(その他)"})
    dialType_->addItem(QString::fromUtf8(text));
  model_ = new QComboBox(this);
  gui::SetControlId(model_, 259);
  cd_ = new QCheckBox(QString::fromUtf8("CD信号を無視する(&G)"), this);
  gui::SetControlId(cd_, 295);
  auto* own = new QPushButton(QString::fromUtf8("自分で設定(&S)..."), this);
  gui::SetControlId(own, 490);
  connect(own, &QPushButton::clicked, this, [this] { OnOwnCommands(); });
  int r = 0;
  grid->addWidget(Label(this, "ﾎﾟｰﾄ(&P):"), r, 0);
  grid->addWidget(port_, r, 1);
  grid->addWidget(device_, r++, 2);
  grid->addWidget(Label(this, "電話回線(&L):"), r, 0);
  grid->addWidget(dialType_, r++, 1, 1, 2);
  grid->addWidget(Label(this, "機種名(&N):"), r, 0);
  grid->addWidget(model_, r++, 1, 1, 2);
  grid->addWidget(cd_, r++, 0, 1, 3);
  grid->addWidget(own, r++, 2, Qt::AlignRight);
  grid->setRowStretch(r, 1);
  grid->setColumnStretch(2, 1);
}

const gui::HelpIdPair* CModemPage::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{0, 0}};
  return table;
}

bool CModemPage::OnInitDialog() {
  // An empty file stands in when there is no modem data, so the list is built the same way in both
  // cases.
  const qv::IniFile empty;
  const ModelList list = ModelEntries(modemDat_ ? *modemDat_ : empty, m_ap.m_strModemName);
  models_ = list.names;
  for (size_t k = 0; k < models_.size(); ++k) {
    // The first two rows show fixed texts in place of their names. models_ keeps the names at the
    // same indexes, so a row number can be used directly to look one up.
    if (k == 0) model_->addItem(QString::fromUtf8("自分で設定"));
    else if (k == 1) model_->addItem(gui::LoadText(kIdsModelNotListed));
    else model_->addItem(gui::FromCp932(models_[k]));
  }
  // This must be set before the load, which selects the model row from m_nModel.
  m_nModel = list.selected;
  DoDataExchange(false);
  // The signals are connected after the first load, so filling the controls does not count as a
  // choice. The activated signal fires for the user's choice and not for setCurrentIndex, which
  // lets OnOwnCommands move to row 0 without running OnModelChosen.
  connect(model_, qOverload<int>(&QComboBox::activated), this, [this](int k) { OnModelChosen(k); });
  connect(port_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { ShowDevice(); });
  // Typing records a path under the current port number, so row 2 stores it for COM3. Text set by
  // ShowDevice does not raise textEdited and so creates no edit.
  connect(device_, &QLineEdit::textEdited, this, [this] {
    if (comDevices_) (*comDevices_)[port_->currentIndex() + 1] = Bytes(device_);
  });
  return true;
}

void CModemPage::ShowDevice() {
  const int port = port_->currentIndex() + 1;
  const auto edited = comDevices_ ? comDevices_->find(port) : ComDeviceEdits::iterator();
  // A path edited in this session wins, even an empty one; otherwise the line's own path for the
  // port is shown. The null test comes first because the iterator is meaningless without a map.
  SetBytes(device_, comDevices_ && edited != comDevices_->end() ? edited->second : CNifLine::ComDevicePath(port));
}

bool CModemPage::DoDataExchange(bool save) {
  if (save) {
    m_ap.m_nPort = port_->currentIndex() + 1;
    m_ap.m_nDialType = dialType_->currentIndex();
    m_ap.m_nCdAlwaysOn = cd_->isChecked() ? 1 : 0;
    // With no row selected the index is -1, which is stored as 0.
    m_nModel = std::max(model_->currentIndex(), 0);
  } else {
    // A port outside 1 to 9 selects COM1: a stored 12 shows row 0, and saving then writes 1. A
    // dial type outside 0 to 2 likewise becomes 0.
    port_->setCurrentIndex(m_ap.m_nPort >= 1 && m_ap.m_nPort <= kPorts ? m_ap.m_nPort - 1 : 0);
    dialType_->setCurrentIndex(m_ap.m_nDialType >= 0 && m_ap.m_nDialType <= 2 ? m_ap.m_nDialType : 0);
    cd_->setChecked(m_ap.m_nCdAlwaysOn != 0);
    model_->setCurrentIndex(m_nModel < model_->count() ? m_nModel : -1);
    // Called directly because, on the first load, the port's change signal is not connected yet.
    ShowDevice();
  }
  return true;
}

void CModemPage::OnModelChosen(int k) {
  m_nModel = k;
  // Row 0 keeps the commands already in m_ap, and so does any row when there is no modem data.
  // Other rows replace all seven command strings.
  if (k <= 0 || !modemDat_) return;
  const ModemCommands c = ModelCommands(*modemDat_, k);
  m_ap.m_strInit1 = c.init1;
  m_ap.m_strInit2 = c.init2;
  m_ap.m_strInit3 = c.init3;
  m_ap.m_strV42 = c.v42;
  m_ap.m_strMNP = c.mnp;
  m_ap.m_strCompress = c.compress;
  m_ap.m_strNoCompress = c.noCompress;
}

void CModemPage::OnOwnCommands() {
  CModemCommandDialog dialog(m_ap, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // The accepted dialog has already written the commands into m_ap. They now belong to the user
  // and not to a model, hence row 0.
  m_nModel = 0;
  if (model_->count() > 0) model_->setCurrentIndex(0);
}

bool CModemPage::OnKillActive() {
  // The exchange has to come first: the name and the path check below rely on the m_nModel and
  // m_nPort it stores.
  if (!DoDataExchange(true)) return false;
  m_ap.m_strModemName =
      m_nModel < static_cast<int>(models_.size()) ? models_[static_cast<size_t>(m_nModel)] : std::string();
  // A path that is no character device is kept as typed; the dial reports the real error.
  const std::string path = Bytes(device_);
  struct stat st {};
  // The check covers a port whose path was edited here; a path left alone is not tested. The
  // message informs and does not keep the page from closing.
  if (comDevices_ && comDevices_->count(m_ap.m_nPort) != 0 &&
      (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))) {
    const QString text = gui::LoadText(kIdsNotCharDevice).arg(device_->text());
    qv::Ui().MessageBox(gui::ToCp932(text).value_or(std::string()), MB_OK | MB_ICONINFORMATION);
  }
  return true;
}

// ---------------------------------------------------------------- modem commands

CModemCommandDialog::CModemCommandDialog(CAccessPoint& ap, QWidget* parent) : gui::CHelpDialog(parent), ap_(ap) {
  setWindowTitle(QString::fromUtf8("ﾓﾃﾞﾑ ｺﾏﾝﾄﾞの設定"));
  setObjectName(QStringLiteral("ModemCommandDialog"));
  auto* layout = new QVBoxLayout(this);
  // Builds one titled box of rows and remembers each edit with the string it came from, which is
  // all accept needs to check and store them. The pointers lead into ap_, a reference, so the
  // access point must outlive the dialog.
  const auto group = [&](const char* title, std::initializer_list<std::tuple<int, const char*, std::string*>> rows,
                         int bytes) {
    auto* box = new QGroupBox(QString::fromUtf8(title), this);
    auto* grid = new QGridLayout(box);
    int r = 0;
    for (const auto& [id, text, field] : rows) {
      QLineEdit* edit = connection::Edit(box, id, bytes);
      SetBytes(edit, *field);
      QLabel* label = Label(box, text);
      label->setBuddy(edit);
      grid->addWidget(label, r, 0);
      grid->addWidget(edit, r++, 1);
      edits_.emplace_back(edit, field);
    }
    layout->addWidget(box);
  };
  group("ﾓﾃﾞﾑの初期化",
        {{103, "&1行目:", &ap_.m_strInit1}, {104, "&2行目:", &ap_.m_strInit2}, {105, "&3行目:", &ap_.m_strInit3}},
        kInitBytes);
  group("ｴﾗｰ訂正", {{484, "V.42(&V):", &ap_.m_strV42}, {485, "MNP(&M):", &ap_.m_strMNP}}, kFeatureBytes);
  group("ﾃﾞｰﾀ圧縮", {{487, "圧縮する(&C):", &ap_.m_strCompress}, {488, "圧縮しない(&D):", &ap_.m_strNoCompress}},
        kFeatureBytes);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  gui::SetControlId(ok, IDOK);
  QPushButton* cancel = buttons->addButton(QString::fromUtf8("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
  gui::SetControlId(cancel, IDCANCEL);
  connect(buttons, &QDialogButtonBox::accepted, this, &CModemCommandDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CModemCommandDialog::reject);
  layout->addWidget(buttons);
}

const gui::HelpIdPair* CModemCommandDialog::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{103, 151583}, {104, 151583}, {105, 151583}, {484, 151583},
                                          {485, 151583}, {487, 151583}, {488, 151583}, {0, 0}};
  return table;
}

void CModemCommandDialog::accept() {
  // Everything is checked before anything is stored: if the fourth field holds a refused
  // character, the first three keep their old strings too. The early return skips the base accept,
  // so the dialog stays open with the focus on that field.
  std::vector<std::string> values;
  for (const auto& [edit, field] : edits_) {
    values.push_back(Bytes(edit));
    if (!IsModemCommandText(values.back())) {
      qv::Ui().MessageBox(qv::LoadString(kIdsControlBytes), MB_OK | MB_ICONEXCLAMATION);
      edit->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  // values was filled in the order of edits_, so equal indexes belong together.
  for (size_t i = 0; i < edits_.size(); ++i) *edits_[i].second = values[i];
  gui::CHelpDialog::accept();
}
