/*
 * Plays a modem for the tests from a thread of its own, which reads the master side of a
 * pseudo-terminal. Run passes each byte to OnByteLocked, which keeps it as data or collects a
 * command line for OnCommandLocked. Answers with delays go through Schedule into pending_, and Run
 * writes them when they are due. The test's thread sets answers and reads results through the
 * public methods; mutex_ guards the state both threads use, and a pipe wakes Run out of poll.
 */
#include "platform/telephony/HayesPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace qvtest {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Silence around "+++" that makes it an escape rather than data.
constexpr auto kEscapeGuard = 20ms;

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Builds an answer of one piece: Word("CONNECT 9600", 0, "hi") sends "\r\nCONNECT 9600\r\nhi" in
// one write, so data can arrive in the same read as the result. For words that do not start with
// CONNECT, afterConnect is dropped and the peer stays off line.
HayesPeer::Answer HayesPeer::Answer::Word(const std::string& word, int delayMs, const std::string& afterConnect) {
  Answer a;
  bool connect = word.rfind("CONNECT", 0) == 0;
  a.pieces.push_back({delayMs, "\r\n" + word + "\r\n" + (connect ? afterConnect : std::string())});
  a.goesOnline = connect;
  return a;
}

HayesPeer::Answer HayesPeer::Answer::Raw(std::vector<Piece> pieces, bool goesOnline) {
  Answer a;
  a.pieces = std::move(pieces);
  a.goesOnline = goesOnline;
  return a;
}

