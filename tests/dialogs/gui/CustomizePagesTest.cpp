// The customize sheet's pages, the font dialog, the web-browser dialog and
// the login folder page on real widgets, offscreen, over the settings of a
// first-run user; message boxes are answered by a recording stand-in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <unistd.h>

#include <sys/stat.h>
#include <climits>
#include <cstring>
#include <functional>

#include "dialogs/core/CustomizeValues.h"
#include "dialogs/gui/CustomizePages.h"
#include "dialogs/gui/CustomizeSheet.h"
#include "dialogs/gui/FontDialog.h"
#include "dialogs/gui/kit/PropertySheet.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "platform/SystemBrowser.h"
#include "shell/gui/LoginDialog.h"
#include "shell/gui/base/GuiText.h"
#include "store/NifDoc.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace {

// The QApplication constructor keeps references to argc and argv, so they are static and outlive
// this call. The application is made on the first call and never deleted, which keeps it alive for
// every widget in the program.
QApplication& App() {
  static int argc = 1;
  static char arg0[] = "dialogs_customize_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Arms f for the modal dialog that the following call opens, so it must come before that call. The
// zero timer fires once the dialog's own event loop runs. f has to end the dialog, or the blocking
// call never returns. Letting events run in between would fire the timer too early, with no modal
// dialog to find.
void OnModal(std::function<void(QDialog&)> f) {
  QTimer::singleShot(0, [f] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    f(*dialog);
  });
}

// Gives null both when the page has no control with this id and when the control is of another
// class.
template <class W>
W* Of(const CMyPropertyPage& page, int id) {
  return dynamic_cast<W*>(page.Control(id));
}

template <class W>
W* Of(const gui::CHelpDialog& dialog, int id) {
  return dynamic_cast<W*>(dialog.Control(id));
}

std::string Cwd() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Every test gets its own folder, store and values. The pages work on values_ itself, so a test
// looks there for what a page has stored, and changes values_ before building the page when it
// needs another starting state. ui_ answers the message boxes in place of the user and keeps their
// texts.
class CustomizePagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
  CustomizePagesTest() {
    const std::string folder = dir_.path() + "/ABC12345/";
    qv::File::CreateFolder(folder);
    doc_.SetUserFolder(folder);
    doc_.DeleteContents();
    doc_.SetFirstRunDefaults("secret12");
    // Read last, after the first-run defaults are in the store, so values_ starts out with those
    // defaults.
    values_ = ReadCustomizeValues(doc_);
  }
  template <class P>
  void Show(P& page) {
    page.CreatePage();
    page.resize(560, 420);
    page.show();
    // Handles the pending show and layout events, so that questions such as isVisible() get the
    // state a user would see.
    QApplication::processEvents();
  }
  // The box texts shown so far, as the user reads them.
  std::vector<QString> Boxes() const {
    std::vector<QString> texts;
    for (const auto& box : ui_.boxes()) texts.push_back(gui::FromCp932(box.text));
    return texts;
  }

  qvtest::TempDir dir_;
  qvtest::RecordingUi ui_;
  CNifDoc doc_;
  CustomizeValues values_;
};

