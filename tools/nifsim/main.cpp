// nifsim: the simulated host as a program, for manual tries and for running
// under a Telnet server. Prints "TELNET 127.0.0.1:<port>", "MODEM ..." and
// "PTY <path>" lines, then serves until SIGINT/SIGTERM or its bound.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "nifsim/FixtureError.h"
#include "nifsim/FixtureLoader.h"
#include "nifsim/HostState.h"
#include "nifsim/PtyLine.h"
#include "nifsim/StdioFront.h"
#include "nifsim/TcpFront.h"

namespace {

// Set by the handler and polled by the serving loop in main; a handler may do little more than
// write a volatile sig_atomic_t.
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: nifsim --fixture FILE [--listen 127.0.0.1:PORT] [--modem 127.0.0.1:PORT] [--pty N]\n"
               "              [--stdio] [--transcript FILE] [--utf8] [--bound SECONDS]\n");
  return 2;
}

bool SplitEndpoint(const std::string& s, std::string* host, int* port) {
  size_t colon = s.rfind(':');
  if (colon == std::string::npos) return false;
  *host = s.substr(0, colon);
  char* end = nullptr;
  long p = std::strtol(s.c_str() + colon + 1, &end, 10);
  // strtol stops at the first character it cannot use, so anything left over, as in "80x", refuses
  // the endpoint.
  if (*end || p < 0 || p > 65535) return false;
  *port = static_cast<int>(p);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string fixture, listen, modem, transcript;
  int ptys = 0;
  long bound = 3600;
  bool utf8 = false, stdio = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Captures i by reference and steps past the value it takes. An option at the end of the line
    // gets "", which for --fixture and --bound ends in the usage text.
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--fixture") fixture = value();
    else if (a == "--listen") listen = value();
    else if (a == "--modem") modem = value();
    else if (a == "--pty") ptys = std::atoi(value().c_str());
    else if (a == "--transcript") transcript = value();
    else if (a == "--bound") bound = std::atol(value().c_str());
    else if (a == "--utf8") utf8 = true;
    else if (a == "--stdio") stdio = true;
    else return Usage();
  }
  if (fixture.empty() || bound <= 0 || ptys < 0 || ptys > 16) return Usage();
  // With no front asked for, Telnet is the default; port 0 lets the system pick a free one.
  if (!stdio && listen.empty() && modem.empty() && ptys == 0) listen = "127.0.0.1:0";

  nifsim::World world;
  try {
    world = nifsim::FixtureLoader::FromFile(fixture);
  } catch (const nifsim::FixtureError& e) {
    std::fprintf(stderr, "nifsim: fixture %s: %s\n", fixture.c_str(), e.what());
    return 1;
  }

  // Without this, writing to a peer that has closed would end the process by SIGPIPE instead of
  // failing in the write.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);

  nifsim::HostState host(std::move(world), std::chrono::seconds(bound));
  int rc = 0;
  try {
    if (stdio) {
      nifsim::StdioFront::Run(host, utf8);
    } else {
      // Local to this branch, so the fronts and lines, which are built on host, are destroyed
      // before it.
      std::unique_ptr<nifsim::TcpFront> telnet, modemFront;
      std::vector<std::unique_ptr<nifsim::PtyLine>> lines;
      std::string h;
      int port = 0;
      if (!listen.empty()) {
        if (!SplitEndpoint(listen, &h, &port)) return Usage();
        telnet = std::make_unique<nifsim::TcpFront>(host, h, port, nifsim::TcpFront::Mode::Telnet, utf8);
        std::printf("TELNET %s:%d\n", telnet->address().c_str(), telnet->port());
      }
      if (!modem.empty()) {
        if (!SplitEndpoint(modem, &h, &port)) return Usage();
        modemFront = std::make_unique<nifsim::TcpFront>(host, h, port, nifsim::TcpFront::Mode::Modem, false);
        std::printf("MODEM %s:%d\n", modemFront->address().c_str(), modemFront->port());
      }
      for (int i = 0; i < ptys; ++i)
        lines.push_back(std::make_unique<nifsim::PtyLine>(host, i, [](int, const std::string& path) {
          std::printf("PTY %s\n", path.c_str());
          std::fflush(stdout);
        }));
      // Output to a pipe is fully buffered, so a program waiting for these lines would not see
      // them without the flush.
      std::fflush(stdout);
      while (!g_stop && !host.lifetime().stopping()) host.lifetime().sleepFor(100);
      // Stops the lifetime while the fronts and lines still exist; the call after the try block
      // serves stdio mode and failures.
      host.lifetime().stop();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nifsim: %s\n", e.what());
    rc = 1;
  }
  host.lifetime().stop();
  if (!transcript.empty()) {
    std::ofstream out(transcript, std::ios::binary);
    out << host.transcript().dump();
  }
  return rc;
}
