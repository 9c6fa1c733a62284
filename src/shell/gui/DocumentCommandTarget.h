// The open user's document commands that need windows: the five dynamic
// menus (rebuilt each time they open), organising favourites, clearing all
// marks, and the look-ups that reach the user's browser, terminal and
// event-log frames. The menus' data and the mark commands live in
// DocumentMenus; the document itself knows no frames.
#pragma once

#include <QObject>

#include <functional>

#include "shell/core/DocumentMenus.h"
#include "shell/gui/base/CommandRouter.h"

class ChildFrameShell;
class CNifDoc;
class CSplitterFrame;
class QMenu;

// The first id of the dynamic range a drop-down menu (149, 160, 161, 162,
// 168) lists; 0 for any other menu.
UINT DynamicMenuFirstId(UINT menuId);

class DocumentCommandTarget final : public QObject, public gui::CommandTarget {
 public:
  // command: sends a command to the main frame (new terminal, properties).
  DocumentCommandTarget(CNifDoc& doc, ChildFrameShell& children, gui::CommandRouter& router,
                        std::function<void(UINT)> command, QObject* parent = nullptr);

  bool HasCommand(UINT id) const override;
  void OnCommand(UINT id) override;
  bool OnUpdateCommand(gui::CmdUI& ui) override;

  // Called when a menu is about to show: a dynamic range whose first item
  // the menu holds is built again in place.
  void RebuildMenu(QMenu* menu);
  // The screen's free height and the height of one menu item (tests set them).
  std::function<int()> screenHeight;
  std::function<int(QMenu*)> itemHeight;

  // Look-ups.
  void ActivateTerminal();
  void ActivateEventLog();
  void MinimizeTerminals();
  CSplitterFrame* FindBrowserFrame() const;
  CSplitterFrame* GetBrowserFrame();
  void GoToEntry(int treeIndex, int entryIndex);
  // The browser selects the place and entry (-1 none); with an entry or
  // firstNew the subject pane becomes active (firstNew: its first unread
  // entry, else its last, is shown and answers), else the place pane (0).
  // properties: the properties command is sent instead.
  int ShowItem(int treeIndex, int entry, bool properties, bool firstNew);

  DocumentMenus& Menus() { return menus_; }

 private:
  bool ShowFirstUnreadOrLast(CSplitterFrame* browser);
  void OrganizeFavorites();
  void Fill(QMenu* menu, int position, const std::vector<DynamicMenuItem>& items);

  CNifDoc& doc_;
  ChildFrameShell& children_;
  gui::CommandRouter& router_;
  std::function<void(UINT)> command_;
  DocumentMenus menus_;
  // Whether the last build of each range had items (the first id is enabled then).
  bool hasItems_[5] = {};
};
