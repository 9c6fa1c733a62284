// CRITICAL_SECTION stand-in: a recursive mutex (the store re-enters its own
// locks) that also counts how many such locks the calling thread holds, so
// that a synchronous call to the UI thread can assert it is made lock-free.
#pragma once

#include <mutex>

namespace qv {

class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Lock();
  void Unlock();
  bool TryLock();

  // Satisfies the standard Lockable requirements too.
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock() { return TryLock(); }

 private:
  std::recursive_mutex mutex_;
};

// Number of CriticalSection locks the calling thread holds (recursive entries count).
int HeldCriticalSections();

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
