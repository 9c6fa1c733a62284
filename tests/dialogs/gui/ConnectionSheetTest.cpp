// The connection settings' sheets on real widgets, offscreen, over a scratch
// settings file and without the telephony layer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/gui/HowToConnectSheet.h"
#include "dialogs/gui/kit/StateListView.h"
#include "platform/IniFile.h"
#include "platform/Settings.h"
#include "platform/UiServices.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/QtUiServices.h"
#include "support/TempDir.h"

namespace {

// Runs the list, location, redial, access-point and direct-control pages by calling their handlers
// and by sending real mouse and key events. A modal sheet blocks its caller, so each test queues
// the user's part with WhenModal before opening the sheet and checks the returned data afterwards.
// The fixture gives each test its own settings directory and a small modem table, and records
// message boxes instead of showing them. Many checks compare the page's working copy with the
// caller's data, since only OK may carry edits across.
QApplication& App() {
  static int argc = 1;
  static char name[] = "dialogs_connection_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Builds a record that is complete for either kind of route: the Telnet host and port are filled
// in even when the record dials. The serial default keeps it usable without the telephony layer.
CAccessPoint Ap(const char* name, int route = ROUTE_FENICS_3_5, int line = ACCESS_LINE_SERIAL) {
  CAccessPoint ap;
  ap.m_strAPName = name;
  ap.m_nRoute = route;
  ap.m_nLine = line;
  ap.m_strTelnetName = "localhost";
  ap.m_strTelnetPort = "telnet";
  return ap;
}

// Gives the widget's text as CP932 bytes, the form the records store. "?" stands for a widget that
// is neither line edit nor label, and for text that CP932 cannot hold.
std::string Text(QWidget* w) {
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return gui::ToCp932(edit->text()).value_or("?");
  if (auto* label = qobject_cast<QLabel*>(w)) return gui::ToCp932(label->text()).value_or("?");
  return "?";
}

// Redirects process-wide state (environment, settings, UI services and box hook) for one test at a
// time, and puts it back in TearDown.
class ConnectionSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    setenv("QUORVEL_CONFIG_DIR", dir_.path().c_str(), 1);
    // The variable is set first, so that settings opened after the reset use the scratch
    // directory.
    qv::Settings::ResetAppForTesting();
    qv::InstallUiServices(&ui_);
    // Records the text before giving the default answer, so tests can count refusals while no box
    // waits for a click.
    gui::QtUiServices::SetTestHook([this](const gui::BoxRecord& box) {
      boxes_.push_back(gui::ToCp932(box.text).value_or("?"));
      return gui::QtUiServices::DefaultAnswer(box.type);
    });
    // Keys 0 to 3 are consecutive and key 5 follows a gap, which tests where the model list ends.
    // Command strings exist only for key 2.
    modemDat_.Parse(
        "[Name]\n0=Others\n1=Generic\n2=Fast 33600\n3=Slow\n5=After the gap\n"
        "[Init3]\n2=ATX3\n[V42]\n2=&Q5\n[MNP]\n2=&Q6\n[Compress]\n2=%C1\n[NoCompress]\n2=%C0\n");
    env_.modemDat = &modemDat_;
  }
  void TearDown() override {
    // The hook captures the fixture and the services live in it, so both are taken out before the
    // fixture is destroyed.
    gui::QtUiServices::SetTestHook(nullptr);
    qv::InstallUiServices(nullptr);
    unsetenv("QUORVEL_CONFIG_DIR");
    qv::Settings::ResetAppForTesting();
  }
  // The next modal dialog to open gets action (its loop runs it).
  static void WhenModal(std::function<void(QWidget*)> action) {
    // The timer fires inside the dialog's loop, so this has to be called before the dialog opens;
    // calls may be nested for a dialog opened from another one.
    QTimer::singleShot(0, [action] {
      QWidget* modal = QApplication::activeModalWidget();
      ASSERT_NE(modal, nullptr);
      action(modal);
    });
  }
  // For the OK button's effect; the widget must be a QDialog, as the cast is not checked.
  static void Accept(QWidget* modal) { static_cast<QDialog*>(modal)->accept(); }

