/*
 * Turns selections and key presses of the keyboard page into lookups and edits on a table of ACCEL
 * entries that the caller owns. A category and row lead through the catalogue to a command id,
 * which gives the list text, the description and the table rows bound to it. A press goes through
 * CaptureKey, whose flags and key are what Assign stores under the chosen command. The catalogue
 * is constant and nothing else is kept between calls. Row indexes hold until the next Assign,
 * DeleteAt or ResetToDefault.
 */
#include "dialogs/core/KeyTable.h"

#include "platform/StringTable.h"
#include "store/KeyNames.h"

namespace {

// The category names and, by catalogue row, the list text of a command the
// program has no string for.
constexpr UINT kIdsCategoryFirst = 69590;
constexpr UINT kIdsCatalogueTextFirst = 69700;

// Row order has two uses: it is the list order within a category, and the index over the whole
// table picks the catalogue text. {57643, 1} is at index 15, so its text id is 69700 + 15 = 69715;
// a row inserted above it would shift that id and those of the rows after it.
const std::vector<CatalogueRow> kCatalogue = {
    {32768, 0}, {32985, 0}, {32960, 0}, {32959, 0}, {32789, 0}, {57603, 0}, {57605, 0}, {57607, 0}, {32863, 0},
    {32783, 0}, {32938, 0}, {32945, 0}, {32829, 0}, {32926, 0}, {57665, 0}, {57643, 1}, {57644, 1}, {57635, 1},
    {57634, 1}, {57637, 1}, {32825, 1}, {57642, 1}, {32912, 1}, {32936, 1}, {32964, 1}, {57636, 1}, {57640, 1},
    {32982, 1}, {32996, 1}, {32995, 1}, {32998, 1}, {32997, 1}, {32999, 1}, {32771, 1}, {32961, 1}, {32770, 1},
    {32885, 1}, {32958, 1}, {32939, 1}, {32865, 1}, {32868, 1}, {32954, 1}, {32907, 2}, {59393, 2}, {32822, 2},
    {32823, 2}, {32824, 2}, {32886, 2}, {33011, 2}, {32922, 2}, {32887, 2}, {32888, 2}, {32928, 2}, {32929, 2},
    {32930, 2}, {32931, 2}, {32932, 2}, {32933, 2}, {32934, 2}, {32935, 2}, {32946, 2}, {32947, 2}, {32941, 2},
    {32942, 2}, {32913, 2}, {32914, 2}, {32940, 2}, {32843, 2}, {32909, 2}, {32908, 2}, {32962, 2}, {32963, 2},
    {32937, 2}, {32989, 2}, {32921, 2}, {32920, 2}, {32927, 2}, {32864, 2}, {32812, 2}, {32871, 2}, {57680, 2},
    {57681, 2}, {32990, 2}, {32991, 2}, {32992, 2}, {32993, 2}, {32900, 2}, {32901, 2}, {32902, 2}, {32903, 2},
    {32904, 2}, {32905, 2}, {32906, 2}, {32896, 2}, {32897, 2}, {32898, 2}, {32950, 2}, {32951, 2}, {32890, 2},
    {32994, 2}, {32892, 2}, {32893, 2}, {32894, 2}, {32891, 2}, {32895, 2}, {32899, 2}, {32835, 3}, {32838, 3},
    {32840, 3}, {32841, 3}, {32956, 3}, {32872, 3}, {32785, 3}, {32786, 3}, {32988, 3}, {32883, 3}, {32915, 3},
    {33010, 3}, {32844, 3}, {32845, 3}, {32984, 3}, {32977, 3}, {32790, 4}, {32884, 4}, {32987, 4}, {32882, 4},
    {32881, 4}, {32880, 4}, {32876, 4}, {32875, 4}, {32795, 4}, {32796, 4}, {32916, 4}, {32791, 4}, {32797, 4},
    {32831, 5}, {32833, 5}, {32910, 5}, {32957, 5}, {32917, 5}, {32919, 5}, {57650, 5}, {57651, 5}, {57652, 5},
    {57649, 5}, {32923, 5}, {32924, 5}, {32925, 5}, {32846, 5}, {32781, 5}, {32842, 5}, {57664, 5}, {57669, 5},
};

// The string of a command, split at its first line break.
bool SplitCommandString(UINT id, std::string* prompt, std::string* text) {
  // Without a string the outputs stay untouched, so callers test the result first.
  if (!qv::HasString(id)) return false;
  const std::string s = qv::LoadString(id);
  const size_t nl = s.find('\n');
  if (nl == std::string::npos) {
    *prompt = s;
    *text = s;
  } else {
    *prompt = s.substr(0, nl);
    *text = s.substr(nl + 1);
  }
  return true;
}

}  // namespace

