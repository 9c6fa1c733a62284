// Who a request served on the UI thread is served for. While the UI thread
// runs the handler of a message that a waiting worker sent, the work it does
// counts as that worker's own where the store asks which thread holds a list;
// a third thread's holds still count as another thread's.
#pragma once

#include <cstdint>

namespace qv {

// The calling thread's key, as the channel records a sender.
uint64_t CurrentThreadKey();

// The sender the calling thread now serves, 0 when none.
uint64_t ServedSenderThread();

// Set around the handler of a sent message; scopes nest.
class ServingRequestScope {
 public:
  explicit ServingRequestScope(uint64_t sender);
  ~ServingRequestScope();
  ServingRequestScope(const ServingRequestScope&) = delete;
  ServingRequestScope& operator=(const ServingRequestScope&) = delete;

 private:
  uint64_t previous_;
};

}  // namespace qv
