// CRITICAL_SECTION stand-in: a recursive mutex (the store re-enters its own
// locks) that also counts how many such locks the calling thread holds, so
// that a synchronous call to the UI thread can assert it is made lock-free.
#pragma once

#include <mutex>

namespace qv {

namespace sync_detail {
// The CriticalSection locks the thread holds.
inline thread_local int t_held = 0;
}  // namespace sync_detail

class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Lock() {
    mutex_.lock();
    ++sync_detail::t_held;
  }
  void Unlock() {
    --sync_detail::t_held;
    mutex_.unlock();
  }
  bool TryLock() {
    if (!mutex_.try_lock()) return false;
    ++sync_detail::t_held;
    return true;
  }

  // Satisfies the standard Lockable requirements too.
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock() { return TryLock(); }

 private:
  std::recursive_mutex mutex_;
};

// Number of CriticalSection locks the calling thread holds (recursive entries count).
inline int HeldCriticalSections() { return sync_detail::t_held; }

class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& cs) : cs_(cs) { cs_.Lock(); }
  ~CriticalSectionLock() { cs_.Unlock(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& cs_;
};

}  // namespace qv
