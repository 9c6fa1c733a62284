/*
 * Turns the document's dynamic lists into menu items and carries out what is picked from them.
 * RebuildMenu recognises a menu by the first id of a range, asks menus_ for the items and lets
 * Fill insert them. A triggered item hands its id to the router, and OnCommand turns such an id
 * back into a place, a pattern or a history entry. The look-ups reach their window through
 * GetBrowserFrame, which raises an existing browser or makes one. hasItems_ carries the result of
 * the last build over to OnUpdateCommand.
 */
#include "shell/gui/DocumentCommandTarget.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionMenuItem>

#include "platform/StringTable.h"
#include "shell/gui/ChildFrameShell.h"
#include "shell/gui/MyChildFrame.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/base/GuiText.h"
#include "store/DocumentShell.h"
#include "store/NifDoc.h"

namespace {

constexpr UINT kIdsNone = 63121;  // "(なし)"
constexpr UINT kCmdNewTerminal = 32924;
constexpr UINT kCmdNewEventLog = 32925;
constexpr UINT kCmdProperties = 32829;
// The position in this table is the range's number in the code below: it indexes hasItems_ and
// picks the builder in RebuildMenu, and 4 is tested for the patterns. A new order here means
// changing those places too.
constexpr DynamicRange kRanges[] = {kFavoritesRange, kComposingRange, kMarkedRange, kReservedRange, kPatternsRange};
// Marks the actions made by Fill, so that the next rebuild can delete them and leave the router's
// own actions alive.
constexpr char kDynamicProperty[] = "dynamicItem";

int RangeIndex(UINT id) {
  for (int i = 0; i < 5; ++i)
    if (kRanges[i].Holds(id)) return i;
  return -1;
}

// Asks the menu's style for the size of a plain one-line item. The floor of 1 keeps the height
// positive for the room calculation in RebuildMenu.
int DefaultItemHeight(QMenu* menu) {
  QStyleOptionMenuItem option;
  option.initFrom(menu);
  option.menuItemType = QStyleOptionMenuItem::Normal;
  option.text = QStringLiteral("X");
  const QSize size =
      menu->style()->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(0, menu->fontMetrics().height()), menu);
  return std::max(1, size.height());
}

}  // namespace

UINT DynamicMenuFirstId(UINT menuId) {
  switch (menuId) {
    case 149: return kFavoritesRange.first;
    case 160: return kComposingRange.first;
    case 161: return kMarkedRange.first;
    case 162: return kReservedRange.first;
    case 168: return kPatternsRange.first;
    default: return 0;
  }
}

DocumentCommandTarget::DocumentCommandTarget(CNifDoc& doc, ChildFrameShell& children, gui::CommandRouter& router,
                                             std::function<void(UINT)> command, QObject* parent)
    : QObject(parent), doc_(doc), children_(children), router_(router), command_(std::move(command)), menus_(doc) {
  screenHeight = [] {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 0;
  };
  itemHeight = DefaultItemHeight;
}

// Claims whole ranges, whether or not an item stands for the id at the moment; OnCommand looks the
// target up when the pick arrives.
bool DocumentCommandTarget::HasCommand(UINT id) const {
  return RangeIndex(id) >= 0 || id == kCmdOrganizeFavorites || id == kCmdClearAllMarks;
}

bool DocumentCommandTarget::OnUpdateCommand(gui::CmdUI& ui) {
  const int range = RangeIndex(ui.id);
  if (range < 0) return false;
  // The first id is shared by the first real item and the "(なし)" line, so its state has to follow
  // the last build.
  if (ui.id == kRanges[range].first) ui.Enable(hasItems_[range]);
  // The offset in the range is the pattern's index: with m_nCurrentPattern at 2, the id first + 2
  // gets the tick.
  if (range == 4) ui.SetCheck(static_cast<int>(ui.id - kPatternsRange.first) == doc_.m_nCurrentPattern);
  return true;
}

