// Pictures of the confirm-then-patrol wizard's three pages on a store with
// reserved places and entries, of the query sheet idle and searching, and of
// the reservation-pattern dialog.
#include <QApplication>
#include <QComboBox>

#include "dialogs/gui/ConfirmWizard.h"
#include "dialogs/gui/QuerySheet.h"
#include "dialogs/gui/ReservePatternDialog.h"
#include "dialogs/gui/kit/StateListView.h"
#include "platform/HeadlessUiChannel.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/DocFixture.h"

namespace {

// Fills a fixture document with places, entries and reservation patterns, then opens the wizard,
// the query sheet and the pattern dialog on it and saves a PNG of each state. The output directory
// comes from the first argument. The three dialogs share one document, so the tree, the pattern
// table and the entry list are filled before the first of them opens. The exit code is 2 without a
// directory, 1 when the entry list cannot be opened or a picture fails to save, and 0 otherwise.
bool Save(QWidget& w, const QString& path) {
  // Layout and paint work queued by showing a widget or turning a page has to run first, or the
  // grab could catch the earlier state.
  QApplication::processEvents();
  return w.grab().save(path);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString shots = QString::fromLocal8Bit(argv[1]);
  ImageLists images;
  images.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));

  qvtest::DocFixture f;
  f.BuildTree();
  CItemArray& tree = f.doc.GetPlaceTree();
  tree.AddItemDefaults(1, 5, 0, "FABC", "ROOM5", KIND_CONFERENCE, 0);
  const int room21 = tree.AddItemDefaults(1, 21, 0, "FABC", "ROOM21", KIND_CONFERENCE, 0);
  CReserveArray* table = f.doc.GetReserveArrayForKind(KIND_CONFERENCE);
  // The strings are CP932 bytes; the value Add returns is what SetReservation takes for the places
  // below.
  const int all = table->Add("\x96\xa2\x93\xc7\x82\xf0\x93\xc7\x82\xde", 1, 0, 0);  // 未読を読む
  const int titles = table->Add("\x91\xe8\x96\xbc\x82\xbe\x82\xaf", 4, 2, 0);       // 題名だけ
  tree.SetReservation(2, all);
  tree.SetReservation(3, titles);
  tree.SetReservation(4, all);
  tree.SetReservation(room21, all);
  tree.SetFlagBits(4, PATROL_SKIP_ONCE, PATROL_SKIP_ONCE);
  CItemArray* list = f.doc.OpenOrCreatePlaceListAt(2);
  if (!list) return 1;
  for (int n = 1; n <= 3; ++n) qvtest::AppendWithBody(*list, n, "text\r\n");
  list->SetTitle(1, "\x82\xa8\x92\x6d\x82\xe7\x82\xb9");  // お知らせ
  list->SetTitle(2, "\x8e\xbf\x96\xe2");                  // 質問
  list->SetTitle(3, "Re: \x8e\xbf\x96\xe2");
  list->SetReservation(1, ENTRY_RSV_READ);
  list->SetReservation(3, ENTRY_RSV_READ_COMMENTS);
  // The list is closed and handed back once its titles and reservations are set; the pointer is
  // not used after the release.
  list->CloseDataFile();
  f.doc.ReleasePlaceList(list);
  f.doc.ClearPatterns();
  f.doc.m_patterns.push_back(std::make_unique<CRsrvPat>("\x95\xbd\x93\xfa"));  // 平日
  f.doc.m_patterns.push_back(std::make_unique<CRsrvPat>("\x8f\x54\x96\x96"));  // 週末
  f.doc.m_nCurrentPattern = 0;
  f.doc.SaveReservationPattern();

  bool ok = true;
  CNifDoc::ConfirmChoices choices;
  choices.filter = 4;
  choices.handleName = "Taro";
  RunConfirmWizard(f.doc, choices, &images, nullptr, [&](CWizardSheet& sheet) {
    // Save stands left of && so that it runs even after an earlier failure: one bad picture
    // doesn't suppress the later ones, yet ok stays false.
    ok = Save(sheet, shots + QStringLiteral("/confirm-places.png")) && ok;
    sheet.PressButton(CWizardSheet::kNext);
    ok = Save(sheet, shots + QStringLiteral("/confirm-entries.png")) && ok;
    sheet.PressButton(CWizardSheet::kNext);
    ok = Save(sheet, shots + QStringLiteral("/confirm-options.png")) && ok;
    // Leaves the wizard by cancelling, once the last page has been pictured.
    sheet.reject();
  });

  f.doc.m_searchHistory = {"\x8e\xbf\x96\xe2", "needle"};
  f.doc.m_strLastSearchWord = "\x8e\xbf\x96\xe2";
  {
    // Declared before the sheet, so it is destroyed after it and the listener pointer stays valid
    // for the sheet's whole life.
    qv::HeadlessUiChannel quiet;  // the end notice is never taken: the sheet stays searching
    CQuerySheet sheet(f.doc);
    sheet.SetListener(&quiet);
    sheet.show();
    ok = Save(sheet, shots + QStringLiteral("/query-idle.png")) && ok;
    sheet.OnStart();
    ok = Save(sheet, shots + QStringLiteral("/query-searching.png")) && ok;
  }
  {
    CReservePatternDialog dialog(f.doc, &images);
    dialog.show();
    ok = Save(dialog, shots + QStringLiteral("/reserve-patterns.png")) && ok;
  }
  return ok ? 0 : 1;
}
