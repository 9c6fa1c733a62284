// The program a real Telnet server runs for the line's test in place of a
// log-in: sets its terminal raw, prints its TERM and a Shift-JIS prompt, then
// echoes every byte it reads until it has read "BYE\r".
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool WriteAll(const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = write(1, s.data() + done, s.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main() {
  termios t{};
  if (tcgetattr(0, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(0, TCSANOW, &t);
  }
  const char* term = std::getenv("TERM");
  // "TERM=...", then the prompt "あい>" in Shift-JIS.
  if (!WriteAll(std::string("TERM=") + (term ? term : "") + "\r\n\x82\xa0\x82\xa2>")) return 1;
  std::string tail;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n <= 0) return 0;
    if (!WriteAll(std::string(buffer, static_cast<size_t>(n)))) return 1;
    tail.append(buffer, static_cast<size_t>(n));
    if (tail.find("BYE\r") != std::string::npos) break;
    if (tail.size() > 16) tail.erase(0, tail.size() - 16);
  }
  // Lets the echo leave before the server sees the end.
  tcdrain(1);
  usleep(100 * 1000);
  return 0;
}
