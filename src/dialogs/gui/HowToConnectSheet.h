// The connection settings' sheets: the connection sheet (the access-point
// list, the caller's location, redialling), the access-point sheet (number
// and modem; advanced) and the direct-control sheet with its modem page and
// command dialog. Everything works on copies; nothing reaches the running
// system before the outermost OK. Telephony work is CTapiPages'.
#pragma once

#include <QSpinBox>
#include <QStandardItemModel>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/gui/kit/PropertySheet.h"
#include "line/ConnectionSettings.h"
#include "patrol/AccessPoint.h"

class CTapiLine;
class CTapiPages;
class CStateListView;
class ImageStrip;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace qv {
class IniFile;
}

// What the sheets need of the program.
struct ConnectionSheetEnv {
  CTapiLine* tapi = nullptr;  // the telephony API is open while its layer is loaded
  const qv::IniFile* modemDat = nullptr;
  std::string telnetHost = CConnectionSettings::kDefaultTelnetHost;
  const ImageStrip* smallImages = nullptr;  // list 141
  const ImageStrip* stateImages = nullptr;  // list 114
  QWidget* parent = nullptr;

  bool TelephonyOpen() const;
  bool CallExists() const;
};

// The device paths of the ports COM1-COM9 as edited (port to path); written
// to the program's settings on the outermost OK.
using ComDeviceEdits = std::map<int, std::string>;

class CHowToConnectSheet final : public CMyPropertySheet {
 public:
  CHowToConnectSheet(UINT captionId, QWidget* parent, UINT firstPage);
  std::string m_strPlaceAreaCode;
  std::string m_strPrefixCode;
  ComDeviceEdits m_comDevices;
};

// Makes the program's connection sheet the main frame's (command 32831 and
// the session start without an access point).
// The connection sheet over the program's modem database, telephony layer and
// images; false on Cancel.
bool RunProgramConnectionSheet(ConnectionSheetData& data, QWidget* parent);
void RegisterConnectionSheet();

// Runs the connection sheet over data; true on OK (then the ports' device
// paths are written too).
bool RunConnectionSheet(ConnectionSheetData& data, const ConnectionSheetEnv& env);

class CAPList final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 114;
  CAPList(std::vector<CAccessPoint> accessPoints, const ConnectionSheetEnv& env);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;

  std::vector<CAccessPoint> m_accessPoints;

  CStateListView* List() const { return list_; }
  int Selection() const;
  void Select(int row);
  void OnAdd();
  void OnDelete();
  void OnProperties();
  void OnCopy();
  void OnMove(int delta);

 private:
  void FillRow(int row);
  void UpdateButtons();
  bool EditAccessPoint(CAccessPoint& ap);

  const ConnectionSheetEnv& env_;
  QStandardItemModel model_;
  CStateListView* list_ = nullptr;
  std::map<int, QPushButton*> buttons_;
};

class CPlaceSettings final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 20550;
  CPlaceSettings(std::string areaCode, std::string prefix, const ConnectionSheetEnv& env);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  bool DoDataExchange(bool save) override;

  std::string m_strPlaceAreaCode;
  std::string m_strPrefixCode;

 private:
  void FillLocations();
  void OnLocationChosen(int index);
  void OnDialingProperties();

  const ConnectionSheetEnv& env_;
  QComboBox* locations_ = nullptr;
  QPushButton* dialing_ = nullptr;
  QLineEdit* areaCode_ = nullptr;
  QLineEdit* prefix_ = nullptr;
};

// A redial value: any integer 1 to the integer limit is taken as typed; the
// arrows stay within 1-3000.
class RedialSpinBox final : public QSpinBox {
 public:
  explicit RedialSpinBox(QWidget* parent);
  void stepBy(int steps) override;
  // The typed value when it is good; shows the range message otherwise.
  bool Check();
};

class CRedialPage final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 20630;
  CRedialPage(int redial, int interval, int maxCount);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;

  int m_nRedial;
  int m_nRedialInterval;
  int m_nRedialMaxCount;

 private:
  void UpdateEnabling();

  QCheckBox* redial_ = nullptr;
  RedialSpinBox* interval_ = nullptr;
  RedialSpinBox* count_ = nullptr;
  std::vector<QWidget*> dependents_;
};

