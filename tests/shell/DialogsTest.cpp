// The dialog bases' context help, the login dialog, the about box and the
// event-log view, on real widgets offscreen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/Settings.h"
#include "platform/UiServices.h"
#include "shell/gui/AboutBox.h"
#include "shell/gui/EventLogView.h"
#include "shell/gui/LoginDialog.h"
#include "shell/gui/base/HelpDialog.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/NifDoc.h"
#include "store/ViewHints.h"
#include "support/TempDir.h"

namespace {

// Creates the application on the first call and returns the same one afterwards. The argument
// variables are static because QApplication keeps referring to them.
QApplication& App() {
  static int argc = 1;
  static char name[] = "shell_dialog_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's own statics may go first at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Lets a test prove that the login dialog leaves the current directory as it was. The result is
// empty if the directory cannot be read.
std::string Cwd() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// A help dialog of three controls, two of them in its table.
class ThreeControls final : public gui::CHelpDialog {
 public:
  ThreeControls() {
    // The fields are stacked 30 pixels apart, at y = 10, 40 and 70, and end at x = 110. That
    // leaves the lower right of the dialog free for a hit test on no control.
    for (int id : {1001, 1002, 1003}) {
      auto* edit = new QLineEdit(this);
      edit->setGeometry(10, 10 + (id - 1001) * 30, 100, 24);
      gui::SetControlId(edit, id);
    }
    resize(200, 120);
  }
  const gui::HelpIdPair* GetHelpIds() const override {
    // Control 1003 is left out of the table so that its help id has to come from the fallback. The
    // pair of zeros ends the table.
    static const gui::HelpIdPair table[] = {{1001, 5001}, {1002, 5002}, {0, 0}};
    return table;
  }
};

// Gives each test a temporary data folder and help folder and answers message boxes without a
// user. The boxes' texts are collected in boxes_ for the tests that expect a warning.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // The application settings are shared by the whole process, and several tests write
    // RecentUserID, so each test starts from a reset.
    qv::Settings::ResetAppForTesting();
    gui::SetHelpFolder(QString::fromStdString(dir_.file("help")));
    QDir().mkpath(QString::fromStdString(dir_.file("help")));
    qv::InstallUiServices(&ui_);
    // Every box is recorded and given its default answer at once; a real box would wait for a
    // click that never comes.
    gui::QtUiServices::SetTestHook([this](const gui::BoxRecord& box) {
      boxes_.push_back(box.text);
      return gui::QtUiServices::DefaultAnswer(box.type);
    });
  }
  // The hook captures this fixture and ui_ is one of its members, so both must be withdrawn before
  // the fixture is destroyed.
  void TearDown() override {
    gui::QtUiServices::SetTestHook(nullptr);
    qv::InstallUiServices(nullptr);
  }
  // Writes the help text where it is looked up: a file named after the decimal help id in the help
  // folder.
  void Topic(DWORD id, const char* html) {
    qvtest::WriteFileBytes(dir_.file("help/" + std::to_string(id) + ".html"), html);
  }
  std::string Data() const { return dir_.file("data"); }
  // Makes empty folders below the data folder. The names are passed on as raw bytes, so they need
  // not be valid UTF-8.
  void Folders(const std::vector<std::string>& names) {
    for (const std::string& name : names) std::filesystem::create_directories(Data() + "/" + name);
  }

  qvtest::TempDir dir_;
  gui::QtUiServices ui_;
  std::vector<QString> boxes_;
};