void DocumentCommandTarget::OnCommand(UINT id) {
  if (id == kCmdOrganizeFavorites) return OrganizeFavorites();
  if (id == kCmdClearAllMarks) return ClearAllMarks(doc_);
  if (kFavoritesRange.Holds(id)) {
    const int place = menus_.FavoriteTarget(id);
    if (place >= 0) ShowItem(place, -1, false, true);
    return;
  }
  if (kPatternsRange.Holds(id)) {
    menus_.ChoosePattern(id);
    return;
  }
  const CHistoryEntry* entry = menus_.EntryOf(id);
  if (!entry) return;
  if (kReservedRange.Holds(id)) {
    // The entry holds the place's unique id, not its tree index, so the index is looked up at the
    // time of the pick; a negative one does nothing.
    const int place = doc_.FindPlaceByUniqueId(entry->m_nPlaceId);
    if (place >= 0) ShowItem(place, -1, false, true);
    return;
  }
  // Copied before a browser is raised or made, so the jump does not depend on the list the pointer
  // leads into.
  const CHistoryEntry target = *entry;
  if (CSplitterFrame* browser = GetBrowserFrame()) browser->GoToHistoryEntry(target);
}

void DocumentCommandTarget::Fill(QMenu* menu, int position, const std::vector<DynamicMenuItem>& items) {
  const QList<QAction*> actions = menu->actions();
  // A position at or past the end gives null, and insertAction then appends. The anchor stays the
  // same throughout the loop, which keeps the items in their order.
  QAction* before = position < actions.size() ? actions[position] : nullptr;
  for (const DynamicMenuItem& item : items) {
    auto* action = new QAction(gui::MenuText(item.title), menu);
    action->setProperty(kDynamicProperty, true);
    if (item.IsFolder()) {
      auto* sub = new QMenu(menu);
      sub->setTitle(action->text());
      Fill(sub, 0, item.children);
      if (item.children.empty()) sub->addAction(gui::LoadText(kIdsNone))->setEnabled(false);
      action->setMenu(sub);
    } else {
      action->setData(QVariant::fromValue(item.id));
      // The handler captures the id by value, because the item belongs to a vector that is gone
      // once the menu has been built.
      const UINT id = item.id;
      action->setCheckable(item.checked);
      action->setChecked(item.checked);
      connect(action, &QAction::triggered, this, [this, id] { router_.Execute(id); });
    }
    menu->insertAction(before, action);
  }
}

void DocumentCommandTarget::RebuildMenu(QMenu* menu) {
  const QList<QAction*> actions = menu->actions();
  int range = -1;
  int position = -1;
  for (int i = 0; i < actions.size() && range < 0; ++i) {
    const UINT id = gui::CommandRouter::IdOf(actions[i]);
    for (int r = 0; r < 5; ++r)
      if (id == kRanges[r].first) {
        range = r;
        position = i;
      }
  }
  if (range < 0) return;
  // The last build's items go; the router's own item of the first id stays
  // for "(なし)".
  QAction* placeholder = router_.Action(kRanges[range].first);
  // Walks the list taken before any removal, so i stays right while actions leave the menu.
  // Actions outside the range are skipped; those of the range are taken out, but just the marked
  // ones are destroyed.
  for (int i = position; i < actions.size(); ++i) {
    QAction* a = actions[i];
    const bool dynamic = a->property(kDynamicProperty).toBool();
    if (!dynamic && a != placeholder && !kRanges[range].Holds(gui::CommandRouter::IdOf(a))) continue;
    menu->removeAction(a);
    if (dynamic) {
      // An action does not own its submenu, so without this the old folders would pile up as
      // children of the menu.
      delete a->menu();
      a->deleteLater();
    }
  }
  const int room = DynamicMenuRoom(screenHeight ? screenHeight() : 0, itemHeight ? itemHeight(menu) : 1, position);
  std::vector<DynamicMenuItem> items;
  switch (range) {
    case 0: items = menus_.BuildFavorites(); break;
    case 1: items = menus_.BuildComposing(room); break;
    case 2: items = menus_.BuildMarked(room); break;
    case 3: items = menus_.BuildReserved(room); break;
    default: items = menus_.BuildPatterns(); break;
  }
  hasItems_[range] = !items.empty();
  if (items.empty()) {
    // Kept to find the range next time; patterns show nothing without any.
    const QList<QAction*> now = menu->actions();
    placeholder->setText(gui::LoadText(kIdsNone));
    placeholder->setProperty("baseText", placeholder->text());
    placeholder->setEnabled(false);
    placeholder->setVisible(range != 4);
    // The actions are read again because the removals have changed what stands at this position.
    menu->insertAction(position < now.size() ? now[position] : nullptr, placeholder);
    return;
  }
  Fill(menu, position, items);
}

