// Memory for CItem records, taken from blocks of many records instead of one
// heap allocation each: a list of 100,000 entries is loaded without 100,000
// calls into the general allocator. Each thread keeps a few hundred free
// records of its own and trades them with a shared pool a batch at a time,
// so a record may be freed on any thread. Freed records stay in the pool for
// the next list; the blocks are never handed back to the system. Builds with
// a sanitizer use the plain allocator, so that it still sees every record.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_ITEM_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QV_ITEM_POOL 0
#endif
#endif
#ifndef QV_ITEM_POOL
#define QV_ITEM_POOL 1
#endif

namespace item_pool {

// FALSE in builds with a sanitizer.
inline constexpr bool kPooled = QV_ITEM_POOL != 0;

void* Allocate(size_t size);
void Free(void* p, size_t size) noexcept;

// The heap buffers of freed records' strings are kept by the thread that
// frees them (up to 8 MB), for the strings of the next records it reads:
// KeepText takes text's buffer when it keeps it (text is then left empty);
// ReuseText gives text, dropping what it held, a kept buffer of at least
// length bytes when there is one.
void KeepText(std::string& text) noexcept;
void ReuseText(std::string& text, size_t length) noexcept;
// For a load whose records are read on several threads: the calling
// thread's kept buffers are lent in parts, one for each thread to borrow
// from (a part is used by one thread only) until it ends borrowing; when
// every thread has ended, the lending thread settles the loan, dropping
// the places of the buffers taken.
struct TextLoan {
  struct Range {
    std::string* begin = nullptr;
    std::string* end = nullptr;
  };
  std::vector<Range> ranges;
};
TextLoan LendTexts(size_t parts);
void BorrowTexts(TextLoan::Range range) noexcept;
void EndBorrowing() noexcept;
void SettleLoan() noexcept;

}  // namespace item_pool
