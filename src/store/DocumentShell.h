// What the user document asks of the windows that show it: closing all its
// frames and numbering them in their titles. The shell implements it; without
// one (no GUI) the document has no frames and nothing happens.
#pragma once

#include <vector>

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
};
