// The line's document for the benches of the receive path: settings as the
// bench sets them, a terminal ring, and counts of the events and view hints
// the line sent; everything else does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "line/LineDocument.h"
#include "store/TerminalRing.h"

namespace bench {

class LineBenchDocument final : public LineDocument {
 public:
  uint32_t GetDocumentSerial() const override { return 1; }
  void AddEvent(UINT) override { ++events; }
  void AddEventFormatted(UINT, std::string_view) override { ++events; }
  void UpdateAllViews(uint32_t, const HintObject&) override { ++hints; }
  int MessageBox(UINT, std::string_view, UINT) override { return IDOK; }
  LineSettings GetLineSettings() const override { return settings; }
  CTerminalRing& GetTerminalRing() override { return ring; }
  CItemArray* GetPlaceTree() override { return nullptr; }
  std::string GetDataFolder() const override { return {}; }
  void StartConnectTime() override {}
  void StopConnectTime() override {}
  void SetTimer(UINT, UINT) override {}
  void KillTimer(UINT) override {}

  LineSettings settings;
  CTerminalRing ring{3000};
  uint64_t events = 0, hints = 0;
};

}  // namespace bench