// Checks the limits of the editor numbers from both sides: 80 and 15 are refused for the normal
// margin and 79 is taken, while the tab width refuses 17 and takes 16. A refused page must answer
// OnKillActive with false and show a box.
TEST_F(CustomizePagesTest, EditorNumbersOutsideTheirRangesKeepThePage) {
  CEditorPage page(values_);
  Show(page);
  auto* normal = Of<CRangeSpinBox>(page, 178);
  ASSERT_NE(normal, nullptr);
  for (const char* bad : {"80", "15", "0", ""}) {
    normal->Edit()->setText(QString::fromLatin1(bad));
    EXPECT_FALSE(page.OnKillActive()) << bad;
  }
  // One box for each refused attempt: 80, 15, 0 and the empty text.
  EXPECT_EQ(ui_.boxes().size(), 4u);
  // The margin has to be valid again before the tab width is tried, or the refusal could come from
  // the margin instead.
  normal->Edit()->setText(QStringLiteral("79"));
  auto* tab = Of<CRangeSpinBox>(page, 179);
  tab->Edit()->setText(QStringLiteral("17"));
  EXPECT_FALSE(page.OnKillActive()) << "tab 17";
  tab->Edit()->setText(QStringLiteral("16"));
  auto* prefix = Of<QLineEdit>(page, 156);
  prefix->clear();
  // insert() acts like typing at the cursor and obeys the limits of the field, which is what this
  // step is about. Nine digits go in and eight stay.
  prefix->insert(QStringLiteral("123456789"));
  EXPECT_EQ(prefix->text(), QStringLiteral("12345678")) << "the ninth byte cannot be typed";
  prefix->clear();
  prefix->insert(QStringLiteral("引用符号だ"));
  // The limit counts CP932 bytes, not characters. A kanji takes two bytes, so the five here would
  // need ten and at most four can stay.
  EXPECT_LE(gui::ToCp932(prefix->text())->size(), 8u) << "five kanji do not fit";
  // A successful leave is what moves the field contents into values_, so the stored numbers are
  // looked at only after it.
  EXPECT_TRUE(page.OnKillActive());
  EXPECT_EQ(values_.editor.marginNormal, 79);
  EXPECT_EQ(values_.editor.tabSpace, 16);

  // The arrows keep to the range.
  normal->stepBy(5);
  EXPECT_EQ(normal->text(), QStringLiteral("79"));
  page.OnReset();
  EXPECT_EQ(normal->text(), QStringLiteral("70"));
  EXPECT_EQ(Of<CRangeSpinBox>(page, 191)->text(), QStringLiteral("78"));
  EXPECT_EQ(prefix->text(), QStringLiteral(">"));
}

TEST_F(CustomizePagesTest, KinsokuResetRestoresEmptiedSetsAndTheSwitchEnablesTheEdits) {
  CKinsokuPage page(values_);
  Show(page);
  auto* on = Of<QCheckBox>(page, 357);
  auto* begin = Of<QLineEdit>(page, 358);
  auto* end = Of<QLineEdit>(page, 359);
  // Kept for comparison: a refused character must leave the set exactly as it was, not shorten or
  // empty it.
  const QString set = begin->text();
  begin->insert(QStringLiteral("☃"));
  EXPECT_EQ(begin->text(), set) << "a character without a CP932 form is refused";
  begin->clear();
  end->clear();
  on->setChecked(false);
  EXPECT_FALSE(begin->isEnabled());
  EXPECT_FALSE(end->isEnabled());
  // The edits are disabled and empty at this point, and leaving still stores their contents, so
  // the empty set reaches values_.
  EXPECT_TRUE(page.OnKillActive()) << "empty sets are accepted";
  EXPECT_TRUE(values_.editor.kinsokuBegin.empty());
  // Reset ticks the switch again, which also enables the edits, and refills both sets from the
  // string table. Nothing of the emptied sets is left over.
  page.OnReset();
  EXPECT_TRUE(on->isChecked());
  EXPECT_TRUE(begin->isEnabled());
  EXPECT_EQ(gui::ToCp932(begin->text()), qv::LoadString(16865));
  EXPECT_EQ(gui::ToCp932(end->text()), qv::LoadString(16866));
}

