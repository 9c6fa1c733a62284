// The query results list (offscreen): a refill of 1,000 hits spread over 100
// places (rows built, sorted by title, the first paint) against locating the
// same hits (the place by unique id, its list opened, the entry by unique
// id, the list released) with no widget.
#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchTiming.h"
#include "shell/core/QueryResults.h"
#include "shell/gui/QueryFrame.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string dir = (std::filesystem::temp_directory_path() / "quorvel_query_bench/ABC12345/").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  CNifDoc doc;
  doc.SetUserFolder(dir);
  doc.DeleteContents();
  doc.SetFirstRunDefaults("secret12");
  // 100 folders with 10 entries each make the 1,000 hits that both checks below expect as a
  // literal number.
  for (int p = 0; p < 100; ++p) {
    const int place = doc.InsertMailFolder(1);
    CItemArray* list = doc.OpenOrCreatePlaceListAt(place);
    if (!list) return 2;
    for (int e = 0; e < 10; ++e) {
      // Scatters the titles so that the hits are not already in title order. Folder 1, entry 2
      // gives 217377 % 1000, so "title 377". Titles can repeat: folder 0, entry 0 and folder 9,
      // entry 1 both get "title 0".
      const std::string title = "title " + std::to_string((p * 7919 + e * 104729) % 1000);
      const int index = list->AddItem(0, e + 1, 0, "ABC01234", title.c_str(), KIND_RECEIVED_MAIL, 0,
                                      FILETIME{static_cast<DWORD>(e), 0x01D00000u}, "", "name", 0, 0);
      // A hit holds unique ids and not indexes, so the place and the entry both have to be looked
      // up again.
      doc.m_queryResults.push_back({doc.GetPlaceUniqueId(place), list->GetUniqueId(index)});
    }
    // Released here, so that the baseline opens each list through its hit and does not rely on one
    // held from the setup.
    doc.ReleasePlaceList(list);
  }
  ImageLists images;
  images.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
  CQueryResultList view(&doc, &images);
  view.SortBy(0);
  view.resize(700, 400);
  view.show();
  QApplication::processEvents();

  constexpr int kRuns = 5;
  const double measured = benchtiming::Best(kRuns, [&] {
    // repaint() paints at once, where update() would leave the painting to the event loop and
    // outside the timing.
    view.Refill();
    view.viewport()->repaint();
  });
  if (view.Model().rowCount() != 1000) {
    std::printf("the list shows %d rows\n", view.Model().rowCount());
    return 2;
  }
  int found = 0;
  const double baseline = benchtiming::Best(kRuns, [&] {
    found = 0;
    for (const CQueryHit& hit : doc.m_queryResults) {
      // The starting values make a failed look-up count as not found. The list is released
      // whenever one was handed back, even if the entry was not located.
      int treeIndex = -1, entry = -1;
      CItemArray* list = nullptr;
      if (LocateQueryHit(doc, hit, &treeIndex, &list, &entry) && entry > 0) ++found;
      if (list) doc.ReleasePlaceList(list);
    }
  });
  if (found != 1000) {
    std::printf("located %d hits\n", found);
    return 2;
  }
  const int rc = benchtiming::Report("query_results refill (1000 hits, 100 places)", measured, baseline, 2.0);
  std::filesystem::remove_all(dir);
  return rc;
}
