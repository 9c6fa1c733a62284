/*
 * Holds one process-wide channel pointer that is not owned here, so an installed channel must
 * outlive its use or be replaced first. The release store pairs with the acquire load, so a thread
 * that sees the pointer also sees the finished object behind it.
 */
#include "platform/UiChannel.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/Sync.h"

namespace qv {
namespace {

class NullChannel : public UiChannel {
 public:
  intptr_t send(Message) override {
    CheckSendAllowed();
    return 0;
  }
  void post(PostedMessage) override {}
  // With no queue to serve, it asks waiting() once and returns without blocking.
  bool ServeWhile(const std::function<bool()>& waiting, std::chrono::milliseconds) override { return !waiting(); }
  void Wake() override {}
  bool IsOwnerThread() const override { return true; }
};

NullChannel g_null;
std::atomic<UiChannel*> g_main{nullptr};

}  // namespace

void CheckSendAllowed() {
#if QUORVEL_CHECK_SENDS
  if (int held = HeldCriticalSections(); held > 0) {
    std::fprintf(stderr, "UiChannel::send with %d store lock(s) held: the UI thread may be waiting for them\n", held);
    std::abort();
  }
#endif
}

UiChannel& MainFrameChannel() {
  UiChannel* c = g_main.load(std::memory_order_acquire);
  return c ? *c : g_null;
}

void InstallMainFrameChannel(UiChannel* channel) { g_main.store(channel, std::memory_order_release); }

}  // namespace qv
