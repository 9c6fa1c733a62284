/*
 * Builds three pages on the stack over one shared DefinitionsCopy, runs them in a modal sheet and
 * reports whether it ended with OK. RegisterDefinitionsSheet hands CNifDoc a callback that looks
 * up the application at each call; without one, parent and images are null.
 */
#include "dialogs/gui/DefinitionsSheet.h"

#include "dialogs/gui/DefaultTemplate.h"
#include "dialogs/gui/InsertFieldDialog.h"
#include "dialogs/gui/KeyboardPage.h"
#include "dialogs/gui/SelectReserve.h"
#include "dialogs/gui/kit/PropertySheet.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/DefinitionsCopy.h"
#include "store/NifDoc.h"

namespace {

constexpr UINT kIdsCaption = 1076;
constexpr int kPages = 3;

}  // namespace

bool RunDefinitionsSheet(DefinitionsCopy& copy, int& page, const ImageLists* images, QWidget* parent) {
  CSelectReserve reserves(copy, images);
  CDefaultTemplate templates(copy, images);
  CKeyboardPage keys(copy);
  // A page outside 0 to 2 falls back to the first, so 3 or -1 opens at 0.
  const int first = page >= 0 && page < kPages ? page : 0;
  CMyPropertySheet sheet(kIdsCaption, parent, static_cast<UINT>(first));
  sheet.setObjectName(QStringLiteral("sheet1076"));
  sheet.AddPage(&reserves);
  sheet.AddPage(&templates);
  sheet.AddPage(&keys);
  const bool ok = sheet.DoModal() == IDOK;
  // Read before RemoveAllPages empties the sheet, and stored on Cancel too.
  page = sheet.GetLastActivePage();
  sheet.RemoveAllPages();
  return ok;
}

void RegisterDefinitionsSheet() {
  CNifDoc::SetDefinitionsSheet([](DefinitionsCopy& copy, int& page) {
    CQuorvelApp* app = CQuorvelApp::Instance();
    QWidget* parent = app ? app->MainFrame() : nullptr;
    return RunDefinitionsSheet(copy, page, app ? app->m_images.get() : nullptr, parent);
  });
  RegisterInsertFieldChooser();
}
