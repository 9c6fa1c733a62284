/*
 * Builds the readable text of an accelerator, such as "Ctrl+Shift+A", and hands out copies of the
 * default accelerator table. KeyComboText writes the modifiers and gets the key's own name from
 * KeyName, which reads the string table for the arrow keys and a fixed table for the others.
 */
#include "store/KeyNames.h"

#include <array>

#include "platform/StringTable.h"
#include "store/DefaultAccelerators.h"

namespace {

// Names of the arrow keys come from the string table (they are full-width).
constexpr UINT kIdsKeyLeft = 50153;  // then up, right, down

// Names indexed by virtual-key code; codes from 0x92 have none.
constexpr size_t kNamedKeys = 0x92;

// Filled once, on first use, and only read afterwards. Codes without an entry stay null, which
// KeyName has to check.
const std::array<const char*, kNamedKeys>& KeyNameTable() {
  static const std::array<const char*, kNamedKeys> table = [] {
    std::array<const char*, kNamedKeys> t{};
    t[0x03] = "Cancel";
    t[0x08] = "Back";
    t[0x09] = "Tab";
    t[0x0C] = "Clear";
    t[0x0D] = "Enter";
    t[0x13] = "Pause";
    t[0x14] = "Caps";
    t[0x1B] = "Esc";
    t[0x20] = "Space";
    t[0x21] = "PageUp";
    t[0x22] = "PageDown";
    t[0x23] = "End";
    t[0x24] = "Home";
    t[0x29] = "Select";
    t[0x2B] = "Execute";
    t[0x2C] = "PrintScreen";
    t[0x2D] = "Insert";
    t[0x2E] = "Delete";
    t[0x2F] = "Help";
    static const char* const kDigits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (int i = 0; i < 10; ++i) t[0x30 + i] = kDigits[i];
    t[0x40] = "-";
    static const char* const kLetters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                             "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    for (int i = 0; i < 26; ++i) t[0x41 + i] = kLetters[i];
    static const char* const kNumPad[10] = {"Num 0", "Num 1", "Num 2", "Num 3", "Num 4",
                                            "Num 5", "Num 6", "Num 7", "Num 8", "Num 9"};
    for (int i = 0; i < 10; ++i) t[0x60 + i] = kNumPad[i];
    t[0x6A] = "Num *";
    t[0x6B] = "Num +";
    t[0x6C] = "Separator";
    t[0x6D] = "Num -";
    t[0x6E] = "Num .";
    t[0x6F] = "Num /";
    static const char* const kFunction[24] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                              "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                              "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
    // The codes run on without a gap: F1 is 0x70 and F24 is 0x87.
    for (int i = 0; i < 24; ++i) t[0x70 + i] = kFunction[i];
    t[0x90] = "NumLock";
    t[0x91] = "Scroll";
    return t;
  }();
  return table;
}

std::string KeyName(WORD key) {
  // The string IDs must keep the order of the key codes, left, up, right, down: VK_DOWN is VK_LEFT
  // + 3 and so loads 50156.
  if (key >= VK_LEFT && key <= VK_DOWN) return qv::LoadString(kIdsKeyLeft + (key - VK_LEFT));
  if (key >= kNamedKeys) return {};
  const char* name = KeyNameTable()[key];
  // A std::string must not be built from a null pointer, so a code without a name gives an empty
  // text.
  return name ? name : "";
}

}  // namespace

std::string KeyComboText(const ACCEL& accel) {
  std::string out;
  if (accel.fVirt & FALT) out += "Alt+";
  if (accel.fVirt & FCONTROL) out += "Ctrl+";
  if (accel.fVirt & FVIRTKEY) {
    // Shift is named for virtual keys only; a character entry already holds the character that
    // Shift produces.
    if (accel.fVirt & FSHIFT) out += "Shift+";
    out += KeyName(accel.key);
  } else if (accel.key != 0) {
    out += static_cast<char>(accel.key & 0xFF);
  }
  return out;
}

int LoadDefaultAccelerators(std::vector<ACCEL>& table) {
  std::span<const ACCEL> defaults = DefaultAcceleratorTable();
  table.assign(defaults.begin(), defaults.end());
  return static_cast<int>(table.size());
}
