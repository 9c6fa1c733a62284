/*
 * Pairs a recursive mutex with a per-thread count, raised only after the lock has been taken.
 */
#include "platform/Sync.h"

namespace qv {
namespace {
thread_local int t_held = 0;
}

void CriticalSection::Lock() {
  mutex_.lock();
  ++t_held;
}

void CriticalSection::Unlock() {
  --t_held;
  mutex_.unlock();
}

bool CriticalSection::TryLock() {
  if (!mutex_.try_lock()) return false;
  ++t_held;
  return true;
}

int HeldCriticalSections() { return t_held; }

}  // namespace qv
