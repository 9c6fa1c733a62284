/*
 * Gives a test a real Telnet server in a child process. Start picks a free port, spawns socat on
 * it and connects repeatedly until the listener accepts; the port and the child's pid are then
 * kept, and the destructor ends the child by that pid. Missing reports an absent program
 * beforehand, so that a test can skip or, under CI, fail.
 */
#include "TelnetdServer.h"

#include <arpa/inet.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace linetest {

int ConnectToLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return fd;
  close(fd);
  return -1;
}

std::string TelnetdServer::Missing() {
  if (access(kTelnetd, X_OK) != 0)
    return std::string(kTelnetd) + " is not installed (Debian package inetutils-telnetd)";
  if (access(kSocat, X_OK) != 0) return std::string(kSocat) + " is not installed (Debian package socat)";
  return {};
}

bool TelnetdServer::InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

bool TelnetdServer::Start(const std::string& program) {
  port_ = FreePort();
  // With fork the listener outlives Start's probe connection, and a later one gets a server
  // process of its own.
  const std::string listen = "TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr,fork";
  const std::string exec = std::string("EXEC:'") + kTelnetd + " -h -E " + program + "',nofork";
  char* argv[] = {const_cast<char*>(kSocat), const_cast<char*>(listen.c_str()), const_cast<char*>(exec.c_str()),
                  nullptr};
  if (posix_spawn(&pid_, kSocat, nullptr, nullptr, argv, environ) != 0) {
    // Keeps the destructor from signalling a process that was never started.
    pid_ = -1;
    return false;
  }
  // At most 200 tries with 10 ms pauses, so about two seconds. After a false return pid_ stays set
  // and the destructor still ends socat.
  for (int i = 0; i < 200; ++i) {
    const int fd = ConnectToLoopback(port_);
    if (fd >= 0) {
      close(fd);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TelnetdServer::~TelnetdServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, which makes the kernel choose one; getsockname then reads it back.
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  close(fd);
  return ntohs(sa.sin_port);
}

}  // namespace linetest
