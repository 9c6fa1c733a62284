// Pictures of the definitions sheet on a first-run store: its three pages
// (the keyboard page with Ctrl+Q captured), a definition dialog of each kind
// and the insert-field dialog with a date picture.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QTreeWidget>

#include <string>

#include "dialogs/gui/DefaultTemplate.h"
#include "dialogs/gui/InsertFieldDialog.h"
#include "dialogs/gui/KeyboardPage.h"
#include "dialogs/gui/ReserveDialog.h"
#include "dialogs/gui/SelectReserve.h"
#include "dialogs/gui/kit/PropertySheet.h"
#include "platform/File.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/DefinitionsCopy.h"
#include "store/NifDoc.h"
#include "support/TempDir.h"

namespace {

// Shows the widget and lets Qt handle the pending layout and paint events before the grab, so the
// picture has the final geometry. The widget stays shown afterwards. The result is false when the
// picture cannot be written, for instance because the folder does not exist: saving creates no
// folders.
bool Save(QWidget& w, const QString& file) {
  w.show();
  QApplication::processEvents();
  return w.grab().save(file);
}

}  // namespace

// Exit code 2 means no picture folder was given, 1 that a definition was missing or a picture
// could not be saved, and 0 that all pictures were written.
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
  doc.SetFirstRunDefaults("secret12");
  ImageLists images;
  images.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
  DefinitionsCopy copy;
  doc.CopyDefinitionsIn(copy, 6);

  CSelectReserve reserves(copy, &images);
  CDefaultTemplate templates(copy, &images);
  CKeyboardPage keys(copy);
  CMyPropertySheet sheet(1076);
  sheet.AddPage(&reserves);
  sheet.AddPage(&templates);
  sheet.AddPage(&keys);
  sheet.resize(720, 500);
  sheet.show();
  QApplication::processEvents();
  reserves.DefinitionList()->setCurrentItem(reserves.DefinitionList()->topLevelItem(0));
  bool ok = Save(sheet, shots + QStringLiteral("definitions-reservations.png"));
  sheet.SetActivePage(1);
  templates.UseList()->setCurrentItem(templates.UseList()->topLevelItem(0));
  // Save stands to the left of &&, so a failed earlier picture does not stop the later ones from
  // being taken, while ok still remembers the failure.
  ok = Save(sheet, shots + QStringLiteral("definitions-templates.png")) && ok;
  sheet.SetActivePage(2);
  keys.CategoryList()->setCurrentRow(1);
  keys.HotKey()->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
  // sendEvent delivers the key straight to the field and returns once it is handled, so the event
  // can live on the stack and no window system has to route it.
  QApplication::sendEvent(keys.HotKey(), &press);
  ok = Save(sheet, shots + QStringLiteral("definitions-keyboard.png")) && ok;
  sheet.hide();
  // The pages are locals of main and the sheet is destroyed before them. They are taken out first
  // because a widget deletes the children it still holds.
  sheet.RemoveAllPages();

  // One definition dialog of each kind: notices, conferences, libraries, mail, clipping folders.
  const std::pair<int, const char*> kinds[] = {{4, "reserve-dialog"},
                                               {6, "reserve-conference"},
                                               {7, "reserve-library"},
                                               {9, "reserve-mail"},
                                               {14, "reserve-list"}};
  for (const auto& [kind, name] : kinds) {
    // The kind is itself the index into copy.reserves, and entry 0 is that kind's first
    // definition. A kind without definitions ends the run here, so the pictures after it are not
    // made.
    CReserve* reserve = copy.reserves[static_cast<size_t>(kind)].GetAt(0);
    if (!reserve) return 1;
    std::unique_ptr<CReserveDialog> dialog = MakeReserveDialog(kind, *reserve, &images.reservationState, nullptr);
    ok = Save(*dialog, shots + QString::fromLatin1(name) + QStringLiteral(".png")) && ok;
  }

  CInsertFieldDialog field;
  field.FormatCombo()->setCurrentIndex(2);
  ok = Save(field, shots + QStringLiteral("insert-field.png")) && ok;
  return ok ? 0 : 1;
}
