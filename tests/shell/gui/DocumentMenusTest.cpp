// The open user's dynamic menus over a real first-run store shown in a real
// browser frame offscreen: favourites with a nested folder and a shortcut
// whose target is gone, compositions, marks, reservations and patterns; the
// room on a screen of a given height; what choosing an item shows; and the
// mark commands over the place tree.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <cstdlib>

#include "StandInPanes.h"
#include "platform/File.h"
#include "shell/gui/ChildFrameShell.h"
#include "shell/gui/DocumentCommandTarget.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/Reserve.h"
#include "store/RsrvPat.h"
#include "store/ViewHints.h"
#include "support/TempDir.h"

namespace {

// Made on the first call and kept until the process ends. The arguments are static because
// QApplication holds a reference to argc and uses argv for its whole life.
QApplication& App() {
  static int argc = 1;
  static char arg0[] = "document_menus_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Added to the document's views to record the hints it sends, so a test can check how often one
// went out.
struct HintCount final : DocumentView {
  std::vector<uint32_t> seen;
  void OnHint(uint32_t hint, const HintObject&) override { seen.push_back(hint); }
  int Count(uint32_t hint) const { return static_cast<int>(std::count(seen.begin(), seen.end(), hint)); }
};

// Passes commands on to a target that may not exist yet. It holds a reference to the pointer, so
// the router can be set up first and sees the target once the pointer is set. While it is null,
// HasCommand and OnUpdateCommand answer false; OnCommand needs a target.
class Targets final : public gui::CommandTarget {
 public:
  explicit Targets(gui::CommandTarget*& t) : t_(t) {}
  bool HasCommand(UINT id) const override { return t_ && t_->HasCommand(id); }
  void OnCommand(UINT id) override { t_->OnCommand(id); }
  bool OnUpdateCommand(gui::CmdUI& ui) override { return t_ && t_->OnUpdateCommand(ui); }

 private:
  gui::CommandTarget*& t_;
};

// Items of a menu as text, "-" a separator, "[x]" checked, "(off)" disabled,
// "{...}" a sub-menu's items.
QString Dump(const QMenu* menu) {
  // Hidden actions are left out, and text from the tab on, where a shortcut stands, is cut off.
  // The marks follow in a fixed order, so a checked "night" gives "night[x]" and a folder
  // "outer{...}".
  QStringList out;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      out << QStringLiteral("-");
      continue;
    }
    if (!a->isVisible()) continue;
    QString text = a->text().section(QLatin1Char('\t'), 0, 0);
    if (a->isChecked()) text += QStringLiteral("[x]");
    if (!a->isEnabled()) text += QStringLiteral("(off)");
    if (a->menu()) text += QStringLiteral("{") + Dump(a->menu()) + QStringLiteral("}");
    out << text;
  }
  return out.join(QLatin1Char('|'));
}

// With QUORVEL_SHOTS_DIR set: the menu and its open sub-menus, side by
// side, as one picture (scripts/screenshots).
void SaveShot(QMenu* menu, const std::vector<QMenu*>& subs, const char* name) {
  const char* shots = std::getenv("QUORVEL_SHOTS_DIR");
  if (!shots) return;
  std::vector<QPixmap> parts{menu->grab()};
  for (QMenu* sub : subs) {
    // These sub-menus were not popped up, so they are given their size before the grab.
    sub->adjustSize();
    parts.push_back(sub->grab());
  }
  // The widths add up and the tallest sets the height: parts of 100 x 80 and 60 x 120 make a
  // picture of 160 x 120.
  int width = 0, height = 0;
  for (const QPixmap& p : parts) {
    width += p.width();
    height = std::max(height, p.height());
  }
  QPixmap out(width, height);
  out.fill(Qt::white);
  QPainter painter(&out);
  int x = 0;
  for (const QPixmap& p : parts) {
    painter.drawPixmap(x, 0, p);
    x += p.width();
  }
  // Painting has to be finished before the pixmap is saved.
  painter.end();
  out.save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + QLatin1String(name));
}