// The access-point sheet over a copy of one record; true on OK (the record
// then holds every field of the pages).
bool RunAccessPointSheet(CAccessPoint& ap, const ConnectionSheetEnv& env, CHowToConnectSheet* owner, QWidget* parent);

class CAPAdvanced;

class CAPNumber final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 20551;
  CAPNumber(const CAccessPoint& ap, const ConnectionSheetEnv& env, CHowToConnectSheet* owner);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  bool DoDataExchange(bool save) override;

  // The record's fields this page edits, written back on OK.
  CAccessPoint m_ap;
  ComDeviceEdits m_comDevices;  // the ports' paths, the sheet's on OK
  CAPAdvanced* advanced = nullptr;

  void OnRouteChosen();
  void OnModemChosen();
  void OnModemProperties();
  // The modem list editor; the modem combo is filled again after it.
  void OnModemList();
  bool DirectControlSelected() const;
  QString Preview() const;
  bool HasIcon() const;

 private:
  void ApplyRoute();
  void FillModems();
  void UpdatePreview();
  void CheckModem(bool storeId);
  void ClearIcon();

  const ConnectionSheetEnv& env_;
  CHowToConnectSheet* owner_;
  std::unique_ptr<CTapiPages> pages_;
  int devices_ = 0;  // telephony entries before "direct control"
  QLineEdit* name_ = nullptr;
  QComboBox* route_ = nullptr;
  QLineEdit* areaCode_ = nullptr;
  QLineEdit* number_ = nullptr;
  QLabel* preview_ = nullptr;
  QComboBox* modem_ = nullptr;
  QLabel* icon_ = nullptr;
  QPushButton* modemProps_ = nullptr;
  QPushButton* modemList_ = nullptr;
};

class CAPAdvanced final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 20632;
  CAPAdvanced(const CAccessPoint& ap, const ConnectionSheetEnv& env);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool OnKillActive() override;
  bool DoDataExchange(bool save) override;
  void OnReset() override;
  // The country text as shown (the preview of a telephony device uses it).
  std::string CountryText() const;

  std::string m_strTelnetName;
  std::string m_strTelnetPort;
  std::string m_strScript;
  std::string m_strCountryName;
  int m_nDisconnectAfterLogout;
  int route = 0;  // the number page's route, for the Telnet check

 private:
  const ConnectionSheetEnv& env_;
  QComboBox* country_ = nullptr;
  QLabel* countryLabel_ = nullptr;
  QLineEdit* script_ = nullptr;
  QLineEdit* port_ = nullptr;
  QLineEdit* host_ = nullptr;
  QCheckBox* disconnect_ = nullptr;
};

// The direct-control sheet over the modem fields of ap; true on OK.
bool RunDirectControlSheet(CAccessPoint& ap, const qv::IniFile* modemDat, ComDeviceEdits* comDevices, QWidget* parent);

class CModemPage final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 20510;
  CModemPage(const CAccessPoint& ap, const qv::IniFile* modemDat, ComDeviceEdits* comDevices);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool OnKillActive() override;
  bool DoDataExchange(bool save) override;

  CAccessPoint m_ap;  // the modem fields
  int m_nModel = 0;

  void OnModelChosen(int k);
  void OnOwnCommands();

 private:
  void ShowDevice();

  const qv::IniFile* modemDat_;
  ComDeviceEdits* comDevices_;
  std::vector<std::string> models_;
  QComboBox* port_ = nullptr;
  QLineEdit* device_ = nullptr;
  QComboBox* dialType_ = nullptr;
  QComboBox* model_ = nullptr;
  QCheckBox* cd_ = nullptr;
};

class CModemCommandDialog final : public gui::CHelpDialog {
 public:
  CModemCommandDialog(CAccessPoint& ap, QWidget* parent);
  const gui::HelpIdPair* GetHelpIds() const override;
  void accept() override;

 private:
  CAccessPoint& ap_;
  std::vector<std::pair<QLineEdit*, std::string*>> edits_;
};
