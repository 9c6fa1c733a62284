// The main frame's tool bars as data: the fixed table of 95 buttons (command,
// image set, image within the set), the seven default bars, and the saved
// button list of a bar ("3,-1,7": table indexes, -1 a separator). No widgets.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Win32Types.h"

struct ToolButtonEntry {
  UINT command;
  int imageSet;  // 0 the program's images, 1 the standard images, 2 the view images
  int image;     // index within the set
};

inline constexpr int kToolButtonCount = 95;
inline constexpr int kToolSeparator = -1;
inline constexpr int kMaxToolBars = 32;
inline constexpr UINT kToolBarFirstId = 0x8800;  // bar n has the id 34816 + n
inline constexpr int kControlBarsVersion = 8;
inline constexpr size_t kToolBarTitleBytes = 39;  // a title is shown cut to this many bytes
// The sizes of the image sets in the order a bar's image list holds them.
inline constexpr int kStandardImageCount = 15;
inline constexpr int kViewImageCount = 12;
inline constexpr int kProgramImageCount = 78;

std::span<const ToolButtonEntry> ToolButtonTable();
// The image's number in a bar's image list (standard, view, then the program's).
int ToolButtonImageNumber(const ToolButtonEntry& entry);
// The table index of a command's first button, or -1.
int ToolButtonIndexOf(UINT command);

struct DefaultToolBar {
  UINT titleId;  // string id of the title
  bool shown;
  std::vector<int> buttons;
};
const std::vector<DefaultToolBar>& DefaultToolBars();

// The saved form of a bar's buttons, and back. Values that do not parse or
// name no table entry are left out; an empty text is an empty bar.
std::string FormatToolBarState(std::span<const int> buttons);
std::vector<int> ParseToolBarState(std::string_view text);

// The drop-down commands of the bars and the menu each opens (0: none).
UINT DropDownMenuOf(UINT command);
// The string id of the patrol-status text of an animation id (0: none).
UINT PatrolStateTextId(int animationId);
