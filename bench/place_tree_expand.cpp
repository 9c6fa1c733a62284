// Opening every folder of a 2,000-place tree in the place pane (lazy items
// made and sorted on the way), against a plain tree view over a standard
// item model holding the same texts and icons, opened the same way.
#include <QApplication>
#include <QLabel>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchTiming.h"
#include "platform/File.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"

namespace {

// Gives the frame a real place pane and a bare label for any other pane code, so the other panes
// add little to the measured time. The document and the images are borrowed and must outlive the
// factory.
class Panes final : public BrowserPaneFactory {
 public:
  Panes(CNifDoc& doc, const ImageLists* images) : doc_(doc), images_(images) {}
  QWidget* MakePane(int code, CSplitterFrame& frame) override {
    if (code == kPlacePane) return new CPlaceView(doc_, frame, images_);
    return new QLabel;
  }

 private:
  CNifDoc& doc_;
  const ImageLists* images_;
};

// Opens the index first and then goes down into those children that have children themselves.
// Leaves are skipped, and the recursion is as deep as the tree.
void ExpandBelow(QTreeView& view, const QModelIndex& index) {
  view.expand(index);
  for (int row = 0; row < view.model()->rowCount(index); ++row) {
    const QModelIndex child = view.model()->index(row, 0, index);
    if (view.model()->hasChildren(child)) ExpandBelow(view, child);
  }
}

// Copies the places below the given one, following first child and next sibling until a negative
// index ends the chain. The given place itself is not added, so the caller makes its item. Each
// child is filled before it is appended, and appendRow hands its ownership to the parent item.
void Fill(QStandardItem* item, CNifDoc& doc, int place, const ImageLists& images) {
  for (int c = doc.GetPlaceFirstChild(place); c >= 0; c = doc.GetPlaceNextSibling(c)) {
    auto* child = new QStandardItem(QIcon(images.placeTree.Composed(0, 0)), PlaceModel::ItemText(doc, c, false, false));
    Fill(child, doc, c, images);
    item->appendRow(child);
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string dir = (std::filesystem::temp_directory_path() / "quorvel_place_bench/ABC12345/").string();
  std::filesystem::remove_all(dir);
  qv::File::CreateFolder(dir);
  CNifDoc doc;
  doc.SetUserFolder(dir);
  doc.DeleteContents();
  doc.SetFirstRunDefaults("secret12");
  CItemArray& tree = doc.GetPlaceTree();
  // A full pass adds one folder and 49 rooms, 50 places in all. The inner check on the count stops
  // the last pass early: starting from 30 places, 39 passes reach 1,980, and the next adds a
  // folder and 19 rooms to make 2,000.
  for (int f = 0; doc.GetPlaceCount() < 2000; ++f) {
    const int folder = doc.InsertPlace(0, "", ("folder " + std::to_string(f)).c_str(), KIND_FOLDER, "");
    // The room numbers fall from 49 to 1 while the rooms are added, so the order of insertion is
    // the reverse of the number order.
    for (int r = 0; r < 49 && doc.GetPlaceCount() < 2000; ++r)
      tree.AddItem(folder, 49 - r, 0, "FBENCH", ("room " + std::to_string(r)).c_str(), KIND_CONFERENCE, 0, FILETIME{},
                   "", "", 0, 0);
  }
  ImageLists images;
  images.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));

  Panes panes(doc, &images);
  CSplitterFrame frame(&doc, panes, 600);
  if (!frame.OnCreateClient()) return 2;
  frame.resize(400, 600);
  frame.show();
  QApplication::processEvents();
  auto* view = dynamic_cast<CPlaceView*>(frame.GetPlaceView());
  if (!view) return 2;

  constexpr int kRuns = 5;
  double measured = 1e30;
  // Rebuild has to run before every measurement but must not be timed, so each run is a Best of 1
  // and the minimum is kept by hand.
  for (int i = 0; i < kRuns; ++i) {
    view->Rebuild();
    QApplication::processEvents();
    measured = std::min(measured, benchtiming::Best(1, [&] {
                          view->ExpandAllFolders();
                          // Handling the pending events inside the timed part charges the layout
                          // and painting they cause to the expansion. The baseline does the same.
                          QApplication::processEvents();
                        }));
  }

  // Items are made lazily, so a place without one means that its folder was never opened and the
  // time covers less than the whole tree.
  for (int i = 0; i < doc.GetPlaceCount(); ++i)
    if (!view->Model().HasItem(i)) {
      std::printf("place %d has no item\n", i);
      return 2;
    }

  QTreeView plain;
  plain.setHeaderHidden(true);
  plain.resize(400, 600);
  plain.show();
  double baseline = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    QStandardItemModel model;
    // Place 0 gets its item here because Fill adds just what lies below the place it is given.
    auto* root = new QStandardItem(QIcon(images.placeTree.Composed(0, 0)), PlaceModel::ItemText(doc, 0, false, false));
    Fill(root, doc, 0, images);
    model.appendRow(root);
    plain.setModel(&model);
    QApplication::processEvents();
    baseline = std::min(baseline, benchtiming::Best(1, [&] {
                          // Holding back updates keeps the view from repainting during the
                          // expansion. The paint follows in processEvents, still inside the
                          // timing.
                          plain.setUpdatesEnabled(false);
                          ExpandBelow(plain, model.index(0, 0));
                          plain.setUpdatesEnabled(true);
                          QApplication::processEvents();
                        }));
    // The model is local to this pass, so the view lets go of it before it is destroyed.
    plain.setModel(nullptr);
  }
  const int rc = benchtiming::Report("place_tree_expand (2000 places)", measured, baseline, 2.0);
  std::filesystem::remove_all(dir);
  return rc;
}