  qvtest::TempDir dir_;
  gui::QtUiServices ui_;
  std::vector<std::string> boxes_;
  // env_ points to this table, so the two share the fixture's lifetime.
  qv::IniFile modemDat_;
  ConnectionSheetEnv env_;
};

// The list page on a shown sheet.
struct ListFixture {
  // The list is built before the sheet because members are initialised in declaration order;
  // AddPage then gets a finished page.
  ListFixture(std::vector<CAccessPoint> aps, const ConnectionSheetEnv& env)
      : list(std::move(aps), env), sheet(1044, nullptr, 0) {
    sheet.AddPage(&list);
    sheet.show();
  }
  bool Enabled(int id) const { return list.Control(id)->isEnabled(); }
  CAPList list;  // outlives the sheet
  CHowToConnectSheet sheet;
};

// The list goes from A, B, C to A, B by the delete, to B, A by the move and to B, A, Copy by the
// copy and rename. The later indexes depend on this order.
TEST_F(ConnectionSheetTest, ListDeleteMoveToggleCopyAndRename) {
  ListFixture f({Ap("A"), Ap("B"), Ap("C")}, env_);
  // The clicks and the label editor's focus need a window that is really on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.sheet));
  EXPECT_FALSE(f.Enabled(121)) << "nothing selected yet";
  f.list.Select(0);
  // 153 goes off on the first row and 154 on the last, the ends past which a record can't move.
  EXPECT_FALSE(f.Enabled(153));
  EXPECT_TRUE(f.Enabled(154));
  f.list.Select(2);
  EXPECT_TRUE(f.Enabled(153));
  EXPECT_FALSE(f.Enabled(154));

  f.list.OnDelete();  // the last: the new last is selected
  ASSERT_EQ(f.list.m_accessPoints.size(), 2u);
  EXPECT_EQ(f.list.Selection(), 1);
  f.list.OnMove(-1);
  EXPECT_EQ(f.list.m_accessPoints[0].m_strAPName, "B");
  EXPECT_EQ(f.list.Selection(), 0) << "the moved record stays selected";

  // A click on the state image toggles Enable.
  CStateListView* view = f.list.List();
  const QModelIndex first = view->model()->index(0, 0);
  // Item views take mouse input on their viewport, and the centre of the state image hits the
  // toggle and not the label.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->StateImageRect(first).center());
  EXPECT_EQ(f.list.m_accessPoints[0].m_nEnable, 0);
  EXPECT_EQ(first.data(CStateListView::kStateRole).toInt(), CStateListView::kStateOff);

  // Copy: appended, selected, its label edited; Enter renames the copy only.
  f.list.OnCopy();
  ASSERT_EQ(f.list.m_accessPoints.size(), 3u);
  EXPECT_EQ(f.list.Selection(), 2);
  ASSERT_TRUE(view->IsEditingLabel());
  // The label editor has no name to look it up by here; it is found as the widget holding the
  // focus.
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("Copy"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the edit commits queued
  EXPECT_EQ(f.list.m_accessPoints[2].m_strAPName, "Copy");
  EXPECT_EQ(f.list.m_accessPoints[0].m_strAPName, "B");

  // F2 then Esc changes nothing; an edit ended empty keeps the name.
  f.list.Select(1);
  QTest::keyClick(view, Qt::Key_F2);
  ASSERT_TRUE(view->IsEditingLabel());
  editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("Lost"));
  QTest::keyClick(editor, Qt::Key_Escape);
  // Gives a queued commit its chance to run, so the check would catch an Escape that still stored
  // "Lost".
  QApplication::processEvents();
  EXPECT_EQ(f.list.m_accessPoints[1].m_strAPName, "A");
  QTest::keyClick(view, Qt::Key_F2);
  editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->clear();
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the edit commits queued
  EXPECT_EQ(f.list.m_accessPoints[1].m_strAPName, "A");
  // The view must show the old name too, not the empty text from the editor.
  EXPECT_EQ(view->model()->index(1, 0).data().toString(), QStringLiteral("A"));
}

