// The telephony layer's three dialogs, which the program gives the layer:
// the modem list editor (the devices of the layer's settings file), the
// device configuration editor (speed, flow control, initialisation string,
// speaker) and the dialling-properties dialog (the locations and the current
// one). They edit the layer's files and texts only; the layer checks again.
#pragma once

#include <string>
#include <vector>

#include "platform/telephony/DeviceConfig.h"
#include "shell/gui/base/HelpDialog.h"

class CTapiLine;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

// One [Device<n>] of the layer's settings file.
struct ModemListEntry {
  std::string path;
  std::string lineName;  // CP932
  int speed = 38400;
  int flow = 1;  // 1 CTS/RTS, 2 XON/XOFF, else none
  std::string init = "ATE1Q0V1&C1&D2";
  int permanentId = 0;  // 0: the layer gives one
};

class CModemListDialog final : public gui::CHelpDialog {
 public:
  // file: the layer's settings file.
  CModemListDialog(std::string file, QWidget* parent);
  const gui::HelpIdPair* GetHelpIds() const override;
  void accept() override;

  std::vector<ModemListEntry> m_devices;
  void OnAdd();
  void OnDelete();
  int Current() const;

 private:
  void ShowEntry(int index);
  bool TakeEntry(int index);

  std::string file_;
  int shown_ = -1;
  QListWidget* list_ = nullptr;
  QLineEdit* path_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* speed_ = nullptr;
  QComboBox* flow_ = nullptr;
  QLineEdit* init_ = nullptr;
};

class CDeviceConfigDialog final : public gui::CHelpDialog {
 public:
  CDeviceConfigDialog(const qv::DeviceConfig& config, QWidget* parent);
  const gui::HelpIdPair* GetHelpIds() const override;
  void accept() override;

  qv::DeviceConfig m_config;

 private:
  QComboBox* speed_ = nullptr;
  QComboBox* flow_ = nullptr;
  QLineEdit* init_ = nullptr;
  QComboBox* speaker_ = nullptr;
};

class CDialingDialog final : public gui::CHelpDialog {
 public:
  // file: the layer's settings file with its locations.
  CDialingDialog(std::string file, QWidget* parent);
  const gui::HelpIdPair* GetHelpIds() const override;
  void accept() override;

  QComboBox* Locations() const { return current_; }

 private:
  struct Place {
    std::string section;
    int id = 0;
    std::string name;
    int country = 81;
    std::string areaCode;
    std::string prefix;
    bool pulse = false;
  };
  void ShowPlace(int index);
  void TakePlace(int index);

  std::string file_;
  std::vector<Place> places_;
  std::vector<std::pair<int, std::string>> countries_;  // id, name
  int shown_ = -1;
  QComboBox* current_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* country_ = nullptr;
  QLineEdit* areaCode_ = nullptr;
  QLineEdit* prefix_ = nullptr;
  QCheckBox* pulse_ = nullptr;
};

// Registers the dialogs with a loaded layer and the modem list editor as the
// line's device editor; false when the layer is not loaded.
bool RegisterTelephonyDialogs(CTapiLine& tapi);
// Runs the modem list editor over the layer's file; on OK the layer reads
// its devices again. True on OK.
bool RunModemListEditor(CTapiLine* tapi, QWidget* parent);
