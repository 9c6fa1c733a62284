// Pictures of the subject tree for scripts/screenshots: a conference room
// with threads, marked, new and unread entries, reservations and a message
// shortcut, in a browser frame with the program's own panes. Written as
// OUTDIR/subject-tree.png (comment tree on), OUTDIR/subject-tree-flat.png
// (comment tree off, numbers and handle names shown) and
// OUTDIR/browser-panes.png (the whole frame, an entry's text shown).
#include <QApplication>

#include <cstdio>
#include <string>

#include "SubjectRoom.h"
#include "platform/File.h"
#include "shell/gui/BrowserViews.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/UiFont.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"
#include "support/TempDir.h"
#include "textview/gui/MsgView.h"

namespace {

// Presets the browser's class state, builds a frame from it and saves one picture as PNG. With
// whole set it grabs the frame; otherwise it takes the subject view out of the frame and grabs
// that alone. It gives false when the panes, the subject view or the current place are not there,
// or when the file cannot be saved.
bool Shoot(CNifDoc& doc, BrowserViews& panes, int room, bool commentTree, const std::string& out, bool whole) {
  CBrowserState state;
  state.m_nLastPlace = room;
  state.m_bSubjectCommentTree = commentTree ? 1 : 0;
  state.m_bSubjectShowNumber = commentTree ? 0 : 1;
  state.m_bSubjectShowHandle = commentTree ? 0 : 1;
  // The state goes in before the frame is constructed, so the frame opens on the room with the
  // wanted columns and needs no switching afterwards.
  CSplitterFrame::SetClassState(&doc, state);
  CSplitterFrame frame(&doc, panes, 600);
  if (!frame.OnCreateClient()) return false;
  frame.resize(860, 600);
  frame.show();
  QApplication::processEvents();
  auto* view = dynamic_cast<CSubView*>(frame.GetSubjectView());
  if (!view || !frame.GetCurrentPlace()) return false;
  // Replies sit below their threads, so the tree is opened up first; a collapsed one would hide
  // most of the entries.
  view->OnCommand(CMyTreeView::kCmdExpandAll);
  view->SelectEntry(3);
  QApplication::processEvents();
  if (whole) return frame.grab().save(QString::fromStdString(out));
  // Without a parent the view no longer belongs to the frame, which is why it is deleted by hand
  // below. Qt also hides a widget whose parent changes, so it needs its own show() before the
  // grab.
  view->setParent(nullptr);
  view->setFixedSize(420, 420);
  view->show();
  QApplication::processEvents();
  const bool ok = view->grab().save(QString::fromStdString(out));
  delete view;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: subject_tree_shot OUTDIR\n");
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
  // Only the forum is inserted here. Its conference folder is looked up beneath it and becomes the
  // parent of the room.
  const int forum = doc.InsertPlace(5, "FSHOT", qvtest::Sjis("パソコン通信フォーラム").c_str(), KIND_FORUM, "");
  const int conference = tree.FindChildOfKind(forum, KIND_CONFERENCE_FOLDER);
  const int room = tree.AddItem(conference, 3, 0, "FSHOT", qvtest::Sjis("会議室 3").c_str(), KIND_CONFERENCE, 0,
                                FILETIME{}, "", "", 0, 0);
  CItemArray* list = doc.OpenOrCreatePlaceListAt(room);
  // The data file must be open before the writer adds entries with text.
  if (!list || list->OpenDataFile() != 0) return 1;
  subjectroom::Writer w{*list};
  // Entries given the present patrol counter stand beside entries given 0, so the picture has both
  // new and older ones.
  const int patrol = doc.GetPatrolCounter();
  const std::string name = qvtest::Sjis("ゆき");
  const int a = w.Add(0, KIND_MESSAGE, qvtest::Sjis("モデムの設定について"), "text\r\n", 0, name.c_str());
  const int a1 = w.Add(a, KIND_MESSAGE, qvtest::Sjis("RE:モデムの設定について"), "text\r\n", 0, "taro");
  w.Add(a1, KIND_MESSAGE, qvtest::Sjis("RE^2:モデムの設定について"), "text\r\n", patrol, name.c_str());
  w.Add(a, KIND_POST_TO_SEND, qvtest::Sjis("RE:モデムの設定について"));
  const int b = w.Add(0, KIND_MESSAGE, qvtest::Sjis("オフ会のお知らせ"), "", 0, "hana");
  const int b1 = w.Add(b, KIND_MESSAGE, qvtest::Sjis("RE:オフ会のお知らせ"), "text\r\n", patrol, "taro");
  const int c = w.Add(0, KIND_MESSAGE, qvtest::Sjis("新しいソフトの紹介"), "text\r\n", patrol, name.c_str());
  const int d = w.Add(0, KIND_MESSAGE, qvtest::Sjis("質問です"), "text\r\n", 0, "jiro");
  w.Add(0, KIND_MESSAGE_SHORTCUT, qvtest::Sjis("保存した発言へ"));
  list->CloseDataFile();
  // The reply to a1, b1 and c are left out here and so stay unread. Entry b, which was added with
  // an empty text, is the one that gets a reservation.
  for (int read : {a, a1, b, d}) list->MarkRead(read);
  list->SetMark(d);
  list->SetReservation(b, 2);
  (void)b1;
  (void)c;

  ImageLists images;
  images.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
  LOGFONT lf = CNifDoc::DefaultTreeFont();
  lf.lfHeight = -12;
  gui::CreateUiFont(lf);
  BrowserViews panes(&images);
  const std::string out = argv[1];
  // The && stops at the first picture that fails, so later ones are not written and the program
  // ends with 1.
  const bool ok = Shoot(doc, panes, room, true, out + "/subject-tree.png", false) &&
                  Shoot(doc, panes, room, false, out + "/subject-tree-flat.png", false) &&
                  Shoot(doc, panes, room, true, out + "/browser-panes.png", true);
  doc.ReleasePlaceList(list);
  // The document is a local of main, so it is taken back as the open document before it is
  // destroyed.
  SetOpenDocument(nullptr);
  return ok ? 0 : 1;
}