TEST_F(ConnectionSheetTest, DeletingTheOnlyRecordLeavesNothingSelected) {
  ListFixture f({Ap("Only")}, env_);
  f.list.Select(0);
  f.list.OnDelete();
  EXPECT_TRUE(f.list.m_accessPoints.empty());
  EXPECT_EQ(f.list.Selection(), -1);
  // These commands act on a selected record, so they go off when none is left; 123 works on an
  // empty list and stays on.
  for (int id : {121, 152, 286, 153, 154}) EXPECT_FALSE(f.Enabled(id)) << id;
  EXPECT_TRUE(f.Enabled(123));
}

// Two modal levels: the outer action works on the connection sheet, and the inner one accepts the
// access-point sheet that OnAdd opens.
TEST_F(ConnectionSheetTest, CancelAfterAddingKeepsTheListAndRemembersThePage) {
  CConnectionSettings settings;
  settings.Add(Ap("Saved"));
  WhenModal([](QWidget* modal) {
    auto* sheet = dynamic_cast<CHowToConnectSheet*>(modal);
    ASSERT_NE(sheet, nullptr);
    auto* list = dynamic_cast<CAPList*>(sheet->GetPage(0));
    WhenModal([](QWidget* apSheet) {
      EXPECT_EQ(apSheet->objectName(), QStringLiteral("AccessPointSheet"));
      Accept(apSheet);
    });
    list->OnAdd();
    // The sheet edits its own copy: it holds two records here, while settings still has one after
    // the cancel.
    EXPECT_EQ(list->m_accessPoints.size(), 2u);
    // The sheet was accepted unedited, so the new record carries its default name.
    EXPECT_EQ(gui::FromCp932(list->m_accessPoints[1].m_strAPName), QString::fromUtf8("新しいｱｸｾｽﾎﾟｲﾝﾄ"));
    EXPECT_EQ(list->Selection(), 1);
    sheet->SetActivePage(2);
    sheet->reject();
  });
  EXPECT_FALSE(settings.EditConnectionSettings([this](ConnectionSheetData& d) { return RunConnectionSheet(d, env_); }));
  EXPECT_EQ(settings.GetCount(), 1);
  // The page index is stored even though the edit was refused; only the record list is left as it
  // was.
  EXPECT_EQ(settings.m_nPropertyPage, 2);
}

// Follows values from the data to the page, from the page to the sheet on a page change, and from
// the sheet back to the data on OK.
TEST_F(ConnectionSheetTest, LocationValuesPassThroughTheSheetAndOkTakesThemBack) {
  ConnectionSheetData data;
  data.placeAreaCode = "03";
  data.propertyPage = 1;  // the location page first
  WhenModal([](QWidget* modal) {
    auto* sheet = static_cast<CHowToConnectSheet*>(modal);
    CMyPropertyPage* place = sheet->GetActivePage();
    ASSERT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_EQ(Text(place->Control(603)), "03");
    static_cast<QLineEdit*>(place->Control(603))->setText(QStringLiteral("06"));
    static_cast<QLineEdit*>(place->Control(604))->setText(QStringLiteral("0,"));
    sheet->SetActivePage(2);
    EXPECT_EQ(sheet->m_strPlaceAreaCode, "06") << "copied to the sheet on leaving";
    // click runs the same path as a user's click and turns redial on, which comes back as 1.
    static_cast<QCheckBox*>(sheet->GetPage(2)->Control(116))->click();
    sheet->accept();
  });
  ASSERT_TRUE(RunConnectionSheet(data, env_));
  EXPECT_EQ(data.placeAreaCode, "06");
  EXPECT_EQ(data.prefixCode, "0,");
  EXPECT_EQ(data.redial, 1);
  // The page active at OK is remembered: it opened on 1 and was closed on 2.
  EXPECT_EQ(data.propertyPage, 2);
}

