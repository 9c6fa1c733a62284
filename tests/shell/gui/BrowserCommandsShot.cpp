// Pictures of the browser's find and jump dialogs for scripts/screenshots:
// OUTDIR/find-dialog.png (the find dialog over a browser whose message pane
// shows the found word selected) and OUTDIR/jump-sheet.png (the number page
// in its one-page dialog).
#include <QApplication>
#include <QPainter>

#include <cstdio>
#include <string>

#include "SubjectRoom.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "shell/gui/BrowserCommands.h"
#include "shell/gui/BrowserViews.h"
#include "shell/gui/FindDialog.h"
#include "shell/gui/JumpDialogs.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/UiFont.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"
#include "support/TempDir.h"
#include "textview/gui/MsgView.h"

// Builds a small store in a temporary folder, opens a browser frame on it and saves both pictures.
// It returns 2 without OUTDIR, 1 when a checked setup step or a save fails, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: browser_commands_shot OUTDIR\n");
    return 2;
  }
  QApplication app(argc, argv);
  CTextView::InitStatics();
  CMsgView::InitStatics();
  qvtest::TempDir dir;
  const std::string folder = dir.path() + "/ABC12345/";
  qv::File::CreateFolder(folder);
  CNifDoc doc;
  SetOpenDocument(&doc);
  doc.SetUserFolder(folder);
  doc.DeleteContents();
  doc.SetFirstRunDefaults("secret12");
  CItemArray& tree = doc.GetPlaceTree();
  const int forum = doc.InsertPlace(5, "FSHOT", qvtest::Sjis("パソコン通信フォーラム").c_str(), KIND_FORUM, "");
  const int conference = tree.FindChildOfKind(forum, KIND_CONFERENCE_FOLDER);
  const int room = tree.AddItem(conference, 3, 0, "FSHOT", qvtest::Sjis("会議室 3").c_str(), KIND_CONFERENCE, 0,
                                FILETIME{}, "", "", 0, 0);
  CItemArray* list = doc.OpenOrCreatePlaceListAt(room);
  if (!list || list->OpenDataFile() != 0) return 1;
  subjectroom::Writer w{*list};
  w.Add(0, KIND_MESSAGE, qvtest::Sjis("モデムの設定について"), qvtest::Sjis("初期化コマンドを教えてください。\r\n"), 0,
        "taro");
  const int hit = w.Add(0, KIND_MESSAGE, qvtest::Sjis("RE:モデムの設定について"),
                        qvtest::Sjis("ATZ の後に AT&F を送ると\r\n工場出荷時の設定に戻ります。\r\n"), 0, "hana");
  // The reply's body has two lines, and its count is set to match.
  list->SetLineCount(hit, 2);
  list->CloseDataFile();

  ImageLists images;
  images.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
  LOGFONT lf = CNifDoc::DefaultTreeFont();
  // A negative height asks for the character height rather than the cell height, as usual in a
  // LOGFONT.
  lf.lfHeight = -12;
  gui::CreateUiFont(lf);
  BrowserViews panes(&images);
  CBrowserState state;
  state.m_nLastPlace = room;
  CSplitterFrame::SetClassState(&doc, state);
  const std::string out = argv[1];
  bool ok = false;
  {
    // The inner block destroys the frame before the list is released and the open document is
    // cleared below.
    CSplitterFrame frame(&doc, panes, 600);
    if (!frame.OnCreateClient()) return 1;
    frame.resize(860, 600);
    frame.show();
    QApplication::processEvents();
    // Entry 1 is the first message, so the downward search has to go on to the reply, whose body
    // holds the word.
    frame.SelectPlaceAndEntry(room, 1);
    frame.FindInBrowser(qvtest::Sjis("工場出荷時"), true, false);
    QApplication::processEvents();
    CFindDialog* dialog = CFindState::Instance().Open(nullptr, qvtest::Sjis("工場出荷時"));
    dialog->adjustSize();
    QApplication::processEvents();
    QPixmap picture = frame.grab();
    {
      // The dialog is a window of its own and missing from the frame's picture, so it is painted
      // in, 24 pixels from the right edge. The painter's block ends before the picture is saved.
      QPainter painter(&picture);
      const QPixmap over = dialog->grab();
      painter.drawPixmap(picture.width() - over.width() - 24, 40, over);
      painter.setPen(Qt::darkGray);
      // A one-pixel outline covers one pixel more than the given size: for a dialog 300 wide, 299
      // keeps the line on its edge.
      painter.drawRect(picture.width() - over.width() - 24, 40, over.width() - 1, over.height() - 1);
    }
    ok = picture.save(QString::fromStdString(out + "/find-dialog.png"));
    CFindState::Instance().Close();

    CJumpSheet sheet(gui::FromCp932(qv::LoadString(browsercmd::kIdsJumpSheet)));
    // The page's fields are set first because OnInitDialog fills the controls from them.
    sheet.Page().m_nRoom = 3;
    sheet.Page().m_nNumber = 2;
    sheet.Page().OnInitDialog();
    sheet.adjustSize();
    sheet.show();
    QApplication::processEvents();
    // If the first picture could not be saved, the second is not attempted.
    ok = ok && sheet.grab().save(QString::fromStdString(out + "/jump-sheet.png"));
  }
  doc.ReleasePlaceList(list);
  SetOpenDocument(nullptr);
  return ok ? 0 : 1;
}
