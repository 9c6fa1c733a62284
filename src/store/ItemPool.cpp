#include "store/ItemPool.h"

#include <mutex>
#include <new>
#include <vector>

#include "store/Item.h"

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
namespace {

constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t kSlot = (sizeof(CItem) + kAlign - 1) / kAlign * kAlign;
constexpr size_t kBatch = 256;        // records traded with the shared pool at once
constexpr size_t kBlockBatches = 16;  // batches carved from one block

struct FreeSlot {
  FreeSlot* next;
};

class SharedPool {
 public:
  FreeSlot* TakeBatch() {
    std::lock_guard lock(mutex_);
    if (batches_.empty()) Grow();
    FreeSlot* chain = batches_.back();
    batches_.pop_back();
    return chain;
  }
  void GiveBatch(FreeSlot* chain) {
    std::lock_guard lock(mutex_);
    batches_.push_back(chain);
  }
  // For threads whose cache is gone (records freed while a thread ends).
  void* TakeOne() {
    std::lock_guard lock(mutex_);
    if (!loose_) {
      if (batches_.empty()) Grow();
      loose_ = batches_.back();
      batches_.pop_back();
    }
    FreeSlot* slot = loose_;
    loose_ = slot->next;
    return slot;
  }
  void GiveOne(void* p) {
    std::lock_guard lock(mutex_);
    auto* slot = static_cast<FreeSlot*>(p);
    slot->next = loose_;
    loose_ = slot;
  }

 private:
  void Grow() {
    char* block = static_cast<char*>(::operator new(kSlot* kBatch* kBlockBatches, std::align_val_t(kAlign)));
    for (size_t b = 0; b < kBlockBatches; ++b) {
      char* first = block + b * kBatch * kSlot;
      for (size_t i = 0; i < kBatch; ++i)
        reinterpret_cast<FreeSlot*>(first + i * kSlot)->next =
            i + 1 < kBatch ? reinterpret_cast<FreeSlot*>(first + (i + 1) * kSlot) : nullptr;
      batches_.push_back(reinterpret_cast<FreeSlot*>(first));
    }
  }

  std::mutex mutex_;
  std::vector<FreeSlot*> batches_;  // chains of kBatch free records
  FreeSlot* loose_ = nullptr;
};

// Never destroyed: records may be freed during the program's exit.
SharedPool& Shared() {
  static SharedPool* pool = new SharedPool;
  return *pool;
}

struct LocalCache {
  FreeSlot* head = nullptr;
  size_t count = 0;
  bool gone = false;
};

thread_local LocalCache t_cache;

// Gives the thread's records back when the thread ends.
struct CacheReturn {
  ~CacheReturn() {
    LocalCache& c = t_cache;
    c.gone = true;
    while (c.head) {
      FreeSlot* next = c.head->next;
      Shared().GiveOne(c.head);
      c.head = next;
    }
    c.count = 0;
  }
};
thread_local CacheReturn t_return;

}  // namespace

void* Allocate(size_t size) {
  if (!QV_ITEM_POOL || size != sizeof(CItem)) return ::operator new(size);
  LocalCache& c = t_cache;
  if (c.gone) return Shared().TakeOne();
  if (!c.head) {
    (void)&t_return;  // registers the return at the thread's end
    c.head = Shared().TakeBatch();
    c.count = kBatch;
  }
  FreeSlot* slot = c.head;
  c.head = slot->next;
  --c.count;
  return slot;
}

void Free(void* p, size_t size) noexcept {
  if (!p) return;
  if (!QV_ITEM_POOL || size != sizeof(CItem)) {
    ::operator delete(p);
    return;
  }
  LocalCache& c = t_cache;
  if (c.gone) {
    Shared().GiveOne(p);
    return;
  }
  (void)&t_return;
  auto* slot = static_cast<FreeSlot*>(p);
  slot->next = c.head;
  c.head = slot;
  if (++c.count < 2 * kBatch) return;
  // Half goes back to the shared pool as one batch.
  FreeSlot* chain = c.head;
  FreeSlot* last = chain;
  for (size_t i = 1; i < kBatch; ++i) last = last->next;
  c.head = last->next;
  last->next = nullptr;
  c.count -= kBatch;
  Shared().GiveBatch(chain);
}

}  // namespace item_pool
