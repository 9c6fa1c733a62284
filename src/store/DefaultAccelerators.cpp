#include "store/DefaultAccelerators.h"

#include <array>

namespace {

// Entries are {flags, 0, key, command}. The bindings are entered together with
// the commands they reach; until then the table is empty.
constexpr std::array<ACCEL, 0> kDefaultAccelerators{};

}  // namespace

std::span<const ACCEL> DefaultAcceleratorTable() { return kDefaultAccelerators; }
