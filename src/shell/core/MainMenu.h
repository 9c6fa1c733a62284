// The main menu as data: one row per pop-up title, command item or separator,
// in menu order, with its depth (0 for the bar's titles), the command id, the
// string id of its text and the keys of the default key table as the menu
// documents them. The GUI builds its menus from it; the texts keep their
// stored bytes (the first three titles hold 0x1E and 0x1F around the mnemonic).
#pragma once

#include <span>

#include "platform/Win32Types.h"

struct MainMenuItem {
  enum Kind : int { kPopup, kCommand, kSeparator };
  int depth;
  Kind kind;
  UINT id;           // 0 for pop-ups and separators
  UINT textId;       // 0 for separators
  const char* keys;  // "Ctrl+S", "Alt+Backspace, Ctrl+Z"; empty when none
  bool grayed;       // the placeholder of a dynamic menu
};

std::span<const MainMenuItem> MainMenuTable();

// Command ids that no key or menu of the main menu names but the frame handles.
inline constexpr UINT kCmdSaveAll = 57603;
inline constexpr UINT kCmdDefinitions = 32910;
inline constexpr UINT kCmdAppExit = 57665;
inline constexpr UINT kCmdHelpIndex = 57666;
inline constexpr UINT kCmdHelpFinder = 57667;
inline constexpr UINT kCmdContextHelp = 57669;
inline constexpr UINT kCmdHelp = 57670;
inline constexpr UINT kCmdDefaultHelp = 57671;
inline constexpr UINT kCmdFavoritesFirst = 33024;
inline constexpr UINT kCmdFavoritesLast = 34047;
