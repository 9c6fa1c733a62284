// The host's side of one B Plus transfer on a connection's Wire: ENQ until
// the client answers DLE '+' '+' DLE '0', ESC 'I' when asked to, the "+" exchange, then "TD" with
// the resume answer, "TI", the "N" packets with send-ahead and "TC" for a
// download, or "TU" with the client's "N" packets and "TC" for an upload;
// with the faults of the settings played per packet. It speaks only the
// protocol: which file and which prompt come from the area that calls it.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "nifsim/BPlusFrame.h"
#include "nifsim/BPlusSettings.h"
#include "nifsim/Wire.h"

namespace nifsim {

class Session;

class BPlusHost {
 public:
  // `transfer`: the host's n-th transfer, for the faults that name one.
  // `prompt`: what the host sends when the line is back in text (the caller
  // sends it, unless a fault or the prompt-behind switch made it go out here).
  BPlusHost(Wire& wire, const BPlusParams& params, const std::vector<BPlusFault>& faults, int transfer,
            std::string prompt);

  // Each runs to the end of the transfer and returns its record; a line
  // that closes throws LineClosed (record() then tells how far it got).
  const BPlusRecord& download(const std::string& name, const std::string& content);
  const BPlusRecord& upload(const std::string& name);
  const BPlusRecord& record() const { return rec_; }
  bool promptSent() const { return promptSent_; }

  // From an area: one transfer with the world's settings, recorded in the
  // world, then the area's prompt. The line then carries text again.
  static void Download(Session& s, const std::string& name, const std::string& content);
  static void Upload(Session& s, const std::string& name);

  // The "+" data the parameters make (plusLength bytes).
  static std::string PlusData(const BPlusParams& p);
  // The values of a "+" packet's data; fields it lacks are 0, mask bytes it
  // lacks follow its quoting level.
  struct Plus {
    int windowSend = 0, windowReceive = 0, blockSize = 0, checkMethod = 0, quoteLevel = 0, transport = 0;
    BPlusFrame::Mask mask{};
    int downloadResume = 0, uploadResume = 0, fileInfo = 0;
  };
  static Plus ParsePlus(std::string_view data);
  static BPlusNegotiated Negotiate(const Plus& host, const Plus& client);

 private:
  struct Event {
    enum Kind { Timeout, Ack, Nak, Enq, Wait, Packet, Bad } kind = Timeout;
    int digit = 0;
    std::string data;
    std::string why;
  };
  static Event Ev(Event::Kind k, int digit = 0, std::string data = {}, std::string why = {}) {
    return Event{k, digit, std::move(data), std::move(why)};
  }
  struct Armed {
    BPlusFault fault;
    bool used = false;
  };
  struct Slot {
    int digit;
    int ordinal;
    std::string framed;
  };
  // Why a transfer stops early; the record has the reason.
  struct Stop {};

  // Input.
  int byte(long timeoutMs);
  bool inputReady();
  Event next(long timeoutMs);
  Event readPacket();

  // The steps.
  void start();
  void identify();
  void exchange();
  uint64_t resume(const std::string& request, const std::string& content);
  // Sends one packet of the host (after waiting for room in the window) and
  // returns the data that went out.
  std::string send(std::string data, bool last = false);
  // Handles input until no more than `outstanding` packets wait for their
  // acknowledgement. A packet the client sends meanwhile is taken into
  // taken_ when `packetsWelcome`, else it ends the transfer.
  void drainTo(size_t outstanding, bool packetsWelcome);
  // The next packet the client sends (taken and acknowledged).
  std::string takePacket();
  void handle(const Event& e, bool packetsWelcome);
  void onAck(int digit);
  void onPacket(const Event& e, bool packetsWelcome);
  void resync();
  void resendAll();
  void countError(const std::string& why);
  void answerDigit(int digit);
  [[noreturn]] void failWith(const std::string& codeAndText, const std::string& why);
  [[noreturn]] void giveUp(const std::string& why);
  void sendPacketNow(const std::string& framed, bool last);
  void finish();

  Armed* fault(BPlusFaultKind kind, int ordinal);
  static void Run(Session& s, bool upload, const std::string& name, const std::string& content);
  int nextDigit() const { return (seq_ + 1) % 10; }
  void note(const std::string& text) { wire_.note("b plus: " + text); }

  Wire& wire_;
  BPlusParams p_;
  std::vector<Armed> faults_;
  std::string prompt_;
  bool promptSent_ = false;
  bool uploading_ = false;
  BPlusRecord rec_;

  std::string in_;
  size_t at_ = 0;

  int seq_ = 0;        // the one sequence counter of both directions
  int lastTaken_ = 0;  // the digit of the last good packet taken
  int lastAck_ = 0;    // the last acknowledgement digit that came
  bool resyncing_ = false;
  int errors_ = 0;
  bool crc_ = false;
  size_t blockSize_ = 1025;
  size_t window_ = 0;
  BPlusFrame::QuoteSet quote_{};
  std::deque<Slot> ring_;
  std::deque<std::string> taken_;
  int hostOrdinal_ = 0;
  int clientOrdinal_ = 0;
  SteadyClock::time_point waitingSince_{};
  bool waiting_ = false;
};

}  // namespace nifsim
