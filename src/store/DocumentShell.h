// What the user document asks of the windows that show it: closing all its
// frames and numbering them in their titles, the frames and floating windows
// the user archive saves, and what follows a load. The shell implements it;
// without one (no GUI) the document has no frames and nothing happens.
#pragma once

#include <vector>

#include "platform/Win32Types.h"
#include "store/WindowRecord.h"

class DocumentShell {
 public:
  enum FrameKind : int { kBrowserFrame = 1, kTerminalFrame = 2, kEventLogFrame = 3 };

  virtual ~DocumentShell() = default;
  // Closes every frame of the document. Before a browser frame closes, its
  // subject view lets go of the place list it shows.
  virtual void CloseAllFrames() {}
  // The kinds of the document's visible frames, in view order.
  virtual std::vector<int> GetFrameKinds() const { return {}; }
  // Frame i of GetFrameKinds' order gets numbers[i] in its title (0: no
  // number; -1: the frame keeps the number it has).
  virtual void SetFrameNumbers(const std::vector<int>& numbers) { (void)numbers; }

  // One frame for the archive: which frame it is (the same frame may be
  // listed more than once), its window number, and its record (kind,
  // placement and, for a browser, its 22 layout values).
  struct SavedFrame {
    const void* frame = nullptr;
    int windowNumber = 0;
    CWindowRecord record;
  };
  virtual std::vector<SavedFrame> GetFramesToSave() const { return {}; }
  // The floating windows' current state; FALSE when the window does not exist
  // (the kept values are saved then).
  virtual bool GetPropertiesWindow(BOOL* shown, POINT* position) const {
    (void)shown;
    (void)position;
    return false;
  }
  virtual bool GetAddressBookWindow(BOOL* shown, POINT* position) const {
    (void)shown;
    (void)position;
    return false;
  }
  virtual bool GetQueryResultsWindow(RECT* rect) const {
    (void)rect;
    return false;
  }
  // The query: the sheet (true when it closed with OK, a search then having
  // run), and the results window hidden, shown or refreshed (only when it
  // is open).
  virtual bool RunQuerySheet() { return false; }
  virtual void HideQueryResults() {}
  virtual void ShowQueryResults() {}
  virtual void RefreshQueryResults() {}

  // After a successful open: the address book was replaced, the text and tree
  // fonts are to be re-created, the key table changed, the saved window
  // records wait to be re-created.
  virtual void OnAddressBookReplaced() {}
  virtual void OnFontsChanged() {}
  virtual void OnKeyTableChanged() {}
  virtual void OnWindowRecordsLoaded() {}

  // Selects an entry (index 0: the place itself) of the place at a tree
  // index in the browser, the properties window shown when asked.
  virtual void ShowItem(int treeIndex, int entry, BOOL properties) {
    (void)treeIndex;
    (void)entry;
    (void)properties;
  }
};