// Walks one list through adding, checking and deleting. The edit shows the current word of the
// list, so a text set there changes that word.
TEST_F(CustomizePagesTest, FaceWrapWordsAreCheckedOnLeavingAndDeletingTheLastDisablesTheEdit) {
  values_.editor.faceWrap = true;
  values_.editor.faceMarks = {"(^^)", "m(__)m"};
  CFaceWrapPage page(values_);
  Show(page);
  auto* edit = Of<QLineEdit>(page, 255);
  auto* list = Of<QListWidget>(page, 119);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(edit->text(), QStringLiteral("(^^)"));

  // Button 123 adds an empty word and makes it current, so the text typed next belongs to the
  // third row and leaves the two marks alone.
  Of<QPushButton>(page, 123)->click();
  EXPECT_EQ(list->count(), 3);
  // Typing and leaving have different limits. Of 17 characters the field keeps 16, yet a word of
  // 16 is refused on leaving with text 18233, and one of 15 passes.
  edit->insert(QString(17, QLatin1Char('x')));
  EXPECT_EQ(edit->text().size(), 16) << "16 characters may be typed";
  EXPECT_FALSE(page.OnKillActive());
  EXPECT_EQ(Boxes().back(), gui::LoadText(18233));
  edit->setText(QString(15, QLatin1Char('x')));
  Of<QPushButton>(page, 123)->click();  // an empty word, dropped on leaving
  EXPECT_TRUE(page.OnKillActive());
  EXPECT_EQ(values_.editor.faceMarks, (std::vector<std::string>{"(^^)", "m(__)m", std::string(15, 'x')}));

  // Four rows were made: two marks, the word of 15 characters and the empty one. click() does
  // nothing on a disabled button, so a click too many does no harm if the empty row is already
  // gone.
  for (int i = 0; i < 4; ++i) Of<QPushButton>(page, 121)->click();
  EXPECT_EQ(list->count(), 0);
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_FALSE(Of<QPushButton>(page, 121)->isEnabled());
  // Adding must stay possible with an empty list, since it is the way to get a word to edit again.
  EXPECT_TRUE(Of<QPushButton>(page, 123)->isEnabled());
}

TEST_F(CustomizePagesTest, HighlightWordsLimitsEmptyLinesAndTheSwitch) {
  values_.highlight = true;
  values_.highlightWords = {"first"};
  CHilitePage page(values_);
  Show(page);
  auto* edit = Of<QLineEdit>(page, 255);
  auto* add = Of<QPushButton>(page, 123);
  // The click makes a second, empty row current, and the 79 characters fill it. The second click
  // adds a third row that stays empty, so three rows end up as two stored words.
  add->click();
  edit->setText(QString(79, QLatin1Char('w')));
  add->click();
  EXPECT_TRUE(page.OnKillActive());
  EXPECT_EQ(values_.highlightWords.size(), 2u) << "the empty line is dropped";
  EXPECT_EQ(values_.highlightWords[1], std::string(79, 'w'));

  // With 79 characters accepted above, 80 is the first length to be refused.
  edit->setText(QString(80, QLatin1Char('w')));
  EXPECT_FALSE(page.OnKillActive());
  EXPECT_EQ(Boxes().back(), gui::LoadText(18234));
  // The literal is split because a hex escape takes every hex digit that follows. Written in one
  // piece, "\x01b" would be the single character 0x1b instead of 0x01 and the letter b.
  edit->setText(QStringLiteral("a\x01") + QStringLiteral("b"));
  EXPECT_FALSE(page.OnKillActive()) << "a control byte";
  edit->setText(QStringLiteral("ok"));

  // The switch governs the edit, the list and both buttons, but must not disable itself, or the
  // highlight could not be turned on again.
  Of<QCheckBox>(page, 348)->setChecked(false);
  for (int id : {255, 119, 123, 121}) EXPECT_FALSE(page.Control(id)->isEnabled()) << id;
  EXPECT_TRUE(Of<QCheckBox>(page, 348)->isEnabled());
  EXPECT_EQ(page.HelpIdFor(page.Control(119)), 2106u);
}

TEST_F(CustomizePagesTest, LogPageFieldsExampleAndPrefix) {
  values_.logMode = 0;
  values_.logPrefix = "NI.X";
  CLogPage page(values_);
  Show(page);
  // In mode 0 the log needs no file name, so the prefix field, its example and the controls around
  // them are hidden.
  for (int id : {153, 160, 156, 162, 163, 158}) EXPECT_FALSE(page.Control(id)->isVisible()) << id;
  // Radio button 155 stands for mode 2, as the stored value at the end shows. It brings back four
  // of the six hidden controls, while 153 stays hidden.
  Of<QRadioButton>(page, 155)->click();
  for (int id : {156, 162, 163, 158}) EXPECT_TRUE(page.Control(id)->isVisible()) << id;
  EXPECT_FALSE(page.Control(153)->isVisible());
  const QString example = Of<QLabel>(page, 158)->text();
  EXPECT_TRUE(example.startsWith(QStringLiteral("NI"))) << example.toStdString();
  EXPECT_EQ(example.size(), 8);
  auto* prefix = Of<QLineEdit>(page, 156);
  // The example follows the field at once, without leaving the page, and an empty prefix has no
  // example.
  prefix->clear();
  EXPECT_TRUE(Of<QLabel>(page, 158)->text().isEmpty());
  // The prefix becomes part of a file name, so a text that would lead to a parent folder keeps the
  // page.
  for (const char* bad : {"../x", ".."}) {
    prefix->setText(QString::fromLatin1(bad));
    EXPECT_FALSE(page.OnKillActive()) << bad;
  }
  prefix->setText(QStringLiteral("NF"));
  EXPECT_TRUE(page.OnKillActive());
  EXPECT_EQ(values_.logMode, 2);
  EXPECT_EQ(values_.logPrefix, "NF");
}

