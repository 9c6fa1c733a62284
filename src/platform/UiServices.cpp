#include "platform/UiServices.h"

#include <atomic>

namespace qv {
namespace {

class DefaultUi : public UiServices {
 public:
  int MessageBox(std::string_view, UINT type) override {
    switch (type & 0xF) {
      case MB_YESNO:
      case MB_YESNOCANCEL: return IDYES;
      default: return IDOK;
    }
  }
  void MessageBeep(UINT) override {}
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void SetStatusText(std::string_view) override {}
  void SetPatrolStatusText(std::string_view) override {}
};

DefaultUi g_default;
std::atomic<UiServices*> g_installed{nullptr};

}  // namespace

UiServices& Ui() {
  UiServices* s = g_installed.load(std::memory_order_acquire);
  return s ? *s : g_default;
}

void InstallUiServices(UiServices* services) { g_installed.store(services, std::memory_order_release); }

}  // namespace qv