TEST_F(ConnectionSheetTest, TelnetRouteDisablesTheModemAndStoresLineTwo) {
  // Stands in only as the source of the user's own area code, 06, against which the dialled number
  // is worked out.
  CHowToConnectSheet owner(1044, nullptr, 0);
  owner.m_strPlaceAreaCode = "06";
  CAccessPoint ap = Ap("Dial", ROUTE_FENICS_3_5, ACCESS_LINE_TAPI);  // no layer: becomes direct control
  ap.m_strAreaCode = "03";
  ap.m_strPhoneNumber = "1234-5678";
  WhenModal([this](QWidget* modal) {
    auto* sheet = static_cast<CMyPropertySheet*>(modal);
    auto* number = dynamic_cast<CAPNumber*>(sheet->GetPage(0));
    ASSERT_NE(number, nullptr);
    auto* modem = static_cast<QComboBox*>(number->Control(259));
    EXPECT_EQ(modem->count(), 1) << "only direct control without the layer";
    EXPECT_TRUE(number->DirectControlSelected());
    // The record's area 03 differs from the own area 06, so the long-distance 0 and the area are
    // dialled first: "0", "3", then the number.
    EXPECT_EQ(Text(number->Control(159)), "0 3 1234-5678");
    static_cast<QLineEdit*>(number->Control(603))->setText(QStringLiteral("06"));
    EXPECT_EQ(Text(number->Control(159)), "1234-5678") << "the own area code needs no prefix";

    auto* route = static_cast<QComboBox*>(number->Control(154));
    route->setCurrentIndex(ROUTE_TELNET);
    // Setting the index in code doesn't send activated; the page switches to Telnet mode on that
    // signal.
    emit route->activated(ROUTE_TELNET);
    // Modem, number and area fields mean nothing on a Telnet route, and the dialled number shown
    // goes blank with them.
    for (int id : {259, 157, 603, 160}) EXPECT_FALSE(number->Control(id)->isEnabled()) << id;
    EXPECT_EQ(Text(number->Control(159)), "");

    // Without the layer the country list is off; an empty host keeps the page.
    sheet->SetActivePage(1);
    auto* advanced = sheet->GetPage(1);
    EXPECT_FALSE(advanced->Control(1001)->isEnabled());
    static_cast<QLineEdit*>(advanced->Control(385))->clear();
    // The page refuses to be left, so accept leaves the sheet open and one message appears.
    sheet->accept();
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(gui::FromCp932(boxes_[0]), QString::fromUtf8("ﾎｽﾄ名とﾎﾟｰﾄ番号を確認してください。"));
    static_cast<QLineEdit*>(advanced->Control(385))->setText(QStringLiteral("127.0.0.1"));
    static_cast<QLineEdit*>(advanced->Control(389))->setText(QStringLiteral("70000"));
    sheet->accept();
    // boxes_ is not cleared in between, so the second refusal makes the count 2.
    EXPECT_EQ(boxes_.size(), 2u) << "a port outside 1-65535";
    static_cast<QLineEdit*>(advanced->Control(389))->setText(QStringLiteral("2323"));
    sheet->accept();
  });
  ASSERT_TRUE(RunAccessPointSheet(ap, env_, &owner, nullptr));
  EXPECT_EQ(ap.m_nRoute, ROUTE_TELNET);
  // The record came in with a TAPI line; the Telnet route decides the line stored on OK.
  EXPECT_EQ(ap.m_nLine, ACCESS_LINE_TELNET);
  EXPECT_EQ(ap.m_strTelnetName, "127.0.0.1");
  EXPECT_EQ(ap.m_strTelnetPort, "2323");

  // Cancel writes nothing back.
  const CAccessPoint before = ap;
  WhenModal([](QWidget* modal) {
    auto* number = static_cast<CMyPropertySheet*>(modal)->GetPage(0);
    static_cast<QLineEdit*>(number->Control(156))->setText(QStringLiteral("Changed"));
    static_cast<QDialog*>(modal)->reject();
  });
  EXPECT_FALSE(RunAccessPointSheet(ap, env_, &owner, nullptr));
  EXPECT_EQ(ap.m_strAPName, before.m_strAPName);
}