// First-run places: 0 root, 5 forums, 12 the favourites.
class DocumentMenusTest : public ::testing::Test {
 protected:
  // The fixture has widgets as members, and those need a QApplication before the constructor runs.
  static void SetUpTestSuite() { App(); }
  // Members are initialised in the order they are declared: folder_ needs dir_, and factory_ needs
  // doc_ and images_, so those must stay declared first.
  DocumentMenusTest() : folder_(dir_.path() + "/ABC12345/"), factory_(doc_, &images_) {
    qv::File::CreateFolder(folder_);
    doc_.SetUserFolder(folder_);
    doc_.DeleteContents();
    doc_.SetFirstRunDefaults("secret12");
    images_.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
    forum_ = doc_.InsertPlace(5, "FTEST", "forum", KIND_FORUM, "");
    CItemArray& tree = doc_.GetPlaceTree();
    // Inserting the forum has also made its conference folder; the rooms go under that one.
    conference_ = tree.FindChildOfKind(forum_, KIND_CONFERENCE_FOLDER);
    // rooms_ maps the room numbers 1 to 3 to tree indexes, not to unique ids.
    for (int n = 1; n <= 3; ++n)
      rooms_[n] = tree.AddItem(conference_, n, 0, "FTEST", ("room " + std::to_string(n)).c_str(), KIND_CONFERENCE, 0,
                               FILETIME{}, "", "", 0, 0);
    doc_.Views().AddView(&hints_);
    window_.resize(900, 700);
    mdi_ = new QMdiArea(&window_);
    window_.setCentralWidget(mdi_);
    window_.show();
    CMyChildFrame::ResetChildState();
    // The class state is reset before the shell gets its document, so browsers start from default
    // values whatever an earlier test left.
    CSplitterFrame::SetClassState(&doc_, CBrowserState{});
    children_ = std::make_unique<ChildFrameShell>(*mdi_);
    children_->SetPaneFactory(&factory_);
    children_->SetDocument(&doc_);
    router_.SetTargets([this] { return std::vector<gui::CommandTarget*>{&targets_}; });
    // The callback takes the main frame's part: commands the target passes on are only collected
    // in sent_, so no window comes from them.
    target_ =
        std::make_unique<DocumentCommandTarget>(doc_, *children_, router_, [this](UINT id) { sent_.push_back(id); });
    targetPtr_ = target_.get();
    // A screen of 40 items of height 10.
    target_->screenHeight = [this] { return screenItems_ * 10; };
    // With both heights fixed, the room in a menu doesn't depend on font or screen: 40 items are
    // 400 high, and 400 / 10 is 40 again.
    target_->itemHeight = [](QMenu*) { return 10; };
  }
  // The hint view leaves the document first. The target goes before the shell because it holds a
  // reference to it, and the shell before window_, which owns the area it works on.
  ~DocumentMenusTest() override {
    doc_.Views().RemoveView(&hints_);
    target_.reset();
    children_.reset();
  }

