/*
 * Each thread has its own served sender; a scope replaces it and restores the earlier one, so
 * scopes must end in reverse order on their own thread.
 */
#include "platform/ServedRequest.h"

#include <pthread.h>

namespace qv {

namespace {
thread_local uint64_t tServedSender = 0;
}  // namespace

uint64_t CurrentThreadKey() { return static_cast<uint64_t>(pthread_self()); }

uint64_t ServedSenderThread() { return tServedSender; }

ServingRequestScope::ServingRequestScope(uint64_t sender) : previous_(tServedSender) { tServedSender = sender; }

ServingRequestScope::~ServingRequestScope() { tServedSender = previous_; }

}  // namespace qv