TEST_F(CustomizePagesTest, PathPageChecksBothFoldersAndKeepsThemAsTyped) {
  // Taken before the page does its checks and compared at the end: testing folders must not move
  // the process to another working directory.
  const std::string cwd = Cwd();
  const std::string existing = dir_.path() + "/down";
  qv::File::CreateFolder(existing);
  qvtest::WriteFileBytes(dir_.file("afile"), "x");
  CPathPage page(values_);
  Show(page);
  auto* download = Of<QLineEdit>(page, 208);
  auto* log = Of<QLineEdit>(page, 210);

  download->setText(QString::fromStdString(existing));
  // The path exists but is a plain file, so it cannot serve as a folder. The box has to name the
  // path that was refused, which tells the user which of the two fields is meant.
  log->setText(QString::fromStdString(dir_.file("afile")));
  EXPECT_FALSE(page.OnKillActive()) << "a file";
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_NE(ui_.boxes().back().text.find("afile"), std::string::npos);

  // Neither c nor its parents a and b exist. With No, nothing more is shown after the question and
  // the page stays. With Yes, the whole chain of folders is created.
  const std::string missing = dir_.path() + "/a/b/c";
  log->setText(QString::fromStdString(missing));
  ui_.SetAnswer(IDNO);
  const size_t before = ui_.boxes().size();
  EXPECT_FALSE(page.OnKillActive()) << "No keeps the page";
  EXPECT_EQ(ui_.boxes().size(), before + 1) << "only the question";
  ui_.SetAnswer(IDYES);
  EXPECT_TRUE(page.OnKillActive());
  EXPECT_TRUE(qv::File::IsDirectory(missing));
  // No slash is appended to the stored folders, unlike in the login folder sheet, which ends its
  // folder with one.
  EXPECT_EQ(values_.downloadFolder, existing) << "kept as typed";
  EXPECT_EQ(values_.logFolder, missing);

  // A name cut to fit would silently point to another folder, so the whole path must be refused.
  // The box text is CP932 and is converted before the Japanese words are searched for.
  log->setText(QString::fromStdString(dir_.path() + "/" + std::string(300, 'l')));
  EXPECT_FALSE(page.OnKillActive()) << "300 bytes are refused, not cut";
  EXPECT_NE(gui::FromCp932(ui_.boxes().back().text).indexOf(QStringLiteral("は無効なﾊﾟｽです。")), -1);
  for (const char* bad : {"relative/x", "$QUORVEL_UNSET_VARIABLE/x"}) {
    log->setText(QString::fromLatin1(bad));
    EXPECT_FALSE(page.OnKillActive()) << bad;
  }
  log->clear();
  EXPECT_FALSE(page.OnKillActive()) << "empty";
  EXPECT_EQ(Boxes().back(), gui::LoadText(18214));
  EXPECT_EQ(Cwd(), cwd);
}

TEST_F(CustomizePagesTest, PathPageRefusesAFolderUnderAReadOnlyParent) {
  // Permission bits do not stop root from creating the folder, so the refusal could not be seen.
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  const std::string parent = dir_.path() + "/ro";
  qv::File::CreateFolder(parent);
  chmod(parent.c_str(), 0555);
  CPathPage page(values_);
  Show(page);
  Of<QLineEdit>(page, 208)->setText(QString::fromStdString(parent + "/x"));
  // Agreeing to create the folder makes sure that the refusal comes from the failed creation and
  // not from the answer.
  ui_.SetAnswer(IDYES);
  EXPECT_FALSE(page.OnKillActive());
  EXPECT_NE(gui::FromCp932(ui_.boxes().back().text).indexOf(QStringLiteral("は無効なﾊﾟｽです。")), -1);
  // The EXPECT lines above do not end the test when they fail, so the write permission is given
  // back in that case too.
  chmod(parent.c_str(), 0755);
}

