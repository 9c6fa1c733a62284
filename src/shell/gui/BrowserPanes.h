// What the browser frame needs of its four panes (place tree, subject tree,
// message pane, enclosure list) and the factory that makes them. The views
// implement these beside being QWidgets; the frame finds the interface with
// dynamic_cast and copes with a pane that has none.
#pragma once

#include <QString>

struct CBrowserState;
class CItemArray;
class CSplitterFrame;
class ComposedDocument;
class QWidget;

enum BrowserPaneCode : int { kPlacePane = 1, kSubjectPane = 2, kMessagePane = 3, kEnclosurePane = 4 };

class PlacePaneApi {
 public:
  virtual ~PlacePaneApi() = default;
  // The caret place's tree index (-1 none) and title.
  virtual int GetCaretPlace() const = 0;
  virtual QString GetCaretTitle() const = 0;
  // Selects a place; the pane then calls CSplitterFrame::SetCurrentPlace.
  virtual bool SelectPlace(int treeIndex) = 0;
  // Writes its five display options into a state (the frame saves them).
  virtual void StoreOptions(CBrowserState& state) const { (void)state; }
};

class SubjectPaneApi {
 public:
  virtual ~SubjectPaneApi() = default;
  // Shows a list (null: empty); the pane lets go of the one it showed.
  virtual void ShowList(CItemArray* list) = 0;
  // Selects an entry; the pane then calls CSplitterFrame::LoadMessage.
  virtual bool SelectEntry(int index) = 0;
  virtual int GetCaretEntry() const = 0;
  // Writes its nine display options into a state (the frame saves them).
  virtual void StoreOptions(CBrowserState& state) const { (void)state; }
};

class MessagePaneApi {
 public:
  virtual ~MessagePaneApi() = default;
  virtual void ResetToLine(int line) = 0;
  virtual void AttachComposition(ComposedDocument* composition) = 0;
  virtual void DetachComposition() = 0;
};

class EnclosurePaneApi {
 public:
  virtual ~EnclosurePaneApi() = default;
  // Shows the frame's enclosures again.
  virtual void Refill() = 0;
};

class BrowserPaneFactory {
 public:
  virtual ~BrowserPaneFactory() = default;
  // A new pane of the code for the frame; null when it cannot be made.
  virtual QWidget* MakePane(int code, CSplitterFrame& frame) = 0;
};
