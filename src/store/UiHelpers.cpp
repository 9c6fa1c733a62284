/*
 * Converts window placements to and from a 44-byte settings value and answers small questions for
 * the user interface. Saving flattens the structure into eleven integers, then into little-endian
 * bytes; loading runs the two steps backwards. The wheel line count is the one variable held here.
 */
#include "store/UiHelpers.h"

#include <atomic>

#include "platform/Settings.h"
#include "store/StoreDocument.h"

namespace {

constexpr size_t kPlacementSize = 44;
constexpr int kPlacementFields = 11;

std::atomic<int> g_wheelScrollLines{3};

// The index order is the stored format, so FieldsToPlacement has to mirror it field by field.
void PlacementToFields(const WINDOWPLACEMENT& wp, int32_t* f) {
  f[0] = static_cast<int32_t>(wp.length);
  f[1] = static_cast<int32_t>(wp.flags);
  f[2] = static_cast<int32_t>(wp.showCmd);
  f[3] = wp.ptMinPosition.x;
  f[4] = wp.ptMinPosition.y;
  f[5] = wp.ptMaxPosition.x;
  f[6] = wp.ptMaxPosition.y;
  f[7] = wp.rcNormalPosition.left;
  f[8] = wp.rcNormalPosition.top;
  f[9] = wp.rcNormalPosition.right;
  f[10] = wp.rcNormalPosition.bottom;
}

void FieldsToPlacement(const int32_t* f, WINDOWPLACEMENT* wp) {
  wp->length = static_cast<UINT>(f[0]);
  wp->flags = static_cast<UINT>(f[1]);
  wp->showCmd = static_cast<UINT>(f[2]);
  wp->ptMinPosition = {f[3], f[4]};
  wp->ptMaxPosition = {f[5], f[6]};
  wp->rcNormalPosition = {f[7], f[8], f[9], f[10]};
}

}  // namespace

// A missing value, one of another size or a null placement gives FALSE with nothing written. The
// stored length is checked only after the fields are copied, so use placement only after TRUE.
BOOL LoadWindowPlacement(const std::string& section, const std::string& key, WINDOWPLACEMENT* placement) {
  auto value = qv::Settings::App().GetBinary(section, key);
  if (!value || value->size() != kPlacementSize || !placement) return FALSE;
  int32_t fields[kPlacementFields];
  for (int i = 0; i < kPlacementFields; ++i) {
    const uint8_t* b = value->data() + 4 * i;
    // Widening to unsigned first keeps the shift by 24 out of an int's sign bit; FF FF FF FF comes
    // back as -1.
    fields[i] = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                     static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
  }
  FieldsToPlacement(fields, placement);
  return placement->length == kPlacementSize ? TRUE : FALSE;
}

void SaveWindowPlacement(const std::string& section, const std::string& key, const WINDOWPLACEMENT& placement) {
  int32_t fields[kPlacementFields];
  PlacementToFields(placement, fields);
  uint8_t bytes[kPlacementSize];
  for (int i = 0; i < kPlacementFields; ++i) {
    uint32_t v = static_cast<uint32_t>(fields[i]);
    bytes[4 * i] = static_cast<uint8_t>(v);
    bytes[4 * i + 1] = static_cast<uint8_t>(v >> 8);
    bytes[4 * i + 2] = static_cast<uint8_t>(v >> 16);
    bytes[4 * i + 3] = static_cast<uint8_t>(v >> 24);
  }
  qv::Settings::App().WriteBinary(section, key, bytes, sizeof bytes);
}

int GetWheelScrollLines() { return g_wheelScrollLines.load(std::memory_order_relaxed); }

void SetWheelScrollLines(int lines) { g_wheelScrollLines.store(lines, std::memory_order_relaxed); }

BOOL IsPatrolRunning() {
  const StoreDocument* doc = GetOpenDocument();
  return doc && doc->IsPatrolRunning() ? TRUE : FALSE;
}

// Steps upward from current, wrapping from 7 to 1, to the next state whose bit is set; reaching
// state 1 gives -1. With allowed 0x0C, 2 leads to 3, and 3 wraps round to 2; with 0x06, 2 wraps to
// 1 and gives -1. A current outside 1 to 7 counts as 1. The seventh step tests the starting state
// itself.
int NextAllowedState(DWORD allowed, int current) {
  constexpr DWORD kStateBits = 0xFE;  // bit n allows state n, for n = 1 to 7
  if ((allowed & kStateBits) == 0) return -1;
  int state = current >= 1 && current <= 7 ? current : 1;
  for (int step = 0; step < 7; ++step) {
    state = state == 7 ? 1 : state + 1;
    if (allowed & (1u << state)) return state == 1 ? -1 : state;
  }
  return -1;
}

BOOL IsSelectionExtendCommand(UINT command) { return command >= 32802 && command <= 32811 ? TRUE : FALSE; }

// A command counts as modifying unless it is listed here, so a new one that changes nothing needs
// its own case.
BOOL IsModifyingEditCommand(UINT command) {
  switch (command) {
    case 32774:
    case 32775:
    case 32778:
    case 32779:
    case 32802:
    case 32803:
    case 32808:
    case 32809: return FALSE;
    default: return TRUE;
  }
}
