// A plain scripted peer for the host's self-tests: sends bytes, waits until
// given bytes have arrived. Over Telnet it makes the five option requests a
// client makes at connect and answers by the client's answer table (repeats
// answered every other time, SB TTYPE SEND with IS "UNKNOWN"); it strips
// Telnet commands from what it hands back and keeps them apart. Every wait is
// bounded.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nifsim::test {

class ScriptedClient {
 public:
  static constexpr int kWaitMs = 5000;

  // Connects to 127.0.0.1:port; with telnet, negotiates as a client does.
  static std::unique_ptr<ScriptedClient> Tcp(int port, bool telnet = true);
  // Opens a pseudo-terminal slave as a serial port (raw, no controlling tty).
  static std::unique_ptr<ScriptedClient> Pty(const std::string& path);
  ~ScriptedClient();

  void send(std::string_view bytes);
  // Waits until `bytes` has arrived after what earlier expects consumed; consumes through it.
  bool expect(std::string_view bytes, int timeoutMs = kWaitMs);
  // Waits until n bytes have arrived beyond what was consumed; consumes and
  // returns them (fewer when the time ran out).
  std::string take(size_t n, int timeoutMs = kWaitMs);
  // True when no byte arrives beyond what is there within ms.
  bool quiet(int ms);
  // Waits until nothing more arrives for quietMs (at most timeoutMs); returns what came.
  std::string drain(int quietMs = 200, int timeoutMs = kWaitMs);
  // True once any byte has arrived within the time.
  bool waitAnything(int timeoutMs = kWaitMs);
  // True when the host closed the line (EOF, or POLLHUP/EIO on the pty) within the time.
  bool waitClosed(int timeoutMs = kWaitMs);
  void close();

  // Data received so far (Telnet commands removed), and what is not yet consumed.
  const std::string& received() const { return data_; }
  std::string unconsumed() const { return data_.substr(pos_); }
  // Telnet command bytes received, as they came.
  const std::string& telnetBytes() const { return commands_; }
  // Raw bytes received (Telnet included).
  const std::string& raw() const { return raw_; }
  bool closed() const { return closed_; }
  // Each read of raw bytes: when it came (ms since the client started) and how many bytes.
  struct Chunk {
    long ms;
    size_t bytes;
  };
  const std::vector<Chunk>& chunks() const { return chunks_; }

 private:
  ScriptedClient(int fd, bool telnet, bool pty);
  bool pump(int timeoutMs);
  void feed(unsigned char b);

  int fd_;
  bool telnet_;
  bool pty_;
  bool closed_ = false;
  std::string data_, commands_, raw_;
  std::vector<Chunk> chunks_;
  long started_;
  size_t pos_ = 0;
  int state_ = 0;
  std::string cmd_;
  unsigned char sentWill_[256] = {};  // the last WILL/WONT sent per option
  unsigned char sentDo_[256] = {};    // the last DO/DONT sent per option
};

// UTF-8 source text as CP932 bytes.
std::string S(std::string_view utf8);

}  // namespace nifsim::test