void DocumentCommandTarget::OrganizeFavorites() {
  const int root = menus_.FavoritesRoot();
  // Tested before GetBrowserFrame, so no browser is opened when there is no favourites root to
  // show.
  if (root < 0) return;
  CSplitterFrame* browser = GetBrowserFrame();
  auto* view = browser ? dynamic_cast<CPlaceView*>(browser->GetPlaceView()) : nullptr;
  if (!view) return;
  view->SelectPlace(root);
  const QModelIndex index = view->Model().IndexOfPlace(root);
  if (index.isValid()) view->setExpanded(index, true);
}

// ---------------------------------------------------------------------------
// Look-ups

void DocumentCommandTarget::ActivateTerminal() {
  for (CMyChildFrame* frame : children_.Frames())
    if (frame->Kind() == DocumentShell::kTerminalFrame) return frame->ActivateFrame(-1);
  // A new terminal is asked of the main frame by command; without command_ nothing opens.
  if (command_) command_(kCmdNewTerminal);
}

void DocumentCommandTarget::ActivateEventLog() {
  for (CMyChildFrame* frame : children_.Frames())
    if (frame->Kind() == DocumentShell::kEventLogFrame) return frame->ActivateFrame(-1);
  if (command_) command_(kCmdNewEventLog);
}

void DocumentCommandTarget::MinimizeTerminals() {
  for (CMyChildFrame* frame : children_.Frames())
    if (frame->Kind() == DocumentShell::kTerminalFrame) frame->showMinimized();
}

// Never makes a frame, and returns null when no browser is open; GetBrowserFrame is the variant
// that raises or creates.
CSplitterFrame* DocumentCommandTarget::FindBrowserFrame() const {
  if (CSplitterFrame* active = children_.ActiveBrowser()) return active;
  // The frame of the first place tree.
  for (CMyChildFrame* frame : children_.Frames())
    if (auto* browser = dynamic_cast<CSplitterFrame*>(frame); browser && browser->GetPlaceView()) return browser;
  return nullptr;
}

CSplitterFrame* DocumentCommandTarget::GetBrowserFrame() {
  if (CSplitterFrame* browser = FindBrowserFrame()) {
    browser->ActivateFrame(-1);
    return browser;
  }
  // May still be null, when no browser can be made, so callers test the result.
  return children_.NewBrowser();
}

void DocumentCommandTarget::GoToEntry(int treeIndex, int entryIndex) {
  if (CSplitterFrame* browser = GetBrowserFrame()) browser->SelectPlaceAndEntry(treeIndex, entryIndex);
}

bool DocumentCommandTarget::ShowFirstUnreadOrLast(CSplitterFrame* browser) {
  auto* subject = dynamic_cast<CSubView*>(browser->GetSubjectView());
  return subject && subject->ShowFirstUnreadOrLast();
}

int DocumentCommandTarget::ShowItem(int treeIndex, int entry, bool properties, bool firstNew) {
  CSplitterFrame* browser = GetBrowserFrame();
  if (!browser) return 0;
  browser->SelectPlaceAndEntry(treeIndex, entry < 0 ? 0 : entry);
  if (properties) {
    // Sent after the selection above, so the command finds the requested item already selected.
    if (command_) command_(kCmdProperties);
    return 0;
  }
  if (entry > 0 || firstNew) {
    browser->ActivatePane(kSubjectPane);
    // The answer is 1 just when firstNew was asked for and the subject view found an entry:
    // ShowItem(7, 3, false, false) selects entry 3, activates the subject pane and returns 0.
    return firstNew ? (ShowFirstUnreadOrLast(browser) ? 1 : 0) : 0;
  }
  browser->ActivatePane(kPlacePane);
  return 0;
}