TEST_F(CustomizePagesTest, FontResetHeightsAndTheFaceLists) {
  // Every field set here differs from its default, so the checks after the reset cannot pass on
  // values that were right from the start.
  values_.textFont.lfHeight = 1000;
  values_.textFont.lfCharSet = 0;
  values_.textFont.lfWeight = 700;
  std::strcpy(values_.textFont.lfFaceName, "NoSuchFace");
  CFontPage page(values_);
  Show(page);
  // On this page the reset shows up in values_ right away, without leaving the page first.
  page.OnReset();
  EXPECT_EQ(values_.textFont.lfHeight, -16);
  EXPECT_EQ(values_.printFont.lfHeight, -13);
  EXPECT_EQ(values_.treeFont.lfHeight, -12);
  EXPECT_STREQ(values_.textFont.lfFaceName, "FixedSys");
  EXPECT_EQ(values_.textFont.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_EQ(values_.textFont.lfWeight, 0);
  // The two lowest bits of lfPitchAndFamily hold the pitch, and the mask takes off the font family
  // stored above them.
  EXPECT_EQ(values_.treeFont.lfPitchAndFamily & 3, VARIABLE_PITCH);
  EXPECT_EQ(values_.printFont.lfPitchAndFamily & 3, FIXED_PITCH);

  // Both lists are drawn from the fonts of the machine, so these checks need the IPA fonts
  // installed.
  const QStringList fixed = CMyFontDialog::FaceNames(true);
  const QStringList any = CMyFontDialog::FaceNames(false);
  EXPECT_TRUE(fixed.contains(QStringLiteral("IPAGothic"))) << "a dual-width face is fixed";
  EXPECT_FALSE(fixed.contains(QStringLiteral("IPAPGothic"))) << "a proportional face";
  EXPECT_TRUE(any.contains(QStringLiteral("IPAPGothic")));
  EXPECT_TRUE(any.contains(QStringLiteral("IPAGothic")));
  for (const QString& face : any) {
    // A leading @ marks the vertical variant of a face on Windows. The limit of 31 bytes leaves
    // room for the closing null in the 32 bytes of lfFaceName.
    EXPECT_FALSE(face.startsWith(QLatin1Char('@')));
    EXPECT_LE(gui::ToCp932(face)->size(), 31u) << face.toStdString();
  }
  // Points are the height times 72 divided by the dpi, so -16 at 96 dpi gives 12. The result is
  // kept between 3 and 20: 1000 would give 750 and becomes 20, while -1 would give less than one
  // and becomes 3. Height 0 stands for the default of 12.
  EXPECT_EQ(CMyFontDialog::PointsOf(1000, 96), 20);
  EXPECT_EQ(CMyFontDialog::PointsOf(0, 96), 12);
  EXPECT_EQ(CMyFontDialog::PointsOf(-1, 96), 3);
  EXPECT_EQ(CMyFontDialog::PointsOf(-16, 96), 12);
}

TEST_F(CustomizePagesTest, TheFontDialogTakesAListedFaceAndRefusesAnother) {
  LOGFONT lf = CNifDoc::DefaultTextFont();
  lf.lfHeight = 0;
  CMyFontDialog dialog(lf, true);
  auto* face = Of<QComboBox>(dialog, 1136);
  auto* size = Of<QComboBox>(dialog, 1138);
  EXPECT_EQ(size->count(), 18) << "3 to 20 points";
  EXPECT_EQ(size->currentText(), QStringLiteral("12"));
  // The face exists among all faces, but the dialog was made for fixed pitch and checks the typed
  // name against that shorter list. A refused accept() leaves the result at 0.
  face->setEditText(QStringLiteral("IPAPGothic"));
  dialog.accept();
  EXPECT_EQ(dialog.result(), 0) << "not in the fixed-pitch list";
  EXPECT_FALSE(ui_.boxes().empty());
  face->setCurrentIndex(face->findText(QStringLiteral("IPAGothic")));
  size->setCurrentIndex(size->findText(QStringLiteral("15")));
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_STREQ(dialog.Font().lfFaceName, "IPAGothic");
  // 15 points at 96 dpi are 15 * 96 / 72 = 20 pixels. The minus sign makes it a character height,
  // not a cell height.
  EXPECT_EQ(dialog.Font().lfHeight, -20);
}

TEST_F(CustomizePagesTest, LinkResetAndTheWebBrowserDialog) {
  values_.link = {false, false, false, true, false};
  values_.webCommand = "mybrowser %1";
  CLinkPage page(values_);
  Show(page);
  page.OnReset();
  EXPECT_EQ(values_.link, customize::LinkResetValues());
  EXPECT_FALSE(Of<QCheckBox>(page, 361)->isChecked());
  EXPECT_EQ(values_.webCommand, "mybrowser %1") << "the web values are untouched";
  EXPECT_EQ(page.HelpIdFor(page.Control(360)), 5505u);

  // The dialog is cancelled with changes in it: the box 367 is ticked and another command is
  // typed. Neither may reach values_, which is checked after the call returns.
  OnModal([](QDialog& d) {
    auto& web = static_cast<CWebBrowserDialog&>(d);
    auto* dde = Of<QCheckBox>(web, 367);
    dde->setChecked(false);
    for (int id : {369, 370, 371}) EXPECT_FALSE(web.Control(id)->isEnabled()) << id;
    dde->setChecked(true);
    for (int id : {369, 370, 371}) EXPECT_TRUE(web.Control(id)->isEnabled()) << id;
    Of<QLineEdit>(web, 345)->setText(QStringLiteral("other"));
    d.reject();
  });
  page.OnWebBrowser();
  EXPECT_EQ(values_.webCommand, "mybrowser %1") << "cancelled";
  EXPECT_FALSE(values_.useWebDde);

  OnModal([](QDialog& d) {
    auto& web = static_cast<CWebBrowserDialog&>(d);
    auto* command = Of<QLineEdit>(web, 345);
    // The opening quote is never closed, so accept() must leave the dialog open. Reset then puts
    // in the system browser's command, which passes, and the second accept() ends the dialog.
    command->setText(QStringLiteral("\"/opt/b %1"));
    web.accept();
    EXPECT_TRUE(web.isVisible()) << "unbalanced quotes keep the dialog";
    web.OnReset();
    EXPECT_EQ(gui::ToCp932(command->text()), qv::SystemBrowser().command);
    web.accept();
  });
  page.OnWebBrowser();
  EXPECT_EQ(values_.webCommand, qv::SystemBrowser().command);
}

TEST_F(CustomizePagesTest, MiscAndAdvancedResets) {
  // With everything off beforehand, each box found ticked afterwards was ticked by the reset. Only
  // 257 and 258 stay off.
  values_.misc.fill(false);
  CMiscPage misc(values_);
  Show(misc);
  misc.OnReset();
  for (size_t i = 0; i < customize::kMiscControls.size(); ++i) {
    const int id = customize::kMiscControls[i];
    EXPECT_EQ(Of<QCheckBox>(misc, id)->isChecked(), id != 257 && id != 258) << id;
  }
  CAdvancedPage advanced(values_);
  Show(advanced);
  Of<CRangeSpinBox>(advanced, 209)->Edit()->setText(QStringLiteral("9"));
  EXPECT_FALSE(advanced.OnKillActive());
  // The two fields are tried in turn: first 9 in field 209, then 10001 in field 210 after 209 has
  // been raised to 10. The reset replaces both numbers, and leaving then stores the whole set.
  Of<CRangeSpinBox>(advanced, 210)->Edit()->setText(QStringLiteral("10001"));
  Of<CRangeSpinBox>(advanced, 209)->Edit()->setText(QStringLiteral("10"));
  EXPECT_FALSE(advanced.OnKillActive());
  advanced.OnReset();
  EXPECT_TRUE(advanced.OnKillActive());
  EXPECT_EQ(values_.advanced, customize::AdvancedResetValues());
}

TEST_F(CustomizePagesTest, TheSheetCopiesBackOnOkOnlyAndRemembersThePage) {
  // Set straight in the store, to find out whether an OK that did not touch the time-out writes it
  // back unchanged.
  doc_.m_nTimeout = 1500;
  const int normal = doc_.GetEditorSettings()->marginNormal;
  OnModal([](QDialog& d) {
    auto& sheet = static_cast<CMyPropertySheet&>(d);
    EXPECT_EQ(sheet.GetPageCount(), 9) << "no advanced page";
    EXPECT_EQ(sheet.windowTitle(), gui::LoadText(1045));
    // The number is entered and its page left before the sheet is cancelled, so an edit on a page
    // already left has to be dropped as well.
    Of<CRangeSpinBox>(*sheet.GetPage(0), 178)->Edit()->setText(QStringLiteral("40"));
    sheet.SetActivePage(8);
    sheet.reject();
  });
  EXPECT_FALSE(RunCustomizeSheet(doc_, nullptr, false));
  EXPECT_EQ(doc_.GetEditorSettings()->marginNormal, normal) << "Cancel keeps every setting";
  // The page position is remembered even on Cancel, although the settings are not. The second run
  // depends on it to open at index 8.
  EXPECT_EQ(CustomizePageOf(doc_), 8);

  OnModal([](QDialog& d) {
    auto& sheet = static_cast<CMyPropertySheet&>(d);
    EXPECT_EQ(sheet.GetPageCount(), 10);
    EXPECT_EQ(sheet.GetActiveIndex(), 8) << "opens where it was left";
    sheet.SetActivePage(0);
    Of<CRangeSpinBox>(*sheet.GetPage(0), 178)->Edit()->setText(QStringLiteral("40"));
    sheet.SetActivePage(5);
    sheet.accept();
  });
  // The last argument adds the advanced page, which makes ten pages instead of nine.
  EXPECT_TRUE(RunCustomizeSheet(doc_, nullptr, true));
  EXPECT_EQ(doc_.GetEditorSettings()->marginNormal, 40);
  EXPECT_EQ(doc_.m_nTimeout, 1500) << "a time-out that was not edited";
  EXPECT_EQ(CustomizePageOf(doc_), 5);
}

TEST_F(CustomizePagesTest, TheLoginFolderSheetChecksTheFolder) {
  std::string folder = dir_.path() + "/login";
  OnModal([](QDialog& d) {
    auto& sheet = static_cast<CMyPropertySheet&>(d);
    EXPECT_EQ(sheet.windowTitle(), gui::LoadText(1062));
    sheet.accept();
  });
  // The folder does not exist yet, so the sheet asks whether to create it. ui_ answers that
  // question, which leaves the sheet as the modal dialog that the armed function finds.
  ui_.SetAnswer(IDYES);
  EXPECT_TRUE(RunLoginPathSheet(folder, nullptr));
  // folder is both input and result: it comes back with a slash at its end.
  EXPECT_EQ(folder, dir_.path() + "/login/");
  EXPECT_TRUE(qv::File::IsDirectory(folder));

  // From the login dialog's button: the chosen folder's IDs are listed.
  const std::string other = dir_.path() + "/other";
  qv::File::CreateFolder(other);
  qv::File::CreateFolder(other + "/XYZ00001");
  // Called before the login dialog is made, whose button opens the sheet and is expected to be
  // enabled.
  RegisterCustomizeSheet();
  CLoginDialog login(folder, nullptr, true);
  auto* button = dynamic_cast<QPushButton*>(login.Control(CLoginDialog::kIdCustomise));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isEnabled());
  OnModal([other](QDialog& d) {
    auto& sheet = static_cast<CMyPropertySheet&>(d);
    Of<QLineEdit>(*sheet.GetPage(0), 227)->setText(QString::fromStdString(other));
    sheet.accept();
  });
  button->click();
  // The new base path has its closing slash, and the ID list is read again from that folder, where
  // the name of the one subfolder is the one ID.
  EXPECT_EQ(login.m_strBasePath, other + "/");
  ASSERT_EQ(login.UserList()->count(), 1);
  EXPECT_EQ(login.UserList()->itemText(0), QStringLiteral("XYZ00001"));
}

}  // namespace
