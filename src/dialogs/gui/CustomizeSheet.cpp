/*
 * Runs two modal property sheets over working copies, so a cancelled sheet leaves the document's
 * settings or the folder string as they were. The customize pages share one CustomizeValues read
 * from the document; on OK it is written back first, and then the compositions, fonts and views
 * are refreshed from the document. The page last shown is kept in memory by document serial.
 */
#include "dialogs/gui/CustomizeSheet.h"

#include <map>

#include "dialogs/core/CustomizeValues.h"
#include "dialogs/gui/CustomizePages.h"
#include "dialogs/gui/kit/PropertySheet.h"
#include "shell/gui/LoginDialog.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/UiFont.h"
#include "store/NifDoc.h"
#include "textview/gui/TextView.h"

namespace {

constexpr UINT kIdsCaption = 1045;
constexpr UINT kIdsLoginCaption = 1062;
constexpr UINT kCustomizeCommand = 32833;

// The last active page by open document; it is not archived.
std::map<uint32_t, int>& LastPages() {
  static std::map<uint32_t, int> pages;
  return pages;
}

}  // namespace

int CustomizePageOf(const CNifDoc& doc) {
  // Looks up with find, since operator[] would add an entry for a document whose sheet has not run
  // yet.
  const auto found = LastPages().find(doc.GetDocumentSerial());
  return found == LastPages().end() ? 0 : found->second;
}

bool RunCustomizeSheet(CNifDoc& doc, QWidget* parent, bool advanced) {
  // Declared before the pages because they keep references to it and so must be destroyed first.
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
  CAdvancedPage advancedPage(values);
  const int pages = advanced ? 10 : 9;
  // The page count can shrink between runs: index 9, remembered from a run with the advanced page,
  // becomes 8 when only nine pages are added.
  const int first = std::clamp(CustomizePageOf(doc), 0, pages - 1);
  CMyPropertySheet sheet(kIdsCaption, parent, static_cast<UINT>(first));
  sheet.setObjectName(QStringLiteral("sheet1045"));
  for (CMyPropertyPage* page : std::initializer_list<CMyPropertyPage*>{&editor, &kinsoku, &faceWrap, &log, &path, &font,
                                                                       &link, &hilite, &misc}) {
    sheet.AddPage(page);
  }
  if (advanced) sheet.AddPage(&advancedPage);
  const bool ok = sheet.DoModal() == IDOK;
  // Stored before the result is tested, so a cancelled run also moves the remembered page.
  LastPages()[doc.GetDocumentSerial()] = sheet.GetLastActivePage();
  // The pages are locals of this function, so they are taken off the sheet before it is destroyed.
  sheet.RemoveAllPages();
  if (!ok) return false;
  WriteCustomizeValues(values, doc);
  doc.RecountCompositions();
  CTextView::SetTextFont(doc.m_lfText);
  gui::CreateUiFont(doc.m_lfTree);
  doc.UpdateAllViews(0, HintObject{});
  return true;
}

bool RunLoginPathSheet(std::string& folder, QWidget* parent) {
  std::string edited = folder;
  CLoginPath page(edited);
  CMyPropertySheet sheet(kIdsLoginCaption, parent);
  sheet.setObjectName(QStringLiteral("sheet1062"));
  sheet.AddPage(&page);
  const bool ok = sheet.DoModal() == IDOK;
  sheet.RemoveAllPages();
  if (ok) folder = edited;
  return ok;
}

void RegisterCustomizeSheet() {
  CMainFrame::RegisterDocumentCommand(kCustomizeCommand, [](CNifDoc& doc, QWidget* parent) {
    CQuorvelApp* app = CQuorvelApp::Instance();
    // The flag is read at each command, so a change applies from the next run; without an
    // application object the advanced page is left out.
    RunCustomizeSheet(doc, parent, app && app->m_bAdvancedOptions);
  });
  CLoginDialog::SetFolderEditor([](QWidget* parent, std::string& folder) { return RunLoginPathSheet(folder, parent); });
}