TEST_F(DialogsTest, HelpIdsComeFromTheTableElseTheControlIdPlus0x10000) {
  // The entry for 200 stands after the closing pair of zeros and must not be found, so 200 falls
  // back to 200 + 0x10000. Control 0 gives 0 and not 0x10000.
  static const gui::HelpIdPair table[] = {{104, 9104}, {116, 9116}, {0, 0}, {200, 9200}};
  struct Case {
    DWORD control;
    DWORD help;
  } cases[] = {{104, 9104}, {116, 9116}, {200, 200 + 0x10000}, {1, 0x10001}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(gui::HelpIdOf(table, c.control), c.help) << c.control;
}

TEST_F(DialogsTest, F1RightClickAndWhatsThisShowTheControlsTopic) {
  Topic(5001, "<p>first field</p>");
  // Topics exist for 5001 and for the fallback id of 1003, but not for 5002, which the test uses
  // to get the answer for a missing topic.
  Topic(0x10000 + 1003, "<p>third field</p>");
  ThreeControls dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* first = static_cast<QLineEdit*>(dialog.Control(1001));
  auto* second = static_cast<QLineEdit*>(dialog.Control(1002));
  auto* third = static_cast<QLineEdit*>(dialog.Control(1003));
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);

  first->setFocus();
  QTest::keyClick(first, Qt::Key_F1);
  EXPECT_EQ(dialog.LastHelpId(), 5001u);
  EXPECT_EQ(dialog.LastHelpText(), QStringLiteral("<p>first field</p>"));

  // Not in the table: looked up as id + 0x10000, by a right click.
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), third->mapToGlobal(QPoint(5, 5)));
  // sendEvent delivers the event directly, so the result can be checked on the next line without
  // running the event loop.
  QApplication::sendEvent(third, &rightClick);
  EXPECT_EQ(dialog.LastHelpId(), 0x10000u + 1003);
  EXPECT_EQ(dialog.LastHelpText(), QStringLiteral("<p>third field</p>"));

  // What's This mode, then a click on the second control: it has no topic.
  QHelpEvent whatsThis(QEvent::WhatsThis, QPoint(3, 3), second->mapToGlobal(QPoint(3, 3)));
  QApplication::sendEvent(second, &whatsThis);
  // The id is still found through the table although there is no text for it; only the text shown
  // is the replacement.
  EXPECT_EQ(dialog.LastHelpId(), 5002u);
  EXPECT_EQ(dialog.LastHelpText(), QStringLiteral("ﾍﾙﾌﾟはありません"));

  // The hit test: a point on a control, and one on no control.
  EXPECT_EQ(dialog.HelpIdAt(second->geometry().center()), 5002u);
  // The point lies right of and below all three fields, and 0 stands for no help.
  EXPECT_EQ(dialog.HelpIdAt(QPoint(190, 110)), 0u);
}

TEST_F(DialogsTest, TheLoginListHoldsOnlyUserFoldersSorted) {
  // Lower case letters, a fourth letter and a letter at the end each keep a name out. The last
  // name is also eight bytes long, but two of them are not ASCII, so length alone must not be
  // enough. Its literal is split because a hex escape would otherwise swallow the digits after it.
  Folders({"ABC12345", "abc12345", "ABCD1234", "ABC1234D", "XYZ00001", "AAA00001",
           "AB\x82\x60"
           "1234"});
  // Has the form of a user ID but is a file, so it must not be listed.
  qvtest::WriteFileBytes(Data() + "/QQQ11111", "a file named like an ID");
  std::filesystem::create_directories(Data() + "/BBB22222");
  // Without any permission the folder exists but cannot be entered, which has to keep it out of
  // the list.
  std::filesystem::permissions(Data() + "/BBB22222", std::filesystem::perms::none);
  CLoginDialog dialog(Data(), nullptr, false);
  std::vector<std::string> listed;
  for (int i = 0; i < dialog.UserList()->count(); ++i) listed.push_back(dialog.UserList()->itemText(i).toStdString());
  // Access is given back as soon as the list has been read, so a failed expectation cannot leave a
  // locked folder behind.
  std::filesystem::permissions(Data() + "/BBB22222", std::filesystem::perms::owner_all);
  // A folder that cannot be entered is left out (root enters every folder).
  std::vector<std::string> expected{"AAA00001", "ABC12345", "XYZ00001"};
  if (::geteuid() == 0) expected.insert(expected.begin() + 2, "BBB22222");
  EXPECT_EQ(listed, expected);
  // With no initial ID and no recent one, nothing is selected.
  EXPECT_EQ(dialog.UserList()->currentIndex(), -1);
  EXPECT_FALSE(dialog.UserList()->isEditable());
  // The dialog has not been shown, so isVisible would be false for every control. isVisibleTo
  // tells whether the button would appear along with the dialog.
  EXPECT_FALSE(dialog.Control(CLoginDialog::kIdCustomise)->isVisibleTo(&dialog));
  CLoginDialog advanced(Data(), nullptr, true);
  EXPECT_TRUE(advanced.Control(CLoginDialog::kIdCustomise)->isVisibleTo(&advanced));
  // A data folder that does not exist gives an empty list and no failure.
  CLoginDialog missing(dir_.file("nowhere"), nullptr, false);
  EXPECT_EQ(missing.UserList()->count(), 0);
}

