// Pictures of the browser window for scripts/screenshots: one per layout with
// labelled stand-in panes, and one with the enclosure list under the message
// pane, written as OUTDIR/browser-layout-N.png and browser-enclosures.png.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>

#include <cstdio>
#include <string>

#include "StandInPanes.h"
#include "platform/File.h"
#include "shell/core/Placement.h"
#include "shell/gui/SplitterFrame.h"
#include "store/Item.h"
#include "store/ItemRecord.h"
#include "store/NifDoc.h"
#include "support/TempDir.h"

namespace {

// One place whose only entry is a mail with an uuencoded file.
void BuildList(const std::string& folder, CItem& place, CItemArray& list) {
  place.m_nKind = KIND_CONFERENCE;
  place.SetId("FSHOT");
  list.Load(folder + "FSHOT.IDX", &place);
  list.AddItemDefaults(-1, 0, 0, "FSHOT.MA0", "shot", KIND_SUBFOLDER, 0);
  // Zero means the data file is open; with any other result the list stays without the mail.
  if (list.OpenDataFile() != 0) return;
  const std::string body = "file attached\r\nbegin 644 pic.gif\r\nM86)C\r\n`\r\nend\r\n";
  // The position is read before the body is written, so the item's offset marks where the body
  // begins; WriteDataString then supplies the size.
  const int offset = list.GetDataPosition();
  CItem item(0, -1, 1, offset, "ABC01234", "mail", -17, 1, FILETIME{}, "", "name", 0, 0, 0);
  item.m_nSize = list.WriteDataString(body);
  // The record only points at the local item, so the item has to live until AppendItem has
  // returned.
  CItemRecord rec;
  rec.m_nIndex = 0;
  rec.m_pItem = &item;
  rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_KIND |
                 ITEM_FIELD_ID | ITEM_FIELD_TITLE | ITEM_FIELD_NAME;
  const int index = list.AppendItem(&rec);
  list.SetFlagBits(index, ITEM_HAS_UUENCODE, ITEM_HAS_UUENCODE);
}

// Pending events are handled first, so that layout and painting are settled before the grab. The
// path is printed only after a successful save, so stdout lists the files that were written.
bool Grab(QMainWindow& window, const std::string& path) {
  QApplication::processEvents();
  const bool ok = window.grab().save(QString::fromStdString(path));
  if (ok) std::printf("%s\n", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: browser_shot OUTDIR\n");
    return 2;
  }
  QApplication app(argc, argv);
  const std::string out = argv[1];
  qvtest::TempDir dir;
  const std::string folder = dir.path() + "/ABC12345/";
  qv::File::CreateFolder(folder);
  CNifDoc doc;
  doc.SetUserFolder(folder);
  doc.DeleteContents();
  doc.SetFirstRunDefaults("secret12");
  CItem placeItem;
  CItemArray list;
  BuildList(folder, placeItem, list);
  standin::Place place{"FSHOT", 6, &list, QString::fromUtf8("会議室")};
  standin::Factory panes;
  // Only index 1 has a place, the one SelectPlaceAndEntry opens below. The lambda captures it by
  // reference, so it must outlive the frames.
  panes.places = [&](int index) { return index == 1 ? &place : nullptr; };

  QMainWindow window;
  window.resize(800, 560);
  auto* mdi = new QMdiArea(&window);
  window.setCentralWidget(mdi);
  window.show();
  // A failed save is counted and not fatal, so the remaining pictures are still tried.
  int failures = 0;
  // Rounds 0 to 3 take the layout of the same number; round 4 goes back to layout 1 for the
  // enclosure picture.
  for (int layout = 0; layout <= 4; ++layout) {
    CBrowserState state = CSplitterFrame::ClassState(&doc);
    state.m_nLayout = layout == 4 ? 1 : layout;
    // Set before the frame is built, because a new frame takes its layout from the class state.
    CSplitterFrame::SetClassState(&doc, state);
    auto* frame = new CSplitterFrame(&doc, panes, 500);
    if (!frame->OnCreateClient()) return 1;
    mdi->addSubWindow(frame);
    frame->ActivateFrame(SW_SHOWMAXIMIZED);
    QApplication::processEvents();
    if (layout == 4) {
      // The mail's uuencoded file puts the enclosure list under the message pane.
      frame->SelectPlaceAndEntry(1, 1);
      failures += !Grab(window, out + "/browser-enclosures.png");
    } else {
      frame->setWindowTitle(QString::fromUtf8("ﾚｲｱｳﾄ %1").arg(layout));
      failures += !Grab(window, out + "/browser-layout-" + std::to_string(layout) + ".png");
    }
    // Each round starts with an empty area, and no frame is left when the list's data file is
    // closed.
    delete frame;
  }
  list.CloseDataFile();
  return failures ? 1 : 0;
}
