// Pictures of the customize sheet's pages on a first-run user (the advanced
// page as the program shows it with -z), the font dialog with the
// fixed-pitch list, the web-browser dialog, the login folder sheet and the
// three pages of the browser display sheet.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>

#include <string>

#include "dialogs/core/CustomizeValues.h"
#include "dialogs/gui/BrowserDisplaySheet.h"
#include "dialogs/gui/CustomizePages.h"
#include "dialogs/gui/FontDialog.h"
#include "dialogs/gui/kit/PropertySheet.h"
#include "platform/File.h"
#include "shell/gui/base/GuiText.h"
#include "store/NifDoc.h"
#include "support/TempDir.h"

namespace {

// Showing the widget and running the event loop once gives it its layout and first paint before
// the grab. The result is false when the picture can't be written, for example because the output
// folder is missing.
bool Save(QWidget& w, const QString& file) {
  w.show();
  QApplication::processEvents();
  return w.grab().save(file);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString shots = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
  qvtest::TempDir dir;
  const std::string folder = dir.path() + "/ABC12345/";
  qv::File::CreateFolder(folder);
  CNifDoc doc;
  doc.SetUserFolder(folder);
  doc.DeleteContents();
  // The sample values below are set after the defaults and before ReadCustomizeValues, because the
  // pages are built from what that call returns.
  doc.SetFirstRunDefaults("secret12");
  doc.m_editor.faceMarks = {"(^^)", "m(__)m"};
  // The conversion to CP932 may yield no value; value_or then puts an empty word in the list
  // instead of failing.
  doc.m_highlightWords = {"NIFTY", gui::ToCp932(QString::fromUtf8("ﾌｫｰﾗﾑ")).value_or("")};
  doc.m_strLogPrefix = "NI";
  doc.m_nLogMode = 2;
  doc.m_strDownPath = dir.path() + "/DOWN/";
  doc.m_strLogPath = dir.path() + "/LOG/";
  CustomizeValues values = ReadCustomizeValues(doc);

  CEditorPage editor(values);
  CKinsokuPage kinsoku(values);
  CFaceWrapPage faceWrap(values);
  CLogPage log(values);
  CPathPage path(values);
  CFontPage font(values);
  CLinkPage link(values);
  CHilitePage hilite(values);
  CMiscPage misc(values);
  CAdvancedPage advanced(values);
  CMyPropertySheet sheet(1045);
  const char* names[] = {"editor", "kinsoku", "face-wrap", "log",  "path",
                         "fonts",  "link",    "highlight", "misc", "advanced"};
  // The order must match names, because the loop below uses one index for both: page 3 is the log
  // page and goes to customize-log.png. A page added here needs a name and a higher loop bound.
  CMyPropertyPage* pages[] = {&editor, &kinsoku, &faceWrap, &log, &path, &font, &link, &hilite, &misc, &advanced};
  for (CMyPropertyPage* page : pages) sheet.AddPage(page);
  sheet.resize(620, 480);
  bool ok = true;
  for (int i = 0; i < 10; ++i) {
    sheet.SetActivePage(i);
    // Save stands left of && so that it still runs after an earlier failure; one bad picture makes
    // the exit code 1 but doesn't stop the rest.
    ok = Save(sheet, shots + QStringLiteral("customize-") + QString::fromLatin1(names[i]) + QStringLiteral(".png")) &&
         ok;
  }
  sheet.hide();
  // The pages are locals declared before the sheet, so the sheet is destroyed first. Taking them
  // out here ends its hold on them before that happens.
  sheet.RemoveAllPages();

  CMyFontDialog fonts(values.textFont, true);
  ok = Save(fonts, shots + QStringLiteral("font-dialog.png")) && ok;
  // The fixed-pitch faces the text font may take.
  if (auto* faces = dynamic_cast<QComboBox*>(fonts.Control(1136))) {
    faces->showPopup();
    QApplication::processEvents();
    // The open list is a top-level window of its own, so a grab of the dialog wouldn't contain it;
    // the view's window is grabbed instead.
    ok = faces->view()->window()->grab().save(shots + QStringLiteral("font-dialog-faces.png")) && ok;
    faces->hidePopup();
  }
  fonts.hide();

  CWebBrowserDialog web({true, values.webCommand, "browser", "WWW_OpenURL", "%1"}, nullptr);
  ok = Save(web, shots + QStringLiteral("web-browser.png")) && ok;
  web.hide();

  std::string login = dir.path();
  CLoginPath loginPage(login);
  CMyPropertySheet loginSheet(1062);
  loginSheet.AddPage(&loginPage);
  loginSheet.resize(440, 200);
  ok = Save(loginSheet, shots + QStringLiteral("login-path.png")) && ok;
  loginSheet.hide();
  loginSheet.RemoveAllPages();

  customize::BrowserDisplayValues display;
  display.layout = 0;
  display.place = {1, 1, 1, 0, 0};
  display.subject = {1, 0, 1, 0, 1, 0, 0, 1, 1};
  CBrowserViewPage view(display);
  CPlaceSortPage place(display);
  CSubSortPage subject(display);
  CMyPropertySheet displaySheet(1052);
  displaySheet.AddPage(&view);
  displaySheet.AddPage(&place);
  displaySheet.AddPage(&subject);
  displaySheet.resize(520, 360);
  const char* displayNames[] = {"display-layout", "display-places", "display-subjects"};
  // The index again pairs a page with its file name, so displayNames follows the order of the
  // AddPage calls above.
  for (int i = 0; i < 3; ++i) {
    displaySheet.SetActivePage(i);
    ok = Save(displaySheet, shots + QString::fromLatin1(displayNames[i]) + QStringLiteral(".png")) && ok;
  }
  displaySheet.RemoveAllPages();
  return ok ? 0 : 1;
}