  // Adds entries of a kind to a room; their unique ids.
  std::vector<int> AddEntries(int room, int count, int kind, const char* prefix) {
    CItemArray* list = doc_.OpenOrCreatePlaceListAt(room);
    EXPECT_NE(list, nullptr);
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) {
      // Entry i lands at index i + 1, so "m1" is at index 2. The tests use these indexes for marks
      // and for the current entry.
      const int at = list->AddItemDefaults(0, i + 1, 0, "", (std::string(prefix) + std::to_string(i)).c_str(), kind, 1);
      // Unique ids are returned because they still name the same entry after others have been
      // deleted.
      ids.push_back(list->GetUniqueId(at));
      if (kind == KIND_POST_TO_SEND) list->AddOutgoing();  // as a composition's request counts it
    }
    // The list is saved while still held, then released.
    doc_.SavePlaceList(list);
    doc_.ReleasePlaceList(list);
    return ids;
  }
  // The dynamic part of a sub-menu laid out like the main menu's: next,
  // previous, a separator, then the range's first item (position 3).
  QMenu* SubMenu(UINT first) {
    auto* menu = new QMenu(&window_);
    menu->addAction(QStringLiteral("next"));
    menu->addAction(QStringLiteral("prev"));
    menu->addSeparator();
    // The action for the range's first command marks where the list begins; building the menu
    // replaces it with the items, or with a disabled "(なし)".
    QAction* none = router_.Action(first);
    none->setText(QStringLiteral("placeholder"));
    menu->addAction(none);
    return menu;
  }
  // Does what showing the menu would do. The build comes first, because the update sets checks and
  // enabled states on the items it has made.
  QMenu* Open(QMenu* menu) {
    target_->RebuildMenu(menu);
    router_.UpdateMenu(menu);
    return menu;
  }
  // Looks for an exact text on this level only, so nested items are searched for through their own
  // menu. Null when there is none.
  QAction* Item(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
      if (a->text() == text) return a;
    return nullptr;
  }
  CSplitterFrame* Browser() { return target_->FindBrowserFrame(); }

  qvtest::TempDir dir_;
  std::string folder_;
  CNifDoc doc_;
  ImageLists images_;
  standin::PlaceTreePanes factory_;
  HintCount hints_;
  QMainWindow window_;
  QMdiArea* mdi_ = nullptr;
  std::unique_ptr<ChildFrameShell> children_;
  gui::CommandRouter router_;
  // Null until the constructor has made the target. It is declared before targets_, which keeps a
  // reference to it.
  gui::CommandTarget* targetPtr_ = nullptr;
  Targets targets_{targetPtr_};
  std::unique_ptr<DocumentCommandTarget> target_;
  std::vector<UINT> sent_;
  // Read each time the height is asked for, so a test can change it between two builds.
  int screenItems_ = 40;
  int forum_ = -1, conference_ = -1;
  std::map<int, int> rooms_;
};

TEST_F(DocumentMenusTest, FavouritesNestFoldersAndResolveTheirTargetWhenChosen) {
  QMenu* menu = SubMenu(kFavoritesRange.first);
  EXPECT_EQ(Dump(Open(menu)), QString::fromUtf8("next|prev|-|(なし)(off)"));

  const int outer = doc_.InsertPlace(12, "", "outer", KIND_FOLDER, "");
  const int inner = doc_.InsertPlace(outer, "", "inner", KIND_FOLDER, "");
  doc_.InsertPlaceShortcut(inner, rooms_[2], "room 2");
  doc_.InsertPlaceShortcut(12, rooms_[3], "room 3");
  const int gone = doc_.InsertPlaceShortcut(12, rooms_[1], "gone");
  // The target of "gone" is deleted; its shortcut stays.
  const int goneTarget = doc_.GetPlaceNumber(gone);
  doc_.DeletePlace(rooms_[1]);
  // Makes sure the target is really gone, as a negative index says; otherwise "gone" below would
  // prove nothing.
  ASSERT_LT(doc_.FindPlaceByUniqueId(goneTarget), 0);
  EXPECT_EQ(Dump(Open(menu)), QStringLiteral("next|prev|-|outer{inner{room 2}}|room 3|gone"));
  // Open again: the last build's items are gone, not doubled.
  EXPECT_EQ(Dump(Open(menu)), QStringLiteral("next|prev|-|outer{inner{room 2}}|room 3|gone"));

  // A place inserted while the menu is open renumbers the tree.
  doc_.InsertPlace(0, "", "first", KIND_FOLDER, "");
  // The menu is not rebuilt after the insertion, so this action dates from the old numbering.
  // Reaching "room 3" shows that the target is looked up when the item is chosen.
  QAction* room3 = Item(menu, QStringLiteral("room 3"));
  ASSERT_NE(room3, nullptr);
  room3->trigger();
  ASSERT_NE(Browser(), nullptr);
  EXPECT_EQ(doc_.GetPlaceTitle(Browser()->GetTreeIndex()), "room 3");

  // The favourite without a target does nothing.
  const int shown = Browser()->GetTreeIndex();
  Item(menu, QStringLiteral("gone"))->trigger();
  // The browser stays where it was.
  EXPECT_EQ(Browser()->GetTreeIndex(), shown);
  // The nested one reaches its place.
  QMenu* outerMenu = Item(menu, QStringLiteral("outer"))->menu();
  QMenu* innerMenu = Item(outerMenu, QStringLiteral("inner"))->menu();
  SaveShot(menu, {outerMenu, innerMenu}, "favorites-menu.png");
  Item(innerMenu, QStringLiteral("room 2"))->trigger();
  EXPECT_EQ(doc_.GetPlaceTitle(Browser()->GetTreeIndex()), "room 2");
}