// Choosing a model copies its command strings into the page's record, while editing the commands
// by hand moves the choice back to entry 0.
TEST_F(ConnectionSheetTest, ModelFillsTheCommandsAndOwnCommandsSwitchBack) {
  CAccessPoint ap = Ap("Modem");
  ap.m_strModemName = "Slow";
  ap.m_nPort = 3;
  WhenModal([this](QWidget* modal) {
    auto* page = dynamic_cast<CModemPage*>(static_cast<CMyPropertySheet*>(modal)->GetPage(0));
    ASSERT_NE(page, nullptr);
    auto* model = static_cast<QComboBox*>(page->Control(259));
    ASSERT_EQ(model->count(), 4) << "the gap after key 3 ends the list";
    // "Slow" is key 3 and the list follows the keys, so it is found at index 3.
    EXPECT_EQ(model->currentIndex(), 3);
    // Entries 0 and 1 show fixed labels instead of the table's "Others" and "Generic".
    EXPECT_EQ(model->itemText(0), QString::fromUtf8("自分で設定"));
    EXPECT_EQ(model->itemText(1), QString::fromUtf8("一覧にない機種"));
    EXPECT_EQ(Text(page->Control(69190)), "/dev/ttyS2") << "COM3's device";
    // Index 2 is key 2. ATX3 and %C0 come from that key's sections; ATZ has no entry in this
    // table.
    model->setCurrentIndex(2);
    emit model->activated(2);
    EXPECT_EQ(page->m_ap.m_strInit1, "ATZ");
    EXPECT_EQ(page->m_ap.m_strInit3, "ATX3");
    EXPECT_EQ(page->m_ap.m_strNoCompress, "%C0");

    // Own commands: a control byte is refused, then OK selects entry 0.
    WhenModal([this](QWidget* dialog) {
      // Control 103 holds the first init string. The escape character in it is refused with one
      // message and the dialog stays open; the plain command then passes.
      auto* init1 = static_cast<QLineEdit*>(static_cast<gui::CHelpDialog*>(dialog)->Control(103));
      init1->setText(QStringLiteral("AT\x1b"));
      Accept(dialog);
      EXPECT_EQ(boxes_.size(), 1u);
      EXPECT_TRUE(dialog->isVisible());
      init1->setText(QStringLiteral("AT&F"));
      Accept(dialog);
    });
    page->OnOwnCommands();
    EXPECT_EQ(model->currentIndex(), 0);
    Accept(modal);
  });
  ASSERT_TRUE(RunDirectControlSheet(ap, &modemDat_, nullptr, nullptr));
  EXPECT_EQ(ap.m_strInit1, "AT&F");
  EXPECT_EQ(ap.m_nPort, 3);
  // Only the first string was edited by hand; the model's third one is kept when the choice
  // returns to entry 0.
  EXPECT_EQ(ap.m_strInit3, "ATX3");
  // The stored name is the table's key 0 text, not the label shown in the list.
  EXPECT_EQ(ap.m_strModemName, "Others");
}

