// The Telnet command parser in front of the receive filter over arbitrary
// bytes in arbitrary chunks (the first byte picks the chunk sizes). Always:
// the command buffer never holds more than its 80 bytes; every answer is one
// the table allows (IAC, WILL/WONT/DO/DONT, the option asked about) or the
// 13-byte terminal-type answer to SB TTYPE SEND; no command gets more than
// one answer; the output is no longer than the input (and a lead byte kept
// from the chunk before). A second parser behind
// a gate that never says it is idle makes the filter take every byte one by
// one: both must leave the same output, rows, position and hints. The first
// gate says when the parser is idle, so that the filter takes its runs there.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "line/ReceiveFilter.h"
#include "line/TelnetParser.h"
#include "store/TerminalRing.h"

namespace {

[[noreturn]] void Fail() { std::abort(); }

const std::string kTerminalTypeAnswer("\xFF\xFA\x18\x00UNKNOWN\xFF\xF0", 13);

class CheckingAnswers final : public TelnetAnswerSink {
 public:
  BOOL SendTelnetOption(BYTE command, BYTE option) override {
    if (command < CTelnetParser::WILL || command > CTelnetParser::DONT) Fail();
    if (command != CTelnetParser::AnswerFor(verb, option) || option != lastOption) Fail();
    parser->Record(command, option);
    answerBytes += 3;
    return TRUE;
  }
  void SendTelnetCommand(const char* data, int length) override {
    if (std::string(data, static_cast<size_t>(length)) != kTerminalTypeAnswer) Fail();
    answerBytes += length;
  }
  CTelnetParser* parser = nullptr;
  BYTE verb = 0;
  BYTE lastOption = 0;
  int answerBytes = 0;
};

class RecordingSink final : public ReceiveFilterSink {
 public:
  void OnTermHint(uint32_t hint) override { hints.push_back(hint); }
  void OnBell() override { ++bells; }
  void OnEnquiry() override { ++enquiries; }
  std::vector<uint32_t> hints;
  int bells = 0;
  int enquiries = 0;
};

// Watches the stream the parser sees, to know the verb and option of a
// request when its answer comes, and to bound the answers per command.
class WatchingGate final : public ReceiveByteGate {
 public:
  WatchingGate(CTelnetParser& parser, CheckingAnswers& answers) : parser_(parser), answers_(answers) {}
  Outcome Filter(unsigned char b) override {
    const bool verbByte = parser_.Count() == 1 && b >= CTelnetParser::WILL && b <= CTelnetParser::DONT;
    if (parser_.Count() == 2 && pendingVerb_) {
      answers_.verb = pendingVerb_;
      answers_.lastOption = b;
    }
    const int before = answers_.answerBytes;
    const Outcome r = parser_.Filter(b);
    const int added = answers_.answerBytes - before;
    if (added != 0 && added != 3 && added != 13) Fail();
    if (parser_.Stored() > CTelnetParser::kBufferSize) Fail();
    pendingVerb_ = verbByte ? b : 0;
    if (r != pass && r != swallow && r != literalFF) Fail();
    return r;
  }
  // As the parser says: the filter takes runs while no command is under way.
  bool Idle() const override { return parser_.Idle(); }

 private:
  CTelnetParser& parser_;
  CheckingAnswers& answers_;
  BYTE pendingVerb_ = 0;
};

// Asks the parser byte by byte, never letting the filter take a run.
class ByteByByteGate final : public ReceiveByteGate {
 public:
  explicit ByteByByteGate(CTelnetParser& parser) : parser_(parser) {}
  Outcome Filter(unsigned char b) override { return parser_.Filter(b); }

 private:
  CTelnetParser& parser_;
};

class QuietAnswers final : public TelnetAnswerSink {
 public:
  BOOL SendTelnetOption(BYTE command, BYTE option) override {
    parser->Record(command, option);
    return TRUE;
  }
  void SendTelnetCommand(const char*, int) override {}
  CTelnetParser* parser = nullptr;
};

void RecordConnectRequests(CTelnetParser& parser) {
  parser.Record(CTelnetParser::DO, CTelnetParser::OPT_SGA);
  parser.Record(CTelnetParser::WILL, CTelnetParser::OPT_TTYPE);
  parser.Record(CTelnetParser::WILL, CTelnetParser::OPT_SGA);
  parser.Record(CTelnetParser::DO, CTelnetParser::OPT_BINARY);
  parser.Record(CTelnetParser::WILL, CTelnetParser::OPT_BINARY);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned chunkSeed = data[0];
  ++data;
  --size;
  CheckingAnswers answers;
  CTelnetParser parser(answers);
  answers.parser = &parser;
  QuietAnswers quiet;
  CTelnetParser slowParser(quiet);
  quiet.parser = &slowParser;
  if (chunkSeed & 1) {
    // As after connect: our five requests recorded.
    RecordConnectRequests(parser);
    RecordConnectRequests(slowParser);
  }
  WatchingGate gate(parser, answers);
  ByteByByteGate slowGate(slowParser);
  CTerminalRing ring(24), slowRing(24);
  RecordingSink sink, slowSink;
  CReceiveFilter filter(ring, sink), slowFilter(slowRing, slowSink);
  static char out[CReceiveFilter::kOutputSize + 1];
  static char slowOut[CReceiveFilter::kOutputSize + 1];
  size_t pos = 0;
  unsigned step = 1 + (chunkSeed >> 1);
  while (pos < size) {
    const size_t n = std::min<size_t>(step, size - pos);
    const int length = filter.Filter(out, CReceiveFilter::kOutputSize, reinterpret_cast<const char*>(data + pos),
                                     static_cast<int>(n), &gate);
    // A lead byte kept from the chunk before comes out with this one.
    if (length < 0 || static_cast<size_t>(length) > n + 1) Fail();
    const int slowLength = slowFilter.Filter(slowOut, CReceiveFilter::kOutputSize,
                                             reinterpret_cast<const char*>(data + pos), static_cast<int>(n), &slowGate);
    if (slowLength != length || std::memcmp(out, slowOut, static_cast<size_t>(length)) != 0) Fail();
    if (ring.column != slowRing.column || ring.pendingLead != slowRing.pendingLead) Fail();
    if (std::memcmp(ring.CurrentRow(), slowRing.CurrentRow(), CTerminalRing::kColumns) != 0) Fail();
    pos += n;
    step = step * 7 % 97 + 1;
  }
  for (int line = 0; line < ring.GetLineCount(); ++line) {
    if (std::memcmp(ring.GetTerminalLine(line), slowRing.GetTerminalLine(line), CTerminalRing::kColumns) != 0) Fail();
  }
  if (sink.hints != slowSink.hints || sink.bells != slowSink.bells || sink.enquiries != slowSink.enquiries) Fail();
  return 0;
}