TEST_F(DocumentMenusTest, ComposingMenuStopsAtTheRoomBelowItsFirstItem) {
  const auto ids = AddEntries(rooms_[1], 40, KIND_POST_TO_SEND, "c");
  // Plain messages in another room, which must not turn up among the compositions.
  AddEntries(rooms_[2], 3, KIND_MESSAGE, "m");
  // The number listed is the smaller of the 40 entries and screenItems - 3 - 1: 100 leaves room
  // for 96, so all 40 appear, and 3 leaves -1, so none do.
  struct Case {
    int screenItems;
    int listed;
  } cases[] = {
      {30, 26},  // 30 - position 3 - 1
      {100, 40},
      {3, 0},  // a negative room: "(なし)"
  };
  QMenu* menu = SubMenu(kComposingRange.first);
  for (const Case& c : cases) {
    screenItems_ = c.screenItems;
    Open(menu);
    // Less the three fixed entries: next, prev and the separator.
    const int listed = static_cast<int>(menu->actions().size()) - 3;
    // "(なし)" would itself count as one item, so the empty case compares the whole menu.
    if (c.listed == 0) {
      EXPECT_EQ(Dump(menu), QString::fromUtf8("next|prev|-|(なし)(off)")) << c.screenItems;
      continue;
    }
    EXPECT_EQ(listed, c.listed) << c.screenItems;
    // The list is cut at its end, so the first entry stays.
    EXPECT_EQ(menu->actions()[3]->text(), QStringLiteral("c0"));
    EXPECT_TRUE(menu->actions()[3]->isEnabled());
  }

  // Choosing an entry shows it; one deleted after the build does nothing.
  screenItems_ = 40;
  // 40 - 3 - 1 = 36 entries are listed, so both "c4" and "c7" are there.
  Open(menu);
  ASSERT_NE(Item(menu, QStringLiteral("c4")), nullptr);
  Item(menu, QStringLiteral("c4"))->trigger();
  ASSERT_NE(Browser(), nullptr);
  EXPECT_EQ(Browser()->GetTreeIndex(), rooms_[1]);
  ASSERT_NE(Browser()->GetCurrentItem(), nullptr);
  EXPECT_EQ(Browser()->GetCurrentItem()->m_nUniqueId, ids[4]);
  CItemArray* list = doc_.OpenPlaceListAt(rooms_[1]);
  ASSERT_NE(list, nullptr);
  // Deleted behind the menu's back: the action for "c7" still exists, but its entry can no longer
  // be found.
  ASSERT_TRUE(list->DeleteItem(list->FindByUniqueId(ids[7])));
  doc_.ReleasePlaceList(list);
  Item(menu, QStringLiteral("c7"))->trigger();
  // The entry chosen before is still the current one.
  EXPECT_EQ(Browser()->GetCurrentItem()->m_nUniqueId, ids[4]);
}

