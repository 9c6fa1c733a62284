// The connection pages over the real telephony layer, loaded from the build
// tree: a modem added through the modem list editor on a pseudo-terminal
// whose far side is the simulated host's modem, its check and icon, the
// number as the layer dials it, and the dialling-properties dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/gui/HowToConnectSheet.h"
#include "dialogs/gui/TelephonyDialogs.h"
#include "line/TapiLine.h"
#include "nifsim/Sim.h"
#include "platform/Settings.h"
#include "platform/UiServices.h"
#include "platform/telephony/TelephonyApi.h"
#include "platform/telephony/TelephonyStore.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "shell/gui/base/QtUiServices.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

// Tests the access-point pages with the telephony library loaded and with it absent. SetUp writes
// a telephony store with one dead modem and two locations, which the layer reads when loaded; the
// first test adds a live modem through the dialogs, lets the page check it and then changes the
// location. The library is loaded before the dialogs are registered with it, and TearDown removes
// the hooks before unloading. The application is created once and shared by the tests.
QApplication& App() {
  static int argc = 1;
  static char name[] = "dialogs_connection_telephony_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Full path of the library in the build tree, so the tests don't depend on an installed one.
const std::string kLayer = std::string(QUORVEL_TELEPHONY_DIR) + "/" + qv::kTelephonyLibraryName;

// Queues the action for the next modal loop. It must be armed before the call that opens the
// dialog, because that call doesn't return until the dialog closes.
void WhenModal(std::function<void(QWidget*)> action) {
  QTimer::singleShot(0, [action] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    action(modal);
  });
}

// For labels only, as the cast is unchecked; "?" marks text CP932 cannot hold.
std::string Shown(QWidget* label) { return gui::ToCp932(static_cast<QLabel*>(label)->text()).value_or("?"); }

class ConnectionTelephonyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    setenv("QUORVEL_CONFIG_DIR", dir_.path().c_str(), 1);
    // Comes before the telephony store is written, so both the settings and the store path follow
    // the scratch directory.
    qv::Settings::ResetAppForTesting();
    qv::InstallUiServices(&ui_);
    gui::QtUiServices::SetTestHook([this](const gui::BoxRecord& box) {
      boxes_.push_back(gui::ToCp932(box.text).value_or("?"));
      return gui::QtUiServices::DefaultAnswer(box.type);
    });
    // One modem that is not there; two locations, Tokyo (area 3) current.
    qv::Settings s(qv::TelephonyStore::DefaultPath());
    s.Batch([&] {
      s.WriteInt(qv::TelephonyStore::kGeneral, "Devices", 1);
      // The path names no file, so checking this device must fail and give a message.
      s.WriteString(qv::TelephonyStore::DeviceSection(0), "Path", dir_.file("no-such-tty"));
      s.WriteString(qv::TelephonyStore::DeviceSection(0), "LineName", "Gone");
      s.WriteInt(qv::TelephonyStore::kGeneral, "Locations", 2);
      s.WriteInt(qv::TelephonyStore::kGeneral, "CurrentLocation", 1);
      // Location id and area code, without the leading 0: 3 for Tokyo and 6 for Osaka.
      const std::pair<int, const char*> places[] = {{1, "3"}, {2, "6"}};
      for (int i = 0; i < 2; ++i) {
        const std::string sec = qv::TelephonyStore::LocationSection(i);
        s.WriteInt(sec, "Id", places[i].first);
        s.WriteString(sec, "Name", i == 0 ? "Tokyo" : "Osaka");
        s.WriteInt(sec, "Country", 81);
        s.WriteString(sec, "AreaCode", places[i].second);
        s.WriteString(sec, "OutsidePrefix", "");
      }
    });
    images_ = std::make_unique<ImageLists>();
    images_->Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
    env_.smallImages = &images_->smallList;
    env_.tapi = &tapi_;
  }
  void TearDown() override {
    // The hooks are looked up in the library itself, so they are cleared while it is still loaded.
    // Without the library the lookup finds nothing and the step is passed over.
    if (auto* set = reinterpret_cast<qv::QvtelSetDialogHooksFn*>(tapi_.Symbol("qvtelSetDialogHooks"))) set(nullptr);
    tapi_.UnloadTapi();
    gui::QtUiServices::SetTestHook(nullptr);
    qv::InstallUiServices(nullptr);
    unsetenv("QUORVEL_CONFIG_DIR");
    qv::Settings::ResetAppForTesting();
  }

  qvtest::TempDir dir_;
  gui::QtUiServices ui_;
  std::vector<std::string> boxes_;
  std::unique_ptr<ImageLists> images_;  // pixmaps wait for the application
  // env_ holds its address, so the pages use this same object, loaded or not.
  CTapiLine tapi_;
  ConnectionSheetEnv env_;
};

