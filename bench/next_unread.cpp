// "次の未読ﾒｯｾｰｼﾞ" in a real browser (the program's panes, offscreen) across
// 500 rooms of 200 read entries each with one unread entry in the last room,
// against a loop over the same rooms and entries asking the place's unread
// state and each entry's read state directly. The walk expands and collapses
// tree items on the way; the target is at most 5 times the loop.
#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "SubjectRoom.h"
#include "platform/File.h"
#include "shell/core/Placement.h"
#include "shell/gui/BrowserViews.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"
#include "textview/gui/MsgView.h"

namespace {

// 25 forums of 20 rooms give 500 rooms, and 200 entries in each give 100,000 entries. The label
// passed to Report spells out 500 and 200, so it has to change along with these constants.
constexpr int kForums = 25;
constexpr int kRoomsPerForum = 20;
constexpr int kEntries = 200;
constexpr UINT kNextUnread = 32824;

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while the application object is constructed, so this has to be
  // set before that.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CTextView::InitStatics();
  CMsgView::InitStatics();
  const std::string dir = (std::filesystem::temp_directory_path() / "quorvel_next_unread_bench/ABC12345/").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  CNifDoc doc;
  SetOpenDocument(&doc);
  doc.SetUserFolder(dir);
  doc.DeleteContents();
  doc.SetFirstRunDefaults("secret12");
  // Places made by the first-run defaults may have lists of their own. Marking them read keeps the
  // entry set by makeUnread as the one the walk has to find.
  for (int p = 0; p < doc.GetPlaceCount(); ++p)
    if (CItemArray* list = doc.OpenPlaceListAt(p)) {
      list->MarkAllRead();
      doc.ReleasePlaceList(list);
    }
  CItemArray& tree = doc.GetPlaceTree();
  std::vector<int> rooms;
  for (int f = 0; f < kForums; ++f) {
    // One letter tells the forums apart: 0 gives FBENCHA and 24 gives FBENCHY. More than 26 forums
    // would run past Z.
    const std::string id = "FBENCH" + std::string(1, static_cast<char>('A' + f));
    const int forum = doc.InsertPlace(5, id, ("forum " + std::to_string(f)).c_str(), KIND_FORUM, "");
    const int conference = tree.FindChildOfKind(forum, KIND_CONFERENCE_FOLDER);
    for (int r = 1; r <= kRoomsPerForum; ++r)
      rooms.push_back(tree.AddItem(conference, r, 0, id.c_str(), ("room " + std::to_string(r)).c_str(), KIND_CONFERENCE,
                                   0, FILETIME{}, "", "", 0, 0));
  }
  // The lists stay open for both measurements.
  std::vector<CItemArray*> lists;
  for (int room : rooms) {
    CItemArray* list = doc.OpenOrCreatePlaceListAt(room);
    if (!list || list->OpenDataFile() != 0) {
      std::printf("next_unread: room %d cannot be written\n", room);
      return 1;
    }
    subjectroom::Writer w{*list};
    for (int e = 0; e < kEntries; ++e) w.Add(0, KIND_MESSAGE, "entry " + std::to_string(e), "text\r\n");
    list->CloseDataFile();
    list->MarkAllRead();
    doc.SavePlaceList(list);  // the walk passes over places without files
    // Not released here: lists[i] stays paired with rooms[i] for the loop below, and the release
    // comes after both measurements.
    lists.push_back(list);
  }
  CItemArray* last = lists.back();
  const int target = kEntries / 2;
  // Clears the read bit of entry 100, then notifies the list and the entry's ancestors, so that
  // their unread state follows the changed flag.
  auto makeUnread = [&] {
    last->SetFlagBits(target, 0, ITEM_READ);
    last->NotifyUnread();
    last->NotifyAncestors(target);
  };
  makeUnread();

  ImageLists images;
  images.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
  BrowserViews panes(&images);
  CBrowserState state;
  state.m_nLastPlace = rooms.front();
  CSplitterFrame::SetClassState(&doc, state);
  auto* frame = new CSplitterFrame(&doc, panes, 600);
  if (!frame->OnCreateClient()) return 1;
  frame->resize(800, 600);
  frame->show();
  QApplication::processEvents();
  auto* places = dynamic_cast<CPlaceView*>(frame->GetPlaceView());
  if (!places) return 1;

  bool found = true;
  // Each run goes back to the first room and sets the unread entry again, so it does not depend on
  // what the previous walk did to that entry. This reset is part of the timed figure.
  const double walk = benchtiming::Best(5, [&] {
    places->SelectPlace(rooms.front());
    makeUnread();
    frame->OnCommand(kNextUnread);
    // One failed run leaves found false for good, so a later success cannot hide it.
    found = found && frame->GetCurrentPlace() == last && frame->GetCurrentIndex() == target;
  });
  makeUnread();
  int seen = 0;
  // The result of PlaceHasUnread is dropped because the call is here for its cost. The count
  // starts again in each run, so seen ends as the total of one run, which must be 1. Entries are
  // read from index 1, as index 0 is not counted.
  const double loop = benchtiming::Best(5, [&] {
    seen = 0;
    for (size_t i = 0; i < rooms.size(); ++i) {
      doc.PlaceHasUnread(rooms[i]);
      for (int e = 1; e < lists[i]->GetCount(); ++e) seen += lists[i]->IsRead(e) ? 0 : 1;
    }
  });
  // The frame was given a pointer to the document, so it goes before the lists are released and
  // the open document is unset.
  delete frame;
  for (CItemArray* list : lists) doc.ReleasePlaceList(list);
  SetOpenDocument(nullptr);
  std::filesystem::remove_all(dir);
  if (!found || seen != 1) {
    std::printf("next_unread: the walk did not reach the unread entry (%d seen)\n", seen);
    return 1;
  }
  return benchtiming::Report("next unread across 500 rooms of 200 entries", walk, loop, 5.0);
}