TEST_F(DocumentMenusTest, MarkedAndReservedMenusListTheirEntriesAndPlaces) {
  AddEntries(rooms_[2], 4, KIND_MESSAGE, "m");
  CItemArray* list = doc_.OpenPlaceListAt(rooms_[2]);
  ASSERT_NE(list, nullptr);
  // Indexes 2 and 4 are "m1" and "m3", because entries start at index 1.
  list->SetMark(2);
  list->SetMark(4);
  doc_.ReleasePlaceList(list);
  QMenu* marked = SubMenu(kMarkedRange.first);
  EXPECT_EQ(Dump(Open(marked)), QStringLiteral("next|prev|-|m1|m3"));
  Item(marked, QStringLiteral("m3"))->trigger();
  ASSERT_NE(Browser(), nullptr);
  EXPECT_EQ(Browser()->GetCurrentIndex(), 4);

  CReserveArray* table = doc_.GetReserveArrayForKind(KIND_CONFERENCE);
  // The test borrows the first state of the table, so there has to be at least one.
  ASSERT_TRUE(table && table->GetCount() > 0);
  doc_.SetPlaceReservation(rooms_[3], table->GetAt(0)->m_nId);
  std::string path;
  doc_.GetPlacePath(&path, rooms_[3]);
  QMenu* reserved = SubMenu(kReservedRange.first);
  Open(reserved);
  // Reserved places show their title with the path in brackets. The text is built through
  // gui::MenuText because Item compares it exactly.
  const QString expected = gui::MenuText("room 3 (" + path + ")");
  ASSERT_NE(Item(reserved, expected), nullptr) << Dump(reserved).toStdString();
  SaveShot(reserved, {}, "reserved-menu.png");
  Item(reserved, expected)->trigger();
  EXPECT_EQ(Browser()->GetTreeIndex(), rooms_[3]);
}

TEST_F(DocumentMenusTest, PatternMenuChecksTheCurrentAndSwitchesOnlyToAnother) {
  doc_.ClearPatterns();
  // Three patterns without any states, at indexes 0 to 2; "night" at 1 is made the current one.
  for (const char* name : {"day", "night", "week"}) doc_.m_patterns.push_back(std::make_unique<CRsrvPat>(name));
  doc_.m_nCurrentPattern = 1;
  CReserveArray* table = doc_.GetReserveArrayForKind(KIND_CONFERENCE);
  ASSERT_TRUE(table && table->GetCount() > 0);
  const int state = table->GetAt(0)->m_nId;
  doc_.SetPlaceReservation(rooms_[2], state);

  auto* menu = new QMenu(&window_);
  // This menu has no fixed entries, so the patterns begin at its first position.
  menu->addAction(router_.Action(kPatternsRange.first));
  EXPECT_EQ(Dump(Open(menu)), QStringLiteral("day|night[x]|week"));
  // The current one again: nothing saved, nothing applied.
  Item(menu, QStringLiteral("night"))->trigger();
  EXPECT_EQ(doc_.m_nCurrentPattern, 1);
  EXPECT_EQ(doc_.GetPlaceReservation(rooms_[2]), state);
  // Another: the states go into "night", "week" (empty) is applied.
  Item(menu, QStringLiteral("week"))->trigger();
  EXPECT_EQ(doc_.m_nCurrentPattern, 2);
  // "week" holds nothing, so applying it takes the room's state away.
  EXPECT_NE(doc_.GetPlaceReservation(rooms_[2]), state);
  // Built again because the current pattern has changed; going back to "night" brings back the
  // state stored on leaving it.
  Open(menu);
  Item(menu, QStringLiteral("night"))->trigger();
  EXPECT_EQ(doc_.GetPlaceReservation(rooms_[2]), state);
  // Out of range.
  EXPECT_FALSE(target_->Menus().ChoosePattern(kPatternsRange.first + 3));
  // Index 3 is one past the last of three patterns: the call returns false and "night" stays
  // current.
  EXPECT_EQ(doc_.m_nCurrentPattern, 1);
}