TEST_F(DialogsTest, OkNeedsIdAndPasswordAndTheRecentIdPreselects) {
  Folders({"ABC12345", "DEF54321", "XYZ00001"});
  qv::Settings::App().WriteString("Settings", "RecentUserID", "xyz0");  // a caseless prefix
  CLoginDialog dialog(Data(), nullptr, false);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.UserList()->currentText(), QStringLiteral("XYZ00001"));
  // With the ID already selected, the password is what is left to enter, so the focus must be
  // there.
  EXPECT_EQ(QApplication::focusWidget(), dialog.PasswordEdit());
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  QTest::keyClicks(dialog.PasswordEdit(), "pw");
  EXPECT_TRUE(dialog.OkButton()->isEnabled());
  dialog.PasswordEdit()->clear();
  // Emptying the password disables the button again, so its state follows each change and not just
  // the first entry.
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  EXPECT_TRUE(dialog.PasswordEdit()->inputMethodHints() & Qt::ImhHiddenText);
  // The picture is taken only on request, and the password typed for it is removed again
  // afterwards.
  if (const char* shots = std::getenv("QUORVEL_SHOTS_DIR")) {
    QTest::keyClicks(dialog.PasswordEdit(), "pw");
    dialog.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/login.png"));
    dialog.PasswordEdit()->clear();
  }

  const std::string initial = "ABC12345";
  // The recent ID still points to XYZ00001 here, so this shows that an ID passed in wins over the
  // stored one.
  CLoginDialog named(Data(), &initial, false);
  EXPECT_EQ(named.UserList()->currentText(), QStringLiteral("ABC12345"));
  qv::Settings::App().WriteString("Settings", "RecentUserID", "QQQ99999");
  CLoginDialog unknown(Data(), nullptr, false);
  // A recent ID without a folder selects nothing; the first entry is not taken in its place.
  EXPECT_EQ(unknown.UserList()->currentIndex(), -1);
}

TEST_F(DialogsTest, ThePasswordTakesAtMost24Cp932Bytes) {
  Folders({"ABC12345"});
  CLoginDialog dialog(Data(), nullptr, false);
  QLineEdit* edit = dialog.PasswordEdit();
  // One character more than the limit is typed, and the last one must be refused.
  QTest::keyClicks(edit, QString(25, QLatin1Char('a')));
  EXPECT_EQ(edit->text().size(), 24);
  edit->clear();
  // The two kanji take two bytes each in CP932, so 4 + 20 = 24 bytes in only 22 characters. The
  // further c must be refused, which shows that bytes are counted and not characters.
  const QString kanji = QString::fromUtf8("漢字") + QString(20, QLatin1Char('b'));  // 24 bytes
  for (QChar c : kanji + QStringLiteral("c")) {
    // Each character is sent as a key press that carries it as text, since the kanji have no key
    // code of their own.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
  EXPECT_EQ(edit->text(), kanji);
  // A longer paste is cut to the limit, not refused whole.
  edit->clear();
  edit->insert(QString(30, QLatin1Char('p')));
  EXPECT_EQ(edit->text(), QString(24, QLatin1Char('p')));
}

TEST_F(DialogsTest, OkOnARemovedFolderWarnsRefillsAndKeepsTheCurrentDirectory) {
  Folders({"ABC12345", "XYZ00001"});
  const std::string cwd = Cwd();
  CLoginDialog dialog(Data(), nullptr, false);
  dialog.UserList()->setCurrentIndex(0);
  dialog.PasswordEdit()->setText(QStringLiteral("pw"));
  // The folder goes away after the list was filled, so the selected entry names a folder that no
  // longer exists when OK is handled.
  std::filesystem::remove(Data() + "/ABC12345");
  dialog.OnOK();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], QStringLiteral("ﾕｰｻﾞｰIDが正しくありません。半角8文字で入力してください。"));
  // The dialog has not been accepted and can be used again: the list was read anew and holds only
  // the remaining folder.
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_EQ(dialog.UserList()->count(), 1);
  EXPECT_EQ(Cwd(), cwd);

  // A second try on the same dialog. The refill changed the list, so user and password are set
  // again before OK.
  dialog.UserList()->setCurrentIndex(0);
  dialog.PasswordEdit()->setText(QStringLiteral("pw"));
  dialog.OnOK();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.m_strUserID, "XYZ00001");
  EXPECT_EQ(dialog.m_strPassword, "pw");
  EXPECT_EQ(qv::Settings::App().GetString("Settings", "RecentUserID"), "XYZ00001");
  // Checked after the refusal and after the success, as both ways must leave the current directory
  // alone.
  EXPECT_EQ(Cwd(), cwd);
}

