// A picture of the place tree for scripts/screenshots: a fixture store with a
// forum and its rooms, a user folder, favourites with a nested folder and
// shortcuts, unread overlays and reservation state images, every folder open,
// written as OUTDIR/place-tree.png.
#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <cstdio>
#include <string>

#include "platform/File.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/UiFont.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "support/TempDir.h"

namespace {

// Fills a document in a temporary folder with sample places, shows its tree in a browser frame and
// saves a picture of the tree alone. The pane factory hands the frame a real tree for kPlacePane
// and an empty label for other panes. The store is filled first, then the frame is built on it,
// and last the tree is taken out of the frame and grabbed. The exit code is 2 without an argument,
// 1 when the frame, the tree or the saving fails, and 0 otherwise.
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: place_tree_shot OUTDIR\n");
    return 2;
  }
  QApplication app(argc, argv);
  qvtest::TempDir dir;
  const std::string folder = dir.path() + "/ABC12345/";
  qv::File::CreateFolder(folder);
  CNifDoc doc;
  doc.SetUserFolder(folder);
  doc.DeleteContents();
  // The inserts below name first-run places by index, so these must exist by now: 5 takes the
  // forum, 0 the user folder, 12 the nested folder.
  doc.SetFirstRunDefaults("secret12");
  CItemArray& tree = doc.GetPlaceTree();
  const int forum = doc.InsertPlace(5, "FSHOT", qvtest::Sjis("パソコン通信フォーラム").c_str(), KIND_FORUM, "");
  const int conference = tree.FindChildOfKind(forum, KIND_CONFERENCE_FOLDER);
  CReserveArray* rooms = doc.GetReserveArrayForKind(KIND_CONFERENCE);
  int firstRoom = -1;
  for (int n = 1; n <= 4; ++n) {
    const std::string title = qvtest::Sjis("会議室 ") + std::to_string(n);
    const int room =
        tree.AddItem(conference, n, 0, "FSHOT", title.c_str(), KIND_CONFERENCE, 0, FILETIME{}, "", "", 0, 0);
    if (firstRoom < 0) firstRoom = room;
    // n - 1 turns a room number into a table index: rooms 1 and 2 get the first two definitions, 3
    // and 4 none.
    if (rooms && n <= 2) doc.SetPlaceReservation(room, rooms->GetIdAt(n - 1));
    if (n == 2) doc.SetPlaceUnread(doc.GetPlaceItem(room), TRUE);
  }
  const int user = doc.InsertPlace(0, "", qvtest::Sjis("よく見る場所").c_str(), KIND_FOLDER, "");
  doc.InsertPlace(user, "HPSHOT", qvtest::Sjis("ホームパーティー").c_str(), KIND_HOME_PARTY, "");
  const int nested = doc.InsertPlace(12, "", qvtest::Sjis("仕事").c_str(), KIND_FOLDER, "");
  doc.InsertPlaceShortcut(12, firstRoom, doc.GetPlaceTitle(firstRoom).c_str());
  doc.InsertPlaceShortcut(nested, forum, doc.GetPlaceTitle(forum).c_str());

  ImageLists images;
  images.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
  LOGFONT lf = CNifDoc::DefaultTreeFont();
  lf.lfHeight = -12;
  gui::CreateUiFont(lf);
  Panes panes(doc, &images);
  CSplitterFrame frame(&doc, panes, 600);
  if (!frame.OnCreateClient()) return 1;
  frame.resize(700, 560);
  frame.show();
  QApplication::processEvents();
  auto* view = dynamic_cast<CPlaceView*>(frame.GetPlaceView());
  if (!view) return 1;
  view->ExpandAllFolders();
  view->SelectPlace(firstRoom);
  view->setFixedSize(300, 540);
  view->resize(300, 540);
  // Without a parent the tree is a window of its own, and setParent hides it, hence the second
  // show before the grab.
  view->setParent(nullptr);
  view->show();
  QApplication::processEvents();
  const std::string out = std::string(argv[1]) + "/place-tree.png";
  return view->grab().save(QString::fromStdString(out)) ? 0 : 1;
}
