/*
 * Keeps the process-wide pointer to the user interface services and splits file-dialog filter
 * texts. Ui() falls back to a silent default while the pointer is null, so callers need no check
 * of their own. The pointer is not owned: the installed object must stay alive while threads may
 * still use it.
 */
#include "platform/UiServices.h"

#include <atomic>

namespace qv {
namespace {

class DefaultUi : public UiServices {
 public:
  int MessageBox(std::string_view, UINT type) override {
    // The low four bits hold the button set; icon bits are masked off. 0x0024 (MB_YESNO with
    // MB_ICONQUESTION) gives 4, so the answer is IDYES.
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

std::vector<FileFilter> ParseFileFilters(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t bar = text.find('|', pos);
    const size_t stop = bar == std::string_view::npos ? text.size() : bar;
    pieces.push_back(text.substr(pos, stop - pos));
    if (bar == std::string_view::npos) break;
    pos = bar + 1;
  }
  std::vector<FileFilter> filters;
  // Label and patterns alternate; an empty label ends the list ("||").
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    // "Text|*.txt;*.log||" splits into "Text", "*.txt;*.log", "" and "". The first pair becomes a
    // filter and the empty third piece ends the list.
    if (pieces[i].empty()) break;
    FileFilter f;
    f.label = std::string(pieces[i]);
    std::string_view patterns = pieces[i + 1];
    size_t at = 0;
    while (at <= patterns.size()) {
      const size_t semi = patterns.find(';', at);
      const size_t stop = semi == std::string_view::npos ? patterns.size() : semi;
      std::string_view one = patterns.substr(at, stop - at);
      while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
      while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
      if (!one.empty()) f.patterns.emplace_back(one);
      if (semi == std::string_view::npos) break;
      at = semi + 1;
    }
    filters.push_back(std::move(f));
  }
  return filters;
}

UiServices& Ui() {
  UiServices* s = g_installed.load(std::memory_order_acquire);
  return s ? *s : g_default;
}

void InstallUiServices(UiServices* services) { g_installed.store(services, std::memory_order_release); }

}  // namespace qv
