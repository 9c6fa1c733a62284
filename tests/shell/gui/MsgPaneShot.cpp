// The picture of the message pane for scripts/screenshots: a browser with the
// real pane on a fixture message holding a link of every kind, a highlighted
// word and a query hit, the pointer over the URL and its text in the status
// bar, written as OUTDIR/msgpane.png.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPixmap>
#include <QStatusBar>

#include <cstdio>
#include <string>

#include "StandInPanes.h"
#include "platform/File.h"
#include "platform/UiServices.h"
#include "shell/core/Placement.h"
#include "shell/gui/MessagePaneFrame.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/base/GuiText.h"
#include "store/Item.h"
#include "store/ItemRecord.h"
#include "store/NifDoc.h"
#include "support/TempDir.h"

namespace {

const char* const kBody =
    "From: ABC01234 name\r\n"
    "\r\n"
    "Details are on http://www.example.jp/forum/ today.\r\n"
    "Mail me (ABC12345) or write to someone@example.jp.\r\n"
    "See #123 for the earlier answer, and LIB#2-15 for the file.\r\n"
    "The word QUORVEL is highlighted; the query hit is patrol.\r\n";

void BuildList(const std::string& folder, CItem& place, CItemArray& list) {
  place.m_nKind = KIND_CONFERENCE;
  place.SetId("FSHOT");
  list.Load(folder + "FSHOT.IDX", &place);
  // Takes index 0, so the message appended below becomes entry 1, the one main selects.
  list.AddItemDefaults(-1, 0, 0, "FSHOT.MA0", "shot", KIND_SUBFOLDER, 0);
  // On failure the list is left with its folder record only, and no message is added.
  if (list.OpenDataFile() != 0) return;
  // Must come before the write, as it is where the body starts.
  const int offset = list.GetDataPosition();
  CItem item(0, -1, 1, offset, "ABC01234", "links", -17, 1, FILETIME{}, "", "name", 0, 0, 0);
  item.m_nSize = list.WriteDataString(kBody);
  CItemRecord rec;
  rec.m_nIndex = 0;
  rec.m_pItem = &item;
  rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_KIND |
                 ITEM_FIELD_ID | ITEM_FIELD_TITLE | ITEM_FIELD_NAME;
  list.AppendItem(&rec);
}

// The status bar of the picture's window as the pane's status pane.
class StatusUi final : public qv::UiServices {
 public:
  explicit StatusUi(QStatusBar& bar) : bar_(bar) {}
  // Answers at once, so no box can stop a run that nobody is watching.
  int MessageBox(std::string_view, UINT) override { return IDOK; }
  void MessageBeep(UINT) override {}
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  // The text arrives as CP932 and has to be converted for Qt.
  void SetStatusText(std::string_view text) override { bar_.showMessage(gui::FromCp932(text)); }
  void SetPatrolStatusText(std::string_view) override {}

 private:
  QStatusBar& bar_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: msgpane_shot OUTDIR\n");
    return 2;
  }
  // Qt needs the application object before any widget or font work, so it comes before the text
  // view's statics.
  QApplication app(argc, argv);
  CTextView::InitStatics();
  CMsgView::InitStatics();
  const std::string out = argv[1];
  qvtest::TempDir dir;
  const std::string folder = dir.path() + "/ABC12345/";
  qv::File::CreateFolder(folder);
  CNifDoc doc;
  doc.SetUserFolder(folder);
  doc.DeleteContents();
  doc.SetFirstRunDefaults("secret12");
  // One word for the highlight and one for the query hit; both occur in the last line of the body.
  doc.m_highlightWords = {"QUORVEL"};
  doc.m_strLastSearchWord = "patrol";
  doc.m_bQueryHighlight = TRUE;
  CItem placeItem;
  CItemArray list;
  BuildList(folder, placeItem, list);
  standin::Place place{"FSHOT", 6, &list, QString::fromUtf8("会議室")};
  standin::Factory panes;
  // Place 1 is the only one that exists; every other index gives null.
  panes.places = [&](int index) { return index == 1 ? &place : nullptr; };
  panes.makeMessage = [](CSplitterFrame& frame) { return MakeMessagePane(frame); };

  QMainWindow window;
  window.resize(800, 560);
  auto* mdi = new QMdiArea(&window);
  window.setCentralWidget(mdi);
  StatusUi ui(*window.statusBar());
  qv::InstallUiServices(&ui);
  window.show();
  auto* frame = new CSplitterFrame(&doc, panes, 500);
  if (!frame->OnCreateClient()) return 1;
  mdi->addSubWindow(frame);
  frame->ActivateFrame(SW_SHOWMAXIMIZED);
  QApplication::processEvents();
  frame->SelectPlaceAndEntry(1, 1);  // entry 0 is the folder record
  auto* pane = dynamic_cast<CMsgView*>(frame->GetMessageView());
  if (!pane) return 1;
  pane->setFocus();
  QApplication::processEvents();
  // The pointer over the URL of the third line.
  const CTextView::Shared& s = CTextView::Statics();
  // The line is counted from 0, so 2 is the third. Unscrolled, with cells of 8 x 16 pixels, this
  // gives x = 21 x 8 + 2 = 170 and y = 32 + 8 = 40, the middle of the line.
  const QPointF at((20 - pane->HorizontalPos() + 1) * s.cellWidth + 2,
                   (2 - pane->VerticalPos()) * s.lineHeight + s.lineHeight / 2);
  // Sent to the viewport, since that is the widget which gets the mouse events of a Qt scroll
  // area.
  QMouseEvent move(QEvent::MouseMove, at, pane->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(pane->viewport(), &move);
  QApplication::processEvents();
  const std::string path = out + "/msgpane.png";
  const bool ok = window.grab().save(QString::fromStdString(path));
  if (ok) std::printf("%s\n", path.c_str());
  // Taken out while ui still exists, so the global pointer never outlives the object.
  qv::InstallUiServices(nullptr);
  // The frame goes before the data file is closed and while the document and list it shows are
  // still alive.
  delete frame;
  list.CloseDataFile();
  return ok ? 0 : 1;
}