HayesPeer::HayesPeer() {
  // O_NONBLOCK lets WriteLocked give up on a full terminal buffer, and O_NOCTTY keeps the terminal
  // from becoming the controlling one of the test process.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
    throw std::runtime_error("no pseudo-terminal");
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no slave name");
  slavePath_ = name;
  int p[2];
  // The read end must not block, because Run empties the pipe by reading until read fails.
  if (::pipe2(p, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  wakeRead_ = p[0];
  wakeWrite_ = p[1];
  // The thread starts last, since Run uses the descriptors set above.
  thread_ = std::thread([this] { Run(); });
}

HayesPeer::~HayesPeer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // Wakes Run from poll at once. The descriptors are closed only after the join, when the thread
  // can no longer use them.
  [[maybe_unused]] ssize_t n = ::write(wakeWrite_, "x", 1);
  thread_.join();
  if (master_ >= 0) ::close(master_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void HayesPeer::SetDialAnswer(const std::string& number, Answer answer) {
  std::lock_guard lock(mutex_);
  dialAnswers_[number] = std::move(answer);
}

void HayesPeer::SetCommandAnswer(const std::string& command, Answer answer) {
  std::lock_guard lock(mutex_);
  commandAnswers_[command] = std::move(answer);
}

void HayesPeer::SetEchoData(bool on) {
  std::lock_guard lock(mutex_);
  echoData_ = on;
}

void HayesPeer::Send(const std::string& bytes) {
  std::lock_guard lock(mutex_);
  // These bytes go out at once and do not queue behind answers that still wait in pending_.
  WriteLocked(bytes);
}

void HayesPeer::HangUpRemote() {
  {
    std::lock_guard lock(mutex_);
    // The closing is left to Run, because its thread may be polling this very descriptor. WaitFor
    // then holds the caller until the master is gone, for at most 5 seconds.
    closeMaster_ = true;
  }
  [[maybe_unused]] ssize_t n = ::write(wakeWrite_, "x", 1);
  WaitFor([this] { return master_ < 0; }, 5s);
}

std::vector<std::string> HayesPeer::Commands() {
  std::lock_guard lock(mutex_);
  return commands_;
}

std::string HayesPeer::Data() {
  std::lock_guard lock(mutex_);
  return data_;
}

bool HayesPeer::online() {
  std::lock_guard lock(mutex_);
  return online_;
}

int HayesPeer::slaveCloses() {
  std::lock_guard lock(mutex_);
  return slaveCloses_;
}

int HayesPeer::athHangUps() {
  std::lock_guard lock(mutex_);
  return athHangUps_;
}

bool HayesPeer::WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate runs with mutex_ held, so it must read the members directly; a call to online()
  // or Data() from it would lock the mutex twice.
  return changed_.wait_for(lock, timeout, pred);
}

// The caller holds mutex_, and keeps it during the retries. If the slave side does not read, the
// rest of the bytes is dropped after one second, so the peer cannot hang a test for good.
void HayesPeer::WriteLocked(const std::string& bytes) {
  if (master_ < 0) return;
  std::string_view s = bytes;
  const auto deadline = Clock::now() + 1s;
  while (!s.empty() && Clock::now() < deadline) {
    ssize_t n = ::write(master_, s.data(), s.size());
    if (n > 0) {
      s.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 10);
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

// Delays add up: pieces with 10 and 20 ms are due 10 and 30 ms from now. Only the last piece
// carries the flags, so the call comes up, and the dial ends, after the whole answer is sent.
void HayesPeer::Schedule(const Answer& a, bool dial) {
  auto at = Clock::now();
  for (size_t i = 0; i < a.pieces.size(); ++i) {
    at += std::chrono::milliseconds(a.pieces[i].delayMs);
    bool last = i + 1 == a.pieces.size();
    pending_.push_back({at, a.pieces[i].bytes, a.goesOnline && last, dial && last});
  }
  // An answer without pieces has nothing that could end the dial later, so it does not mark one as
  // pending.
  if (dial && !a.pieces.empty()) dialPending_ = true;
}

void HayesPeer::OnCommandLocked(const std::string& raw) {
  std::string line = Trim(raw);
  if (line.empty()) return;
  commands_.push_back(line);
  // An answer set by the test wins over the built-in handling, whose effects are then skipped. The
  // match is exact on the trimmed line, upper and lower case included.
  if (auto it = commandAnswers_.find(line); it != commandAnswers_.end()) {
    Schedule(it->second, false);
    return;
  }
  std::string upper = Upper(line);
  if (upper.rfind("AT", 0) != 0) {
    WriteLocked("\r\nERROR\r\n");
    return;
  }
  std::string body = upper.substr(2);
  if (!body.empty() && body[0] == 'D') {
    // Taken from the line as it was sent, so the number keeps its case. "ATDT0312" gives "T0312"
    // here and "0312" once the dial letter is cut.
    std::string number = line.substr(3);
    if (!number.empty() && std::strchr("TtPp", number[0])) number = number.substr(1);
    auto it = dialAnswers_.find(number);
    Schedule(it != dialAnswers_.end() ? it->second : Answer::Word("NO ANSWER"), true);
    return;
  }
  // Hangs up, then falls through to the plain OK below. Off line, ATH changes nothing and is not
  // counted.
  if (!body.empty() && body[0] == 'H' && online_) {
    online_ = false;
    dataMode_ = false;
    ++athHangUps_;
  }
  // Goes back to data mode in a call that "+++" had put into command mode.
  if (!body.empty() && body[0] == 'O' && online_) {
    dataMode_ = true;
    WriteLocked("\r\nCONNECT\r\n");
    return;
  }
  if (body.find("E0") != std::string::npos) echo_ = false;
  if (body.find("E1") != std::string::npos) echo_ = true;
  WriteLocked("\r\nOK\r\n");
}

void HayesPeer::OnByteLocked(char c, Clock::time_point now) {
  if (online_ && dataMode_) {
    data_ += c;
    // The first "+" counts only after the guard time without other data; the next ones count
    // because plusCount_ is above 0. In "abc+++" sent in one go, no "+" counts, since the "c" came
    // just before. A fourth "+" makes the count 4, and Run acts only on exactly 3.
    if (c == '+' && (plusCount_ > 0 || now - lastData_ >= kEscapeGuard)) {
      if (++plusCount_ == 3) plusDone_ = now;
    } else {
      plusCount_ = 0;
      lastData_ = now;
    }
    if (echoData_) WriteLocked(std::string(1, c));
    return;
  }
  // Command mode. A byte while the dial's answer is still to come stops the dial.
  if (dialPending_) {
    dialPending_ = false;
    // The rest of the dial's answer is thrown away, so a late CONNECT cannot follow NO CARRIER.
    // The byte that stopped the dial is not kept as part of a command.
    pending_.clear();
    line_.clear();
    WriteLocked("\r\nNO CARRIER\r\n");
    return;
  }
  if (echo_) WriteLocked(std::string(1, c));
  if (c == '\r') {
    std::string line;
    // The swap empties line_ before the command runs, so the next byte starts a new line.
    line.swap(line_);
    OnCommandLocked(line);
  } else if (c != '\n' && line_.size() < 256) {
    line_ += c;
  }
}

// Holds mutex_ except while it polls, empties the pipe or sleeps, so the test's thread gets its
// turn there. The Locked methods it calls depend on that lock.
void HayesPeer::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (closeMaster_ && master_ >= 0) {
      ::close(master_);
      master_ = -1;
      online_ = dataMode_ = dialPending_ = false;
      pending_.clear();
      changed_.notify_all();
    }
    int timeout = 50;
    const auto now0 = Clock::now();
    for (const Pending& p : pending_) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(p.due - now0).count();
      // The cast cuts off part of a millisecond, so 1 is added: a piece due in 7.6 ms waits 8 and
      // is not polled for too early. Overdue pieces clamp to 0, and 50 ms is the longest wait.
      timeout = std::clamp(static_cast<int>(ms) + 1, 0, timeout);
    }
    pollfd p[2] = {{wakeRead_, POLLIN, 0}, {master_, POLLIN, 0}};
    lock.unlock();
    ::poll(p, master_ >= 0 ? 2 : 1, timeout);
    if (p[0].revents) {
      char buf[64];
      while (::read(wakeRead_, buf, sizeof buf) > 0) {}
    }
    lock.lock();
    if (stop_) break;
    // One time stands for all bytes of a read, so bytes that arrive together have no silence
    // between them.
    const auto now = Clock::now();
    bool hungUp = false;
    // Input is taken before a hang-up is looked at, so bytes sent just before the slave closed are
    // still handled. On Linux the read gives EIO once the slave side is closed.
    if (master_ >= 0 && (p[1].revents & POLLIN)) {
      char buf[256];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) {
        slaveWasOpen_ = true;
        for (ssize_t i = 0; i < n; ++i) OnByteLocked(buf[i], now);
      } else if (n < 0 && errno == EIO) {
        hungUp = true;
      }
    } else if (master_ >= 0 && (p[1].revents & POLLHUP)) {
      hungUp = true;
    }
    if (hungUp) {
      // No slave descriptor is open any more: the DTR drop of a tty.
      if (slaveWasOpen_) {
        // Cleared so that one close is counted once, though poll keeps reporting it; the next byte
        // received sets it again.
        slaveWasOpen_ = false;
        if (online_) {
          online_ = dataMode_ = false;
          ++slaveCloses_;
        }
        dialPending_ = false;
        pending_.clear();
        line_.clear();
        echo_ = true;
        changed_.notify_all();
      }
      // poll returns at once while the slave stays closed, so this short sleep, without the lock,
      // keeps the loop from spinning.
      lock.unlock();
      std::this_thread::sleep_for(5ms);
      lock.lock();
      continue;
    }
    // Only the front is looked at, so pieces leave in the order they were queued, and one that is
    // not yet due holds back those behind it.
    while (!pending_.empty() && pending_.front().due <= now) {
      Pending next = pending_.front();
      pending_.erase(pending_.begin());
      WriteLocked(next.bytes);
      if (next.endsDial) dialPending_ = false;
      if (next.goesOnline) {
        online_ = dataMode_ = true;
        plusCount_ = 0;
        // The guard time for "+++" starts with the connection, so an escape right after CONNECT
        // does not count.
        lastData_ = now;
      }
    }
    if (online_ && dataMode_ && plusCount_ == 3 && now - plusDone_ >= kEscapeGuard) {
      // "+++" with silence after it: command mode while the call stays up.
      dataMode_ = false;
      plusCount_ = 0;
      WriteLocked("\r\nOK\r\n");
    }
    // Each full pass wakes the waiters, so WaitFor checks its predicate again after bytes came in
    // or answers went out.
    changed_.notify_all();
  }
}

}  // namespace qvtest