// The page first shows the number as dialled from Tokyo, where area 3 is local, then from Osaka,
// where it is not, and the two must differ.
TEST_F(ConnectionTelephonyTest, AModemAddedInTheListIsCheckedAndDialsAsTheLayerTranslates) {
  nifsim::SimOptions options;
  // The host is reached through one pseudo-terminal only, the path later typed in as the modem's
  // device.
  options.telnet = false;
  options.ptyLines = 1;
  options.bound = 30s;
  nifsim::Sim sim(nifsim::World{}, options);
  tapi_.SetLibraryPath(kLayer);
  ASSERT_TRUE(tapi_.LoadTapi());
  ASSERT_TRUE(RegisterTelephonyDialogs(tapi_));

  CAccessPoint ap;
  ap.m_nLine = ACCESS_LINE_TAPI;
  ap.m_strAreaCode = "3";
  ap.m_strPhoneNumber = "12345678";
  std::string local, afterMove;
  WhenModal([&](QWidget* modal) {
    auto* sheet = static_cast<CMyPropertySheet*>(modal);
    auto* number = dynamic_cast<CAPNumber*>(sheet->GetPage(0));
    ASSERT_NE(number, nullptr);
    auto* modem = static_cast<QComboBox*>(number->Control(259));
    ASSERT_EQ(modem->count(), 2) << "the declared device, then direct control";

    // Armed before the click on 161, which blocks while the list editor is open.
    WhenModal([&](QWidget* dialog) {
      auto* list = dynamic_cast<CModemListDialog*>(dialog);
      ASSERT_NE(list, nullptr);
      list->OnAdd();
      static_cast<QLineEdit*>(list->Control(1104))->setText(QString::fromStdString(sim.ptyPath(0)));
      static_cast<QLineEdit*>(list->Control(1105))->setText(QStringLiteral("Sim modem"));
      list->accept();
    });
    static_cast<QPushButton*>(number->Control(161))->click();
    // The list now reads "Gone", "Sim modem", direct control, so the new modem is at index 1.
    ASSERT_EQ(modem->count(), 3) << "the new device comes after the first";
    EXPECT_EQ(modem->itemText(1), QStringLiteral("Sim modem"));
    EXPECT_FALSE(boxes_.empty()) << "the first device, which is not there, is reported";
    // Drops the message about the dead modem, so the next check sees only what selecting the new
    // one causes.
    boxes_.clear();
    modem->setCurrentIndex(1);
    // The signal makes the page check the chosen device; no message and a nonzero id mean it
    // answered.
    emit modem->activated(1);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_NE(number->m_ap.m_dwTAPIPermanentLineID, 0u) << "the check stores the device's id";
    EXPECT_TRUE(number->HasIcon());
    local = Shown(number->Control(159));

    // Osaka becomes current: the same number is now a call to another area.
    WhenModal([](QWidget* dialog) {
      auto* dialing = dynamic_cast<CDialingDialog*>(dialog);
      ASSERT_NE(dialing, nullptr);
      dialing->Locations()->setCurrentIndex(1);
      dialing->accept();
    });
    const auto& api = tapi_.api();
    // Opens the dialling dialog through the layer's own call, which returns 0 on success after the
    // queued action has picked Osaka.
    ASSERT_EQ(api.lineTranslateDialog(tapi_.GetLineApp(), 0, CTapiLine::kApiVersion, 0, nullptr), 0);
    static_cast<QLineEdit*>(number->Control(157))->setText(QStringLiteral("12345678"));
    // Activating the page again makes it work out the number for the new current location.
    number->OnSetActive();
    afterMove = Shown(number->Control(159));
    sheet->accept();
  });
  ASSERT_TRUE(RunAccessPointSheet(ap, env_, nullptr, nullptr));
  EXPECT_EQ(ap.m_nLine, ACCESS_LINE_TAPI);
  EXPECT_NE(ap.m_dwTAPIPermanentLineID, 0u);
  EXPECT_FALSE(local.empty());
  EXPECT_NE(local, afterMove);
  EXPECT_NE(afterMove.find('3'), std::string::npos) << afterMove;
  // A fresh store object reads the file, so the location and the modem are shown to be saved and
  // not just held by the layer. Row 1 in the dialog is the location with id 2.
  qv::TelephonyStore store(qv::TelephonyStore::DefaultPath());
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(store.currentLocationId(), 2u);
  ASSERT_EQ(store.devices().size(), 2u);
  EXPECT_EQ(store.devices()[1].path, sim.ptyPath(0));
}

