// The settings the customize sheet edits, copied out of the user document
// before the sheet runs and back when it ends with OK.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "dialogs/core/CustomizeRules.h"
#include "platform/Win32Types.h"
#include "store/EditorSettings.h"

class CNifDoc;

struct CustomizeValues {
  EditorSettings editor;
  std::vector<std::string> highlightWords;
  bool highlight = false;
  int logMode = 0;
  std::string logFileName;
  std::string logPrefix;
  std::string downloadFolder;
  std::string logFolder;
  LOGFONT textFont{};
  LOGFONT treeFont{};
  LOGFONT printFont{};
  customize::LinkSwitches link;
  bool useWebDde = false;
  std::string webCommand;
  std::string webApplication;
  std::string webTopic;
  std::string webMessage;
  std::array<bool, 12> misc{};  // in the order of customize::kMiscControls
  customize::AdvancedValues advanced;
  int storedTimeout = 0;  // milliseconds as they were read
};

// Word lists keep only their non-empty words.
CustomizeValues ReadCustomizeValues(const CNifDoc& doc);
// The copy back of OK (the editor settings normalised and published; the
// time-out written only when its seconds were changed).
void WriteCustomizeValues(const CustomizeValues& values, CNifDoc& doc);
