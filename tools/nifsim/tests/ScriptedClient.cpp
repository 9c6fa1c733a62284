/*
 * Plays the far end of a line for tests, over a loopback TCP socket or a pseudo-terminal. Every
 * wait goes through pump, which does one poll and one read, records the raw bytes and hands them
 * one at a time to feed. That sorts them into data_ and commands_ and sends any Telnet answer
 * itself. The position pos_ separates consumed data from the rest. No thread runs in the
 * background, so the host's requests are answered only while a waiting method is running.
 */
#include "ScriptedClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "nifsim/Cp932.h"

namespace nifsim::test {
namespace {

constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;

// The steady clock keeps deadlines right even when the system time is changed during a test.
long NowMs() {
  using namespace std::chrono;
  return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

std::string S(std::string_view utf8) { return Cp932::FromUtf8OrThrow(utf8); }

std::unique_ptr<ScriptedClient> ScriptedClient::Tcp(int port, bool telnet) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // No object owns the socket yet, so it has to be closed by hand before the throw.
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot connect to the host");
  }
  std::unique_ptr<ScriptedClient> c(new ScriptedClient(fd, telnet, false));
  if (telnet) {
    const unsigned char hello[] = {IAC, DO, 3, IAC, WILL, 24, IAC, WILL, 3, IAC, DO, 0, IAC, WILL, 0};
    c->send(std::string(reinterpret_cast<const char*>(hello), sizeof hello));
    // Recording the requests as already sent keeps the host's agreement unanswered: WILL 3 in
    // reply to DO 3 works out to DO again, matches the record and sends nothing.
    c->sentDo_[3] = c->sentDo_[0] = DO;
    c->sentWill_[24] = c->sentWill_[3] = c->sentWill_[0] = WILL;
  }
  return c;
}

std::unique_ptr<ScriptedClient> ScriptedClient::Pty(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  return std::unique_ptr<ScriptedClient>(new ScriptedClient(fd, false, true));
}

ScriptedClient::ScriptedClient(int fd, bool telnet, bool pty)
    : fd_(fd), telnet_(telnet), pty_(pty), started_(NowMs()) {}

ScriptedClient::~ScriptedClient() { close(); }

// May be called repeatedly; the destructor calls it too. Setting fd_ to -1 makes send and pump do
// nothing afterwards. closed_ stays untouched because it records the host's hang-up, not this one.
void ScriptedClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void ScriptedClient::send(std::string_view bytes) {
  size_t done = 0;
  while (fd_ >= 0 && done < bytes.size()) {
    // A pseudo-terminal is not a socket, so it needs write. On a socket, MSG_NOSIGNAL turns
    // writing to a closed peer into an error instead of a SIGPIPE that would end the test program.
    ssize_t n = pty_ ? ::write(fd_, bytes.data() + done, bytes.size() - done)
                     : ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// A two-state parser that survives commands split across reads: state_ 0 is plain data, 1 means
// cmd_ is collecting a command from its IAC onward. Without telnet every byte is data, IAC
// included.
void ScriptedClient::feed(unsigned char b) {
  if (!telnet_ || (state_ == 0 && b != IAC)) {
    data_ += static_cast<char>(b);
    return;
  }
  if (state_ == 0) {
    state_ = 1;
    cmd_ = std::string(1, static_cast<char>(b));
    return;
  }
  cmd_ += static_cast<char>(b);
  unsigned char verb = static_cast<unsigned char>(cmd_[1]);
  if (cmd_.size() == 2) {
    // A doubled IAC stands for one data byte 255, so FF FF adds a single FF to data_ and nothing
    // to commands_.
    if (verb == IAC) {
      data_ += static_cast<char>(IAC);
      state_ = 0;
    } else if (verb != SB && (verb < WILL || verb > DONT)) {
      commands_ += cmd_;
      state_ = 0;
    }
    return;
  }
  if (verb >= WILL && verb <= DONT) {
    commands_ += cmd_;
    state_ = 0;
    unsigned char opt = b;
    // The client's answer table; an answer equal to the last one sent for the
    // option is not sent again, and that record is cleared.
    bool sideWill = verb == DO || verb == DONT;
    unsigned char answer;
    // WILL and WONT speak of the host's side and are answered with DO or DONT; DO and DONT speak
    // of this side and get WILL or WONT. Options 0 and 3 are agreed to whichever verb came.
    if (!sideWill) {
      bool yes = opt == 0 || opt == 3 || (opt == 1 && verb == WILL);
      answer = yes ? DO : DONT;
    } else {
      bool yes = opt == 0 || opt == 3 || (opt == 24 && verb == DO);
      answer = yes ? WILL : WONT;
    }
    unsigned char& last = sideWill ? sentWill_[opt] : sentDo_[opt];
    // With WILL 1 arriving three times, the first finds 0 and sends DO, the second finds DO, sends
    // nothing and resets the record to 0, and the third sends DO again.
    if (last == answer) {
      last = 0;
    } else {
      last = answer;
      send(std::string{static_cast<char>(IAC), static_cast<char>(answer), static_cast<char>(opt)});
    }
    return;
  }
  // Requiring four bytes also guarantees that cmd_[2] and cmd_[3] exist for the check below.
  if (cmd_.size() >= 4 && static_cast<unsigned char>(cmd_[cmd_.size() - 2]) == IAC && b == SE) {
    commands_ += cmd_;
    state_ = 0;
    if (static_cast<unsigned char>(cmd_[2]) == 24 && cmd_[3] == 1) {
      // Built from a character list because a C string would end at the zero byte.
      std::string is{static_cast<char>(IAC), static_cast<char>(SB), 24, 0};
      is += "UNKNOWN";
      is += std::string{static_cast<char>(IAC), static_cast<char>(SE)};
      send(is);
    }
  }
}

// False covers a timeout, an interrupted call and the end of the line alike, so callers look at
// closed_ to tell them apart.
bool ScriptedClient::pump(int timeoutMs) {
  if (fd_ < 0 || closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  int r = poll(&p, 1, timeoutMs);
  if (r <= 0) return false;
  char buf[65536];
  ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n <= 0) {
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    closed_ = true;  // EOF, or EIO once the host closed its master
    return false;
  }
  raw_.append(buf, static_cast<size_t>(n));
  chunks_.push_back({NowMs() - started_, static_cast<size_t>(n)});
  for (ssize_t i = 0; i < n; ++i) feed(static_cast<unsigned char>(buf[i]));
  return true;
}

bool ScriptedClient::expect(std::string_view bytes, int timeoutMs) {
  long end = NowMs() + timeoutMs;
  while (true) {
    // Searching again from pos_ after each read finds text that arrived in pieces. Whatever
    // precedes the match is consumed with it: after "abXY", expecting "X" leaves only "Y".
    size_t at = data_.find(bytes, pos_);
    if (at != std::string::npos) {
      pos_ = at + bytes.size();
      return true;
    }
    long left = end - NowMs();
    if (left <= 0 || closed_) return false;
    pump(static_cast<int>(left));
  }
}

std::string ScriptedClient::take(size_t n, int timeoutMs) {
  long end = NowMs() + timeoutMs;
  while (data_.size() - pos_ < n && !closed_) {
    long left = end - NowMs();
    if (left <= 0) break;
    pump(static_cast<int>(left));
  }
  std::string got = data_.substr(pos_, n);
  pos_ += got.size();
  return got;
}

bool ScriptedClient::quiet(int ms) {
  // The baseline is the data already parsed, consumed or not. Telnet commands do not grow data_,
  // so they do not break the silence.
  size_t before = data_.size();
  long end = NowMs() + ms;
  while (data_.size() == before && !closed_) {
    long left = end - NowMs();
    if (left <= 0) break;
    pump(static_cast<int>(left));
  }
  return data_.size() == before;
}

// Each read restarts the quiet period, even one holding only Telnet commands. Data left unconsumed
// before the call is skipped by pos_ but is not part of the returned text.
std::string ScriptedClient::drain(int quietMs, int timeoutMs) {
  long end = NowMs() + timeoutMs;
  size_t start = data_.size();
  while (NowMs() < end && !closed_) {
    if (!pump(quietMs)) break;
  }
  pos_ = data_.size();
  return data_.substr(start);
}

bool ScriptedClient::waitAnything(int timeoutMs) {
  // Looks at raw_, so Telnet commands alone count. The 1 ms minimum matters because the clock can
  // pass the end between the two readings, and a negative poll timeout would block without limit.
  long end = NowMs() + timeoutMs;
  while (raw_.empty() && !closed_ && NowMs() < end) pump(static_cast<int>(std::max(1L, end - NowMs())));
  return !raw_.empty();
}

bool ScriptedClient::waitClosed(int timeoutMs) {
  long end = NowMs() + timeoutMs;
  while (!closed_ && NowMs() < end) pump(static_cast<int>(std::max(1L, end - NowMs())));
  return closed_;
}

}  // namespace nifsim::test
