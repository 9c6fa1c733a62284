#include "store/ItemPool.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <new>
#include <vector>

#include "store/Item.h"

namespace item_pool {
namespace {

constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t kSlot = (sizeof(CItem) + kAlign - 1) / kAlign * kAlign;
constexpr size_t kBatch = 256;        // records traded with the shared pool at once
constexpr size_t kBlockBatches = 16;  // batches carved from one block
constexpr size_t kAhead = 8;          // records fetched ahead of their use

// The free records are kept as addresses in arrays, never as links inside
// the records: taking one touches no record, so a load of many records does
// not wait on each one's memory in turn before it can take the next.
class SharedPool {
 public:
  // Moves kBatch free records onto the end of out.
  void TakeBatch(void** out) {
    std::lock_guard lock(mutex_);
    if (free_.size() < kBatch) Grow();
    std::copy(free_.end() - kBatch, free_.end(), out);
    free_.resize(free_.size() - kBatch);
  }
  void GiveBatch(void* const* batch) {
    std::lock_guard lock(mutex_);
    free_.insert(free_.end(), batch, batch + kBatch);
  }
  // For threads whose cache is gone (records freed while a thread ends).
  void* TakeOne() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) Grow();
    void* p = free_.back();
    free_.pop_back();
    return p;
  }
  void GiveOne(void* p) {
    std::lock_guard lock(mutex_);
    free_.push_back(p);
  }

 private:
  void Grow() {
    char* block = static_cast<char*>(::operator new(kSlot* kBatch* kBlockBatches, std::align_val_t(kAlign)));
    // Last first, so that records are handed out in the block's order.
    for (size_t i = kBatch * kBlockBatches; i-- > 0;) free_.push_back(block + i * kSlot);
  }

  std::mutex mutex_;
  std::vector<void*> free_;
};

// Never destroyed: records may be freed during the program's exit.
SharedPool& Shared() {
  static SharedPool* pool = new SharedPool;
  return *pool;
}

struct LocalCache {
  void* slots[2 * kBatch];
  size_t count = 0;
  bool gone = false;
};

thread_local LocalCache t_cache;

// Gives the thread's records back when the thread ends.
struct CacheReturn {
  ~CacheReturn() {
    LocalCache& c = t_cache;
    c.gone = true;
    while (c.count > 0) Shared().GiveOne(c.slots[--c.count]);
  }
};
thread_local CacheReturn t_return;

// Kept string buffers: small ones only, and not past a bound, so that a
// thread holds at most a few megabytes of them.
constexpr size_t kLongestKeptText = 255;
constexpr size_t kMostKeptBytes = size_t{8} << 20;

struct KeptTexts {
  std::vector<std::string>* texts = nullptr;
  size_t bytes = 0;  // what the kept texts take, with their places in the list
  bool gone = false;
  bool lent = false;  // parts of texts are lent: the list must not move
};

size_t KeptSize(const std::string& text) { return text.capacity() + 2 * sizeof(std::string); }
thread_local KeptTexts t_texts;
// Another thread's kept buffers this thread takes from during a load.
thread_local TextLoan::Range t_borrowed;

struct TextsRelease {
  ~TextsRelease() {
    t_texts.gone = true;
    delete t_texts.texts;
    t_texts.texts = nullptr;
  }
};
thread_local TextsRelease t_textsRelease;

}  // namespace

void KeepText(std::string& text) noexcept {
  if (!kPooled) return;
  const size_t capacity = text.capacity();
  if (capacity <= std::string().capacity() || capacity > kLongestKeptText) return;
  KeptTexts& k = t_texts;
  if (k.gone || k.lent) return;
  try {
    if (!k.texts) {
      (void)&t_textsRelease;
      k.texts = new std::vector<std::string>;
    }
    const size_t size = KeptSize(text);
    if (k.bytes + size > kMostKeptBytes) return;
    text.clear();
    k.texts->push_back(std::move(text));
    k.bytes += size;
  } catch (...) {}
}

void ReuseText(std::string& text, size_t length) noexcept {
  TextLoan::Range& borrowed = t_borrowed;
  if (borrowed.begin != borrowed.end) {
    std::string& kept = borrowed.end[-1];
    if (length > kLongestKeptText || kept.capacity() < length) return;
    text = std::move(kept);
    --borrowed.end;
    if (static_cast<size_t>(borrowed.end - borrowed.begin) > kAhead)
      __builtin_prefetch(borrowed.end[-1 - kAhead].data(), 1);
    return;
  }
  KeptTexts& k = t_texts;
  // While its list is lent, the other threads own its parts.
  if (k.lent || !k.texts || k.texts->empty() || length > kLongestKeptText) return;
  std::string& kept = k.texts->back();
  if (kept.capacity() < length) return;
  k.bytes -= KeptSize(kept);
  text = std::move(kept);
  k.texts->pop_back();
  if (k.texts->size() > kAhead) __builtin_prefetch((*k.texts)[k.texts->size() - 1 - kAhead].data(), 1);
}

TextLoan LendTexts(size_t parts) {
  TextLoan loan;
  loan.ranges.resize(parts);
  KeptTexts& k = t_texts;
  if (parts == 0 || !k.texts || k.texts->empty()) return loan;
  k.lent = true;
  std::string* const texts = k.texts->data();
  const size_t total = k.texts->size();
  for (size_t part = 0; part < parts; ++part)
    loan.ranges[part] = {texts + total * part / parts, texts + total * (part + 1) / parts};
  return loan;
}

void BorrowTexts(TextLoan::Range range) noexcept { t_borrowed = range; }

void EndBorrowing() noexcept { t_borrowed = {}; }

void SettleLoan() noexcept {
  KeptTexts& k = t_texts;
  if (!k.lent) return;
  k.lent = false;
  // The buffers taken are left as empty strings in the thread's list.
  std::erase_if(*k.texts, [](const std::string& text) { return text.capacity() <= std::string().capacity(); });
  k.bytes = 0;
  for (const std::string& text : *k.texts) k.bytes += KeptSize(text);
}

void* Allocate(size_t size) {
  if (!kPooled || size != sizeof(CItem)) return ::operator new(size);
  LocalCache& c = t_cache;
  if (c.gone) return Shared().TakeOne();
  if (c.count == 0) {
    (void)&t_return;  // registers the return at the thread's end
    Shared().TakeBatch(c.slots);
    c.count = kBatch;
  }
  // The record handed out a few calls later is fetched ahead, so that a
  // load of many records does not wait on each one's memory in turn.
  if (c.count > kAhead) {
    const char* later = static_cast<const char*>(c.slots[c.count - 1 - kAhead]);
    for (size_t line = 0; line < kSlot; line += 64) __builtin_prefetch(later + line, 1);
  }
  return c.slots[--c.count];
}

void Free(void* p, size_t size) noexcept {
  if (!p) return;
  if (!kPooled || size != sizeof(CItem)) {
    ::operator delete(p);
    return;
  }
  LocalCache& c = t_cache;
  if (c.gone) {
    Shared().GiveOne(p);
    return;
  }
  (void)&t_return;
  if (c.count == 2 * kBatch) {
    // The older half goes back to the shared pool as one batch.
    Shared().GiveBatch(c.slots);
    std::copy(c.slots + kBatch, c.slots + 2 * kBatch, c.slots);
    c.count = kBatch;
  }
  c.slots[c.count++] = p;
}

}  // namespace item_pool