TEST_F(DialogsTest, CustomiseTakesTheNewFolderAndStartsOver) {
  Folders({"ABC12345"});
  std::filesystem::create_directories(dir_.file("other/XYZ00001"));
  std::filesystem::create_directories(dir_.file("other/DEF54321"));
  // The editor is static and so shared by the dialogs. It receives the present data folder,
  // changes it in place and returns true to have the change taken.
  CLoginDialog::SetFolderEditor([this](QWidget*, std::string& folder) {
    EXPECT_EQ(folder, Data());
    folder = dir_.file("other");
    return true;
  });
  CLoginDialog dialog(Data(), nullptr, true);
  ASSERT_TRUE(dialog.Control(CLoginDialog::kIdCustomise)->isEnabled());
  dialog.UserList()->setCurrentIndex(0);
  dialog.PasswordEdit()->setText(QStringLiteral("pw"));
  ASSERT_TRUE(dialog.OkButton()->isEnabled());
  static_cast<QPushButton*>(dialog.Control(CLoginDialog::kIdCustomise))->click();
  // Withdrawn right after the click because it captures this test; the last dialog below also
  // needs it gone.
  CLoginDialog::SetFolderEditor(nullptr);
  EXPECT_EQ(dialog.m_strBasePath, dir_.file("other"));
  // Starting over drops the password and the selection and fills the list from the new folder, so
  // OK is disabled until both are given again.
  EXPECT_TRUE(dialog.PasswordEdit()->text().isEmpty());
  ASSERT_EQ(dialog.UserList()->count(), 2);
  EXPECT_EQ(dialog.UserList()->itemText(0), QStringLiteral("DEF54321"));
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  CLoginDialog plain(Data(), nullptr, true);
  EXPECT_FALSE(plain.Control(CLoginDialog::kIdCustomise)->isEnabled()) << "no folder page yet";
}

