// The subject pane over a 5,000-entry conference room, in a browser frame
// with the program's panes (offscreen):
// 1. showing the room (comment tree off, the root expanded, the first
//    paint) against a plain tree view over a standard item model with the
//    same texts and icons, set and painted the same way;
// 2. appending 2,000 entries to the shown room through CItemArray, each
//    announced to the views at once, the event loop run at the end (the
//    tree lays itself out then), against the same appends to a room no view
//    shows.
#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchTiming.h"
#include "SubjectRoom.h"
#include "shell/gui/BrowserViews.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "textview/gui/MsgView.h"

namespace {

constexpr int kEntries = 5000;
constexpr int kAppends = 2000;

// Appends as the patrol does: the body, the record, the notice.
void Append(CNifDoc& doc, CItemArray& list, int count) {
  if (list.OpenDataFile() != 0) return;
  subjectroom::Writer w{list, 100000};
  for (int i = 0; i < count; ++i) {
    const int parent = i % 2 == 0 ? 0 : 1 + (i * 37) % 3000;
    const int index =
        w.Add(list.GetKind(parent) == KIND_POST_TO_SEND ? parent - 1 : parent, KIND_MESSAGE, "fetched", "text\r\n");
    doc.UpdateAllViews(HINT_ENTRY_ADDED, CEntryHint{list.m_pPlace, index, FALSE});
  }
  list.CloseDataFile();
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CTextView::InitStatics();
  CMsgView::InitStatics();
  const std::string dir = (std::filesystem::temp_directory_path() / "quorvel_subject_bench/ABC12345/").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  CNifDoc doc;
  doc.SetUserFolder(dir);
  doc.DeleteContents();
  doc.SetFirstRunDefaults("secret12");
  CItemArray& tree = doc.GetPlaceTree();
  const int forum = doc.InsertPlace(5, "FBENCH", "bench", KIND_FORUM, "");
  const int conference = tree.FindChildOfKind(forum, KIND_CONFERENCE_FOLDER);
  const int shown = tree.AddItem(conference, 1, 0, "FBENCH", "shown", KIND_CONFERENCE, 0, FILETIME{}, "", "", 0, 0);
  const int hidden = tree.AddItem(conference, 2, 0, "FBENCH", "hidden", KIND_CONFERENCE, 0, FILETIME{}, "", "", 0, 0);
  CItemArray* list = doc.OpenOrCreatePlaceListAt(shown);
  CItemArray* other = doc.OpenOrCreatePlaceListAt(hidden);
  if (!list || !other) return 2;
  subjectroom::Fill(*list, kEntries, 0);
  subjectroom::Fill(*other, kEntries, 0);
  ImageLists images;
  images.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));

  CBrowserState state;
  state.m_nLastPlace = shown;
  state.m_bSubjectCommentTree = 0;
  CSplitterFrame::SetClassState(&doc, state);
  BrowserViews panes(&images);
  CSplitterFrame frame(&doc, panes, 600);
  if (!frame.OnCreateClient()) return 2;
  frame.resize(800, 600);
  frame.show();
  QApplication::processEvents();
  auto* view = dynamic_cast<CSubView*>(frame.GetSubjectView());
  if (!view || frame.GetCurrentPlace() != list) {
    std::printf("the frame does not show the room\n");
    return 2;
  }

  constexpr int kRuns = 5;
  const double measured = benchtiming::Best(kRuns, [&] {
    view->SetList(nullptr);
    view->SetList(list);
    view->viewport()->repaint();
  });
  const QModelIndex root = view->Model().IndexOfEntry(0);
  const int rows = view->Model().rowCount(root);
  if (rows < kEntries * 4 / 5) {
    std::printf("the room shows %d rows of %d entries\n", rows, list->GetCount());
    return 2;
  }

  // The same texts and icons in a standard model.
  QStandardItemModel model;
  auto* top = new QStandardItem(QIcon(images.subjectTree.Composed(list->GetIconIndex(0, TRUE, FALSE), 0)),
                                SubjectModel::ItemText(*list, view->Options(), 0));
  for (int r = 0; r < rows; ++r) {
    const int e = view->Model().EntryOf(view->Model().index(r, 0, root));
    top->appendRow(new QStandardItem(
        QIcon(images.subjectTree.Composed(list->GetIconIndex(e, FALSE, FALSE), SubjectModel::Overlay(*list, e))),
        SubjectModel::ItemText(*list, view->Options(), e)));
  }
  model.appendRow(top);
  QTreeView plain;
  plain.setHeaderHidden(true);
  plain.setUniformRowHeights(true);
  plain.resize(view->size());
  plain.show();
  QApplication::processEvents();
  const double baseline = benchtiming::Best(kRuns, [&] {
    plain.setModel(nullptr);
    plain.setModel(&model);
    plain.expand(model.index(0, 0));
    plain.viewport()->repaint();
  });
  int rc = benchtiming::Report("subject_tree show (5000 entries, flat)", measured, baseline, 2.0);

  QApplication::processEvents();
  const double withView = benchtiming::Best(1, [&] { Append(doc, *list, kAppends); });
  if (view->Model().rowCount(view->Model().IndexOfEntry(0)) != rows + kAppends) {
    std::printf("the view misses appended entries\n");
    rc = 2;
  }
  const double withoutView = benchtiming::Best(1, [&] { Append(doc, *other, kAppends); });
  rc |= benchtiming::Report("subject_tree appends (2000 to the shown room)", withView, withoutView, 3.0);
  doc.ReleasePlaceList(list);
  doc.ReleasePlaceList(other);
  std::filesystem::remove_all(dir);
  return rc;
}
