// The phases of one connection to the host, as the transcript records them.
#pragma once

#include <optional>
#include <string_view>

namespace nifsim {

// Names the stages of a connection and converts them to and from text. PhaseFromName compares
// against PhaseName, so both directions agree, but a new phase must be added to the switch and to
// that function's list.
enum class Phase { Modem, Network, Login, Banner, Service, Transfer, Logout };

constexpr std::string_view PhaseName(Phase p) {
  switch (p) {
    case Phase::Modem: return "modem";
    case Phase::Network: return "network";
    case Phase::Login: return "log-in";
    case Phase::Banner: return "banner";
    case Phase::Service: return "service";
    case Phase::Transfer: return "transfer";
    case Phase::Logout: return "log-out";
  }
  return "?";
}

// The match is exact: "log-in" gives Login, "Login" gives nullopt.
inline std::optional<Phase> PhaseFromName(std::string_view name) {
  for (Phase p :
       {Phase::Modem, Phase::Network, Phase::Login, Phase::Banner, Phase::Service, Phase::Transfer, Phase::Logout})
    if (PhaseName(p) == name) return p;
  return std::nullopt;
}

}  // namespace nifsim