TEST_F(DocumentMenusTest, MarkCommandsCoverThePlaceAndAllBelowIt) {
  AddEntries(rooms_[1], 2, KIND_MESSAGE, "a");
  AddEntries(rooms_[3], 2, KIND_MESSAGE, "b");
  const int outside = doc_.InsertPlace(0, "", "outside", KIND_FOLDER, "");
  (void)outside;
  // One mark in each room gives the clear command below something to remove in both.
  for (int room : {rooms_[1], rooms_[3]}) {
    CItemArray* list = doc_.OpenPlaceListAt(room);
    ASSERT_NE(list, nullptr);
    list->SetMark(1);
    doc_.ReleasePlaceList(list);
  }
  // The rooms are two levels below the forum, under its conference folder, so this only works if
  // the whole subtree is walked.
  MarkAllReadBelow(doc_, forum_);
  for (int room : {rooms_[1], rooms_[3]}) {
    CItemArray* list = doc_.OpenPlaceListAt(room);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsRead(1) && list->IsRead(2)) << room;
    doc_.ReleasePlaceList(list);
  }

  router_.Execute(kCmdClearAllMarks);
  EXPECT_FALSE(doc_.PlaceHasMarked(rooms_[1]));
  EXPECT_FALSE(doc_.PlaceHasMarked(rooms_[3]));
  // One hint for the whole command, not one for each room.
  EXPECT_EQ(hints_.Count(HINT_NEW_MARKS), 1);
}

TEST_F(DocumentMenusTest, OrganiseFavouritesSelectsAndExpandsTheFavouritesRoot) {
  // Gives the favourites root a child to show when it is expanded.
  doc_.InsertPlace(12, "", "folder", KIND_FOLDER, "");
  router_.Execute(kCmdOrganizeFavorites);
  CSplitterFrame* browser = Browser();
  ASSERT_NE(browser, nullptr);
  auto* view = dynamic_cast<CPlaceView*>(browser->GetPlaceView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetCaretPlace(), 12);
  // isExpanded takes a model index, so the place number is translated by the view's model first.
  EXPECT_TRUE(view->isExpanded(view->Model().IndexOfPlace(12)));
}

}  // namespace

namespace {

// Without a terminal or event log the frame's new-window commands are sent;
// the properties flag sends the properties command; an entry activates the
// subject pane, the place alone the place pane.
TEST_F(DocumentMenusTest, LookUpsFindOrMakeFramesAndSendTheFramesCommandsOtherwise) {
  target_->ActivateTerminal();
  target_->ActivateEventLog();
  // Terminal first, then event log, in the order of the two calls. Nothing was opened, since the
  // callback only notes the ids.
  EXPECT_EQ(sent_, (std::vector<UINT>{32924, 32925}));
  // FindBrowserFrame only looks and returns null when there is no browser; ShowItem below makes
  // one.
  EXPECT_EQ(target_->FindBrowserFrame(), nullptr);

  AddEntries(rooms_[2], 3, KIND_MESSAGE, "m");
  // The second argument is the entry's index in the place's list.
  target_->ShowItem(rooms_[2], 2, false, false);
  CSplitterFrame* browser = target_->FindBrowserFrame();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->GetTreeIndex(), rooms_[2]);
  EXPECT_EQ(browser->GetCurrentIndex(), 2);
  EXPECT_EQ(browser->GetActivePaneCode(), kSubjectPane);
  // -1 stands for no entry: the place alone is shown.
  target_->ShowItem(rooms_[3], -1, false, false);
  EXPECT_EQ(target_->GetBrowserFrame(), browser) << "the found browser is used again";
  EXPECT_EQ(browser->GetTreeIndex(), rooms_[3]);
  EXPECT_EQ(browser->GetActivePaneCode(), kPlacePane);
  target_->ShowItem(rooms_[2], 1, true, false);
  // Only the last command is checked, because sent_ still holds the two from the start of the
  // test.
  EXPECT_EQ(sent_.back(), 32829u);
}

}  // namespace