const std::vector<CatalogueRow>& CommandCatalogue() { return kCatalogue; }

std::string CategoryName(int category) {
  // The check keeps the string id within 69590 to 69595.
  if (category < 0 || category >= kKeyCategories) return {};
  return qv::LoadString(kIdsCategoryFirst + static_cast<UINT>(category));
}

std::vector<UINT> CategoryCommands(int category) {
  std::vector<UINT> ids;
  for (const CatalogueRow& row : kCatalogue)
    if (row.category == category) ids.push_back(row.id);
  return ids;
}

// The row counts within the category, not within the catalogue: category 1, row 0 gives 57643. The
// 0 for no selection is refused by Assign and gives no rows in CurrentKeys.
UINT CommandOfSelection(int category, int row) {
  if (row < 0) return 0;
  const std::vector<UINT> ids = CategoryCommands(category);
  return static_cast<size_t>(row) < ids.size() ? ids[static_cast<size_t>(row)] : 0;
}

std::string CommandListText(UINT id) {
  std::string prompt, text;
  if (SplitCommandString(id, &prompt, &text)) return text;
  for (size_t i = 0; i < kCatalogue.size(); ++i)
    if (kCatalogue[i].id == id) return qv::LoadString(kIdsCatalogueTextFirst + static_cast<UINT>(i));
  return {};
}

std::string CommandDescription(UINT id) {
  std::string prompt, text;
  return SplitCommandString(id, &prompt, &text) ? prompt : std::string();
}

// Flags are compared whole, FNOINVERT included, so an entry that differs in that bit alone is
// another combination.
int FindBinding(const std::vector<ACCEL>& table, BYTE flags, WORD key) {
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].fVirt == flags && table[i].key == key) return static_cast<int>(i);
  return -1;
}

bool Assign(std::vector<ACCEL>& table, BYTE flags, WORD key, UINT command) {
  if (key == 0 || command == 0) return false;
  // Removing before appending takes the combination from its old command. Later entries shift down
  // by one and the new one is last.
  if (const int at = FindBinding(table, flags, key); at >= 0) table.erase(table.begin() + at);
  ACCEL a;
  a.fVirt = flags;
  a.key = key;
  a.cmd = static_cast<WORD>(command);
  table.push_back(a);
  return true;
}

bool DeleteAt(std::vector<ACCEL>& table, int index) {
  if (index < 0 || static_cast<size_t>(index) >= table.size()) return false;
  table.erase(table.begin() + index);
  return true;
}

std::vector<int> CurrentKeys(const std::vector<ACCEL>& table, UINT command) {
  std::vector<int> rows;
  if (command == 0) return rows;
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].cmd == command) rows.push_back(static_cast<int>(i));
  return rows;
}

void ResetToDefault(std::vector<ACCEL>& table) { LoadDefaultAccelerators(table); }

KeyCapture CaptureKey(WORD vk, unsigned modifiers, const std::string& text) {
  const bool shift = modifiers & kModShift;
  const bool ctrl = modifiers & kModCtrl;
  const bool alt = modifiers & kModAlt;
  const bool none = !shift && !ctrl && !alt;
  KeyCapture c;
  // The default result has captured false, which is what each refusal here returns.
  if (vk == 0 || vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) return c;
  if (vk == VK_ESCAPE || vk == VK_TAB || (vk == VK_RETURN && none)) return c;
  if (vk == VK_F4 && (alt || ctrl) && !shift) return c;
  if (vk == VK_F6 && ctrl && !shift && !alt) return c;
  if (vk == VK_F10 && !alt) return c;
  if (vk == VK_F1 && none) return c;
  BYTE flags = FNOINVERT;
  if (shift) flags |= FSHIFT;
  if (vk <= 145) {
    if (ctrl) flags |= FCONTROL;
    if (alt) flags |= FALT;
    // Ctrl+S becomes FNOINVERT | FCONTROL | FVIRTKEY with key 83.
    c = {true, static_cast<BYTE>(flags | FVIRTKEY), vk};
    return c;
  }
  // 160 to 165 are the separate left and right Shift, Ctrl and Alt keys.
  if (vk >= 160 && vk <= 165) return c;
  // A two-byte character has size 2 and is refused, as is a key that types nothing.
  if (ctrl || alt || text.size() != 1) return c;
  // Without FVIRTKEY the key is a character code. The unsigned cast keeps a byte such as 0xB1 at
  // 177; a signed char would extend it to 0xFFB1.
  c = {true, flags, static_cast<WORD>(static_cast<unsigned char>(text[0]))};
  return c;
}