// Device paths are collected in a map from port number to path. Each level adds its own on OK, and
// only the connection sheet's OK writes them to the settings.
TEST_F(ConnectionSheetTest, APortsDeviceIsKeptAsTypedWithAWarningAndWrittenOnTheOutermostOk) {
  ComDeviceEdits edits;
  CAccessPoint ap = Ap("Modem");
  ap.m_nPort = 1;
  WhenModal([this](QWidget* modal) {
    auto* page = static_cast<CMyPropertySheet*>(modal)->GetPage(0);
    auto* device = static_cast<QLineEdit*>(page->Control(69190));
    // The selected path is replaced by real key strokes, so the field sees typing and not a value
    // set in code.
    device->selectAll();
    QTest::keyClicks(device, QString::fromStdString(dir_.file("no-such-tty")));
    Accept(modal);
    EXPECT_EQ(boxes_.size(), 1u) << "a path that is no character device";
    EXPECT_FALSE(modal->isVisible()) << "the path is kept all the same";
  });
  ASSERT_TRUE(RunDirectControlSheet(ap, &modemDat_, &edits, nullptr));
  // The key is the record's port, 1.
  ASSERT_EQ(edits.count(1), 1u);
  EXPECT_EQ(edits[1], dir_.file("no-such-tty"));
  WhenModal([](QWidget* modal) {
    auto* device = static_cast<QLineEdit*>(static_cast<CMyPropertySheet*>(modal)->GetPage(0)->Control(69190));
    // These strokes change the field only; the map handed in must still hold the path from the
    // accepted run.
    QTest::keyClicks(device, QStringLiteral("-dropped"));
    static_cast<QDialog*>(modal)->reject();
  });
  EXPECT_FALSE(RunDirectControlSheet(ap, &modemDat_, &edits, nullptr));
  EXPECT_EQ(edits[1], dir_.file("no-such-tty")) << "Cancel drops this level's paths";

  // The connection sheet writes the edited paths on its OK only.
  ConnectionSheetData data;
  WhenModal([](QWidget* modal) {
    auto* sheet = static_cast<CHowToConnectSheet*>(modal);
    sheet->m_comDevices[2] = "/dev/ttyUSB0";
    sheet->reject();
  });
  EXPECT_FALSE(RunConnectionSheet(data, env_));
  // The edited path was in the sheet's map, so its absence here shows that cancelling writes
  // nothing.
  EXPECT_FALSE(qv::Settings::App().Has("Settings", "ComDevice2"));
  WhenModal([](QWidget* modal) {
    auto* sheet = static_cast<CHowToConnectSheet*>(modal);
    sheet->m_comDevices[2] = "/dev/ttyUSB0";
    sheet->accept();
  });
  EXPECT_TRUE(RunConnectionSheet(data, env_));
  // Port 2 is stored under "ComDevice2": the port number is part of the key.
  EXPECT_EQ(qv::Settings::App().GetString("Settings", "ComDevice2"), "/dev/ttyUSB0");
}

// The page starts with redial off, an interval of 60 and a count of 3. It is declared before the
// sheet, so the sheet goes first when the test ends.
TEST_F(ConnectionSheetTest, RedialKeepsLargeValuesAndRefusesBelowOne) {
  CRedialPage page(0, 60, 3);
  CMyPropertySheet sheet(1044);
  sheet.AddPage(&page);
  sheet.show();
  auto* redial = static_cast<QCheckBox*>(page.Control(116));
  auto* interval = static_cast<QSpinBox*>(page.Control(350));
  EXPECT_FALSE(interval->isEnabled());
  redial->click();
  // Interval and count can be edited only while redial is ticked.
  EXPECT_TRUE(interval->isEnabled());
  EXPECT_TRUE(page.Control(356)->isEnabled());

  // Typed into the spin box's inner line edit, since a value above the arrows' range is allowed
  // when typed.
  interval->findChild<QLineEdit*>()->setText(QStringLiteral("5000"));
  // Leaving the page is what reads and checks the field; a true result means the value was stored.
  EXPECT_TRUE(page.OnKillActive());
  EXPECT_EQ(page.m_nRedialInterval, 5000);
  // One step up from 5000 brings the value back to the arrows' upper end.
  interval->stepBy(1);
  EXPECT_EQ(interval->value(), 3000) << "the arrows stay within 1-3000";
  for (const char* bad : {"0", "-1"}) {
    boxes_.clear();
    interval->findChild<QLineEdit*>()->setText(QString::fromLatin1(bad));
    EXPECT_FALSE(page.OnKillActive()) << bad;
    ASSERT_EQ(boxes_.size(), 1u) << bad;
    // The message names the largest value allowed when typing, not the 3000 of the arrows.
    EXPECT_NE(boxes_[0].find("2147483647"), std::string::npos) << boxes_[0];
  }
  // A refused value is never stored, so the last good one remains.
  EXPECT_EQ(page.m_nRedialInterval, 5000);
}

}  // namespace
