// Memory for CItem records, taken from blocks of many records instead of one
// heap allocation each: a list of 100,000 entries is loaded without 100,000
// calls into the general allocator. Each thread keeps a few hundred free
// records of its own and trades them with a shared pool a batch at a time,
// so a record may be freed on any thread. Freed records stay in the pool for
// the next list; the blocks are never handed back to the system. Builds with
// a sanitizer use the plain allocator, so that it still sees every record.
#pragma once

#include <cstddef>

namespace item_pool {

void* Allocate(size_t size);
void Free(void* p, size_t size) noexcept;

}  // namespace item_pool
