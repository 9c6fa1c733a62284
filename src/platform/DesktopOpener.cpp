/*
 * Keeps one process-wide opener behind an atomic pointer, with a fallback that answers false. An
 * installed object is never deleted here, so it must outlive its use.
 */
#include "platform/DesktopOpener.h"

#include <atomic>

namespace qv {
namespace {

class NoOpener : public DesktopOpener {
 public:
  bool Open(const std::string&) override { return false; }
};

NoOpener g_default;
std::atomic<DesktopOpener*> g_installed{nullptr};

}  // namespace

DesktopOpener& Opener() {
  DesktopOpener* o = g_installed.load(std::memory_order_acquire);
  return o ? *o : g_default;
}

void InstallDesktopOpener(DesktopOpener* opener) { g_installed.store(opener, std::memory_order_release); }

}  // namespace qv