// The failed load leaves the layer unavailable to each page, which must fall back to direct
// control and switch off what needs the layer.
TEST_F(ConnectionTelephonyTest, WithoutTheLayerOnlyDirectControlAndNoLists) {
  tapi_.SetLibraryPath(dir_.file("no-such-layer.so"));
  EXPECT_FALSE(tapi_.LoadTapi());
  // The pages are declared before the sheet that uses them, so they are destroyed after it.
  CAPList list({}, env_);
  CPlaceSettings place("", "", env_);
  CHowToConnectSheet sheet(1044, nullptr, 1);
  sheet.AddPage(&list);
  sheet.AddPage(&place);
  sheet.show();
  sheet.SetActivePage(1);
  EXPECT_FALSE(place.Control(1009)->isEnabled());
  EXPECT_FALSE(place.Control(1003)->isEnabled());
  CAccessPoint ap;
  ap.m_nLine = ACCESS_LINE_TAPI;
  // A configuration block over the limit is taken as damaged.
  ap.m_dwTAPISizeDeviceConfig = CConnectionSettings::kMaxDeviceConfig + 1;
  ap.m_deviceConfig.assign(ap.m_dwTAPISizeDeviceConfig + 1, 'x');
  WhenModal([](QWidget* modal) {
    auto* number = static_cast<CMyPropertySheet*>(modal)->GetPage(0);
    // With no layer there are no devices to list; direct control is the one entry.
    EXPECT_EQ(static_cast<QComboBox*>(number->Control(259))->count(), 1);
    EXPECT_FALSE(number->Control(161)->isEnabled());
    static_cast<CMyPropertySheet*>(modal)->SetActivePage(1);
    EXPECT_FALSE(static_cast<CMyPropertySheet*>(modal)->GetPage(1)->Control(1001)->isEnabled());
    static_cast<QDialog*>(modal)->accept();
  });
  ASSERT_TRUE(RunAccessPointSheet(ap, env_, &sheet, nullptr));
  // Accepting without a change still turns the TAPI line into a serial one, since direct control
  // is the entry selected.
  EXPECT_EQ(ap.m_nLine, ACCESS_LINE_SERIAL);
  EXPECT_EQ(ap.m_dwTAPISizeDeviceConfig, 0u);
  EXPECT_TRUE(ap.m_deviceConfig.empty());
}

}  // namespace