TEST_F(DialogsTest, TheAboutBoxShowsVersionUserAndTheLargeIcon) {
  // Plain red is easily told from the black and grey around it, so one pixel in the middle proves
  // that the icon was drawn.
  QPixmap icon(32, 32);
  icon.fill(Qt::red);
  CAboutBox about(icon, "ABC12345");
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  const int large = about.style()->pixelMetric(QStyle::PM_LargeIconSize);
  // Twice the style's large icon size plus 8: a style with 32 gives a button of 72 by 72.
  EXPECT_EQ(about.IconButton()->size(), QSize(2 * large + 8, 2 * large + 8));
  EXPECT_EQ(static_cast<QLabel*>(about.Control(445))->text(), QStringLiteral("1.03"));
  EXPECT_EQ(static_cast<QLabel*>(about.Control(446))->text(), QStringLiteral("ABC12345"));
  EXPECT_EQ(about.windowTitle(), QStringLiteral("Quorvel のﾊﾞｰｼﾞｮﾝ情報"));
  const QImage face = about.IconButton()->grab().toImage();
  const int w = face.width();
  const int h = face.height();
  // On a 72 pixel face this reads 0 and 67 for the black surround, 71 for the dark grey right and
  // bottom edges, and 36 for the icon.
  EXPECT_EQ(face.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(face.pixelColor(w - 5, h - 5), QColor(Qt::black));
  EXPECT_EQ(face.pixelColor(w - 1, h / 2), QColor(Qt::darkGray));
  EXPECT_EQ(face.pixelColor(w / 2, h - 1), QColor(Qt::darkGray));
  EXPECT_EQ(face.pixelColor(w / 2, h / 2), QColor(Qt::red));
  if (const char* shots = std::getenv("QUORVEL_SHOTS_DIR")) {
    about.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/about-box.png"));
  }
}

using EventLogViewTest = DialogsTest;

TEST_F(EventLogViewTest, AFullLogDropsRowZeroForEachNewEventWithoutAReset) {
  // Declared before the view, so the view is destroyed first, while the document it shows still
  // exists.
  CNifDoc doc;
  // A hundred events fill the log to its limit, so every later one must push out the oldest.
  for (int i = 0; i < 100; ++i) doc.AddEvent(61000);
  ASSERT_EQ(doc.GetEventCount(), 100);
  CEventLogView view(&doc, nullptr);
  view.resize(800, 300);
  view.OnInitialUpdate();
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  EXPECT_EQ(view.model()->rowCount(), 100);
  EXPECT_EQ(view.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("日時"));
  EXPECT_EQ(view.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ｲﾍﾞﾝﾄ"));
  EXPECT_EQ(view.header()->sectionSize(0), 148);
  EXPECT_EQ(view.header()->sectionSize(1), 640);
  // The spies are attached after the first fill, so they count only the changes made by the loop
  // below.
  QSignalSpy inserted(view.model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(view.model(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
  for (int i = 0; i < 1000; ++i) doc.AddEventFormatted(61000, std::to_string(i));
  EXPECT_EQ(view.model()->rowCount(), 100);
  EXPECT_EQ(doc.GetEventCount(), 100);
  // Each new event must be one inserted and one removed row. A model reset would show the same
  // rows but lose the selection and the scroll position.
  EXPECT_EQ(inserted.count(), 1000);
  EXPECT_EQ(removed.count(), 1000);
  EXPECT_EQ(resets.count(), 0);
  // Events are numbered from 0, so the newest carries 999 and must stand in the last row.
  const QString last = view.model()->index(99, 1).data().toString();
  EXPECT_TRUE(last.contains(QStringLiteral("999"))) << last.toStdString();
  EXPECT_FALSE(view.model()->index(99, 0).data().toString().isEmpty());
  // The view may put off its layout and scrolling to the event loop, so pending events are run
  // before the scroll bar is read.
  QApplication::processEvents();
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
  if (const char* shots = std::getenv("QUORVEL_SHOTS_DIR")) {
    view.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/event-log.png"));
  }
}

TEST_F(EventLogViewTest, EmptyAppendedClearedAndTheKeyboardMenu) {
  CNifDoc doc;
  CEventLogView view(&doc, nullptr);
  std::vector<UINT> sent;
  // Collects the commands of the context menu here, so the test can see what is sent without a
  // main window.
  view.commandSink = [&sent](UINT id) { sent.push_back(id); };
  view.OnInitialUpdate();
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  EXPECT_EQ(view.model()->rowCount(), 0);
  doc.AddEvent(61000);
  doc.AddEvent(61000);
  // Both rows arrive after the view was set up, so they come from the document's notices and not
  // from the first fill.
  EXPECT_EQ(view.model()->rowCount(), 2);
  doc.OnClearEventLog();  // the question is answered yes
  EXPECT_EQ(doc.GetEventCount(), 0);
  EXPECT_EQ(view.model()->rowCount(), 0);

  // A menu opened by the keyboard has no useful mouse position. The view must place it at (5, 5)
  // of its viewport, although the event itself says (0, 0).
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), view.mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(view.viewport(), &key);
  ASSERT_NE(view.ContextMenu(), nullptr);
  EXPECT_EQ(view.ContextMenu()->pos(), view.viewport()->mapToGlobal(QPoint(5, 5)));
  const QList<QAction*> items = view.ContextMenu()->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text(), QStringLiteral("消去"));
  // The action is triggered directly, so the menu needs no click and must pass on exactly one
  // command.
  items[1]->trigger();
  EXPECT_EQ(sent, std::vector<UINT>{32829});
  // Closed so that the open popup does not stay behind when the view is destroyed.
  view.ContextMenu()->close();
}

}  // namespace
