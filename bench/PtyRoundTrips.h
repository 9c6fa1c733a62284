// What the pseudo-terminal alone costs a dialogue of short requests and
// longer answers: two bare threads on a fresh pair in raw mode, one asking
// with a few bytes, the other answering, with a number of answers allowed in
// flight ahead of their requests (1 is a strict ping-pong). No line layer,
// no parsing, no file: the floor under any client of the same dialogue on
// this machine. Benches whose work is bound by host round trips print it
// beside their ratio, so that a figure past its target can be told apart
// from a cost of the client's own.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace benchtiming {

// A fresh pair set up as the simulated host sets up its own: raw 8-bit on
// the slave side. Exits the bench when the system has no pair to give.
inline void OpenRawPtyPair(int* master, int* slave) {
  int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) std::exit(2);
  char name[128];
  if (ptsname_r(m, name, sizeof name) != 0) std::exit(2);
  int s = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (s < 0) std::exit(2);
  termios t{};
  tcgetattr(s, &t);
  cfmakeraw(&t);
  tcsetattr(s, TCSANOW, &t);
  *master = m;
  *slave = s;
}

// Seconds for `answers` answers of answerBytes each to come back for
// requests of requestBytes each.
inline double PtyRoundTrips(size_t answers, size_t requestBytes, size_t answerBytes, size_t inFlight = 1) {
  int m = -1, s = -1;
  OpenRawPtyPair(&m, &s);
  if (inFlight < 1) inFlight = 1;

  auto readExactly = [](int fd, std::vector<char>& buffer, size_t n) {
    for (size_t got = 0; got < n;) {
      const ssize_t r = ::read(fd, buffer.data() + got, n - got);
      if (r <= 0) std::exit(2);
      got += static_cast<size_t>(r);
    }
  };
  auto writeAll = [](int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t r = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (r <= 0) std::exit(2);
      done += static_cast<size_t>(r);
    }
  };

  const std::string request(requestBytes, 'r');
  const std::string answer(answerBytes, 'a');
  const auto start = std::chrono::steady_clock::now();
  // The host's side on the slave: answers ahead up to inFlight, then one per
  // request.
  std::thread host([&] {
    std::vector<char> in(requestBytes + 1);
    size_t sent = 0;
    for (; sent < inFlight && sent < answers; ++sent) writeAll(s, answer);
    for (size_t asked = 0; asked < answers; ++asked) {
      readExactly(s, in, requestBytes);
      if (sent < answers) {
        writeAll(s, answer);
        ++sent;
      }
    }
  });
  std::vector<char> in(answerBytes + 1);
  for (size_t got = 0; got < answers; ++got) {
    readExactly(m, in, answerBytes);
    writeAll(m, request);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  host.join();
  close(s);
  close(m);
  return seconds;
}

// The line printed under a bench's report.
inline void ReportFloor(const char* what, size_t exchanges, double floor, double baseline) {
  std::printf("%s: %zu exchanges over a bare pseudo-terminal pair take %.3f ms, %.2f x the baseline\n", what, exchanges,
              floor * 1e3, floor / baseline);
}

}  // namespace benchtiming
