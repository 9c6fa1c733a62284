// The keyboard page without a window: the command catalogue the user binds
// keys to (six categories, in list order), the operations on the working key
// table and the capture rule that turns a key press into an entry. Texts are
// CP932 bytes.
#pragma once

#include <string>
#include <vector>

#include "platform/Win32Types.h"

inline constexpr int kKeyCategories = 6;

struct CatalogueRow {
  UINT id;
  int category;
};

// The catalogue in list order.
const std::vector<CatalogueRow>& CommandCatalogue();
std::string CategoryName(int category);
// The command ids of a category in table order; empty outside 0 to 5.
std::vector<UINT> CategoryCommands(int category);
// The command of a (category, row) selection; 0 when either is out of range.
UINT CommandOfSelection(int category, int row);
// The command's string after its first line break (the whole string without
// one); the catalogue's own text when the program has no string for it.
std::string CommandListText(UINT id);
// The command's string before its first line break; empty when the program
// has no string for it.
std::string CommandDescription(UINT id);

// The first entry with these flags and key; -1 when none.
int FindBinding(const std::vector<ACCEL>& table, BYTE flags, WORD key);
// Moves the combination to the command: the first entry with it is removed,
// then {flags, key, command} is appended. False (nothing changes) for key 0
// or command 0.
bool Assign(std::vector<ACCEL>& table, BYTE flags, WORD key, UINT command);
// False outside the table.
bool DeleteAt(std::vector<ACCEL>& table, int index);
// The table indexes of the entries bound to the command, in table order.
std::vector<int> CurrentKeys(const std::vector<ACCEL>& table, UINT command);
// The program's default table.
void ResetToDefault(std::vector<ACCEL>& table);

// Modifier bits of a key press.
inline constexpr unsigned kModShift = 1;
inline constexpr unsigned kModCtrl = 2;
inline constexpr unsigned kModAlt = 4;

struct KeyCapture {
  bool captured = false;
  BYTE flags = 0;
  WORD key = 0;
};

// A key press in the capture field: the virtual key (0 when it has none), the
// modifiers and the CP932 text the key types. Esc, Tab, plain Enter, Alt+F4
// and Ctrl+F4 (without Shift), Ctrl+F6, F10 without Alt, plain F1 and the
// modifier keys alone are left to the field; a virtual key up to 145 is taken
// as a virtual key; a higher one (the punctuation keys) without Ctrl and Alt
// as the one character it types.
KeyCapture CaptureKey(WORD virtualKey, unsigned modifiers, const std::string& text);
