// A small Hayes modem on the master side of a pseudo-terminal, for the
// layer's tests: it echoes while E1, answers OK or ERROR, answers ATD with a
// result chosen per number after a delay, goes on line after CONNECT (and can
// send bytes right behind it), returns to command mode on "+++", hangs up on
// ATH or when the slave side is closed (the layer's DTR drop), and loses the
// carrier when the test closes the master. It is not a model of any real modem.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

class HayesPeer {
 public:
  // What the peer sends after a command: pieces sent one after another, each
  // after its delay (so a word can be split across reads).
  struct Answer {
    struct Piece {
      int delayMs;
      std::string bytes;
    };
    std::vector<Piece> pieces;
    bool goesOnline = false;

    // "\r\n" word "\r\n" after delayMs; CONNECT... goes on line, then sends afterConnect.
    static Answer Word(const std::string& word, int delayMs = 0, const std::string& afterConnect = {});
    static Answer Raw(std::vector<Piece> pieces, bool goesOnline = false);
    static Answer None() { return {}; }
  };

  HayesPeer();
  ~HayesPeer();
  HayesPeer(const HayesPeer&) = delete;
  HayesPeer& operator=(const HayesPeer&) = delete;

  const std::string& slavePath() const { return slavePath_; }

  // The answer to ATD of this number (what follows ATD and T or P); unknown
  // numbers get NO ANSWER.
  void SetDialAnswer(const std::string& number, Answer answer);
  // The answer to one exact command line (instead of OK).
  void SetCommandAnswer(const std::string& command, Answer answer);
  // Echo data back while on line.
  void SetEchoData(bool on);

  // Sends bytes to the slave side (data while on line).
  void Send(const std::string& bytes);
  // The carrier goes: the master is closed, the slave side is hung up.
  void HangUpRemote();

  // The command lines received, in order.
  std::vector<std::string> Commands();
  // The bytes received while on line.
  std::string Data();
  bool online();
  // Hang-ups while on line: the slave side closed, or ATH.
  int slaveCloses();
  int athHangUps();

 private:
  bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
  struct Pending {
    std::chrono::steady_clock::time_point due;
    std::string bytes;
    bool goesOnline;
    bool endsDial;
  };

  void Run();
  void OnByteLocked(char c, std::chrono::steady_clock::time_point now);
  void OnCommandLocked(const std::string& line);
  void Schedule(const Answer& a, bool dial);
  void WriteLocked(const std::string& bytes);

  std::string slavePath_;
  int master_ = -1;
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
  bool stop_ = false;
  bool closeMaster_ = false;

  bool echo_ = true;
  bool echoData_ = false;
  bool online_ = false;    // a call is up
  bool dataMode_ = false;  // and the bytes are data
  bool dialPending_ = false;
  bool slaveWasOpen_ = false;
  std::string line_;
  std::vector<std::string> commands_;
  std::string data_;
  std::chrono::steady_clock::time_point lastData_{};
  int plusCount_ = 0;
  std::chrono::steady_clock::time_point plusDone_{};
  std::map<std::string, Answer> dialAnswers_;
  std::map<std::string, Answer> commandAnswers_;
  std::vector<Pending> pending_;
  int slaveCloses_ = 0;
  int athHangUps_ = 0;
};

}  // namespace qvtest
