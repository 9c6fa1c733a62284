// The host's side of B Plus, driven by the test peer over a pseudo-terminal
// (and, where 0xFF matters, over the Telnet front): what the client sends and
// what the host must answer, bytes exactly, for the "+" sets, downloads and
// uploads of the sizes around a block, resume, each fault knob and the bad
// packets a client can send.
#include <gtest/gtest.h>

#include <random>

#include "BPlusPeer.h"
#include "ScriptedClient.h"
#include "TestSupport.h"
#include "nifsim/BPlusHost.h"

namespace nifsim::test {
namespace {

using P = BPlusPeer;
using Unit = BPlusPeer::Unit;

enum class Front { Pty, Telnet };

std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

// Type byte, send window, receive window, block size in units of 128 bytes, check method and
// quoting level; the eight quote mask bytes start at index 7, and the last three are download
// resume, upload resume and file information.
const std::string kStartPlus = Bytes({0x2B, 2, 2, 8, 1, 1, 0, 0x14, 0, 0xD4, 0, 0, 0, 0, 0, 2, 0, 1});
// The bytes the mask 14 00 D4 names, counted from the high bit: 0x14 sets places 3 and 5, and 0xD4
// in the third byte sets places 0, 1, 3 and 5 after 0x10. The two constants must change together.
const std::string kStartSet = "\x03\x05\x10\x11\x13\x15";
const std::string kEnq = "\x05";
const std::string kEnqEnq = "\x05\x05";
const std::string kNak = "\x15";

std::string Prompt() { return "\r\n" + S("＞"); }
std::string Ack(char d) { return std::string{'\x10', d}; }
// Packet digits run in a circle of ten: '9' gives (9 + 1) % 10, so '0' follows it.
char Next(char d) { return static_cast<char>('0' + (d - '0' + 1) % 10); }
// The two NULs are added as single characters, because a literal turned into a string would end at
// the first one.
std::string Info(size_t size) { return std::string("TI") + '\0' + '\0' + std::to_string(size); }

std::string AllByteValues(size_t repeat = 1) {
  std::string s;
  for (size_t r = 0; r < repeat; ++r)
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

// The output of mt19937 is fixed by the standard, so a seed gives the same content on each
// platform and a failing row can be repeated.
std::string Random(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

std::vector<std::string> Chunks(const std::string& s, size_t n) {
  std::vector<std::string> out;
  // The last piece may be short, and empty input gives no piece at all, which is how an empty file
  // comes to have no N packet. n must be above 0, or the loop would not advance.
  for (size_t at = 0; at < s.size(); at += n) out.push_back(s.substr(at, n));
  return out;
}

// Fast time-outs for the fault rows: the host's own waits stay short.
void Quick(BPlusParams& p) {
  // Rows that sit out one of the host's time-outs allow it 2000 ms, so these values must stay well
  // below that.
  p.byteTimeoutMs = 400;
  p.enqWaitMs = 200;
}

// One logged-in line to the host with "SET MEN OFF" done, so that the top prompt is "\r\n＞".
class Line {
 public:
  // Starts the simulated host, connects over the chosen front and logs in. Only the
  // pseudo-terminal line dials and waits for CONNECT; from the service prompt on both fronts run
  // the same dialogue.
  Line(World w, Front front = Front::Pty) {
    SimOptions o;
    o.bound = std::chrono::seconds(40);
    o.telnet = front == Front::Telnet;
    o.ptyLines = front == Front::Pty ? 1 : 0;
    sim_ = std::make_unique<Sim>(std::move(w), o);
    dump_ = std::make_unique<TranscriptOnFailure>(*sim_);
    if (front == Front::Pty) {
      c_ = ScriptedClient::Pty(sim_->ptyPath(0));
      c_->send("ATDT0312345678\r");
      EXPECT_TRUE(c_->expect("CONNECT 9600\r\n"));
    } else {
      c_ = ScriptedClient::Tcp(sim_->telnetPort(), true);
    }
    // The peer is told about Telnet so that it doubles 0xFF in what it sends; on the
    // pseudo-terminal the bytes go out as they are.
    peer_ = std::make_unique<BPlusPeer>(*c_, front == Front::Telnet);
    EXPECT_TRUE(c_->expect("Service-Selection-ID  --->"));
    // Each answer is sent only after the prompt before it has been seen, so no typed line can run
    // ahead of the host.
    for (auto [send, want] : std::vector<std::pair<std::string, std::string>>{
             {"SVC\r", "User-ID  --->"}, {"ABC12345\r", "Password --->"}, {"pw-1\r", S("＞")}}) {
      c_->send(send);
      EXPECT_TRUE(c_->expect(want));
    }
    command("SET MEN OFF", Prompt());
  }

  Sim& sim() { return *sim_; }
  BPlusPeer& peer() { return *peer_; }
  ScriptedClient& client() { return *c_; }

  // The next bytes from the host are exactly these.
  void expectExactly(const std::string& want, int timeoutMs = ScriptedClient::kWaitMs) {
    // Takes just as many bytes as are wanted. Surplus bytes stay unread and show up in the next
    // comparison, and a time-out leaves a shorter string that fails here.
    EXPECT_EQ(P::Hex(c_->take(want.size(), timeoutMs)), P::Hex(want));
  }
  // A command line: its echo, then exactly `answer`.
  void command(const std::string& line, const std::string& answer) {
    c_->send(line + "\r");
    expectExactly(line + "\r\n" + answer);
  }
  // "BPLDOW <file>", the name typed at "ファイル名", then the first ENQ.
  void startDownload(const std::string& file = "FOO.ZIP", const std::string& name = "FOO.ZIP") {
    command("BPLDOW " + file, "\r\n" + S("ファイル名") + "\r\n" + S("："));
    command(name, kEnq);
  }
  void startUpload(const std::string& name = "UP.BIN") {
    // No file is named in the command; the name typed next is the one the host puts into its "TU"
    // packet.
    command("BPLUPL", "\r\n" + S("ファイル名") + "\r\n" + S("："));
    command(name, kEnq);
  }
  // DLE + + DLE 0, the host's "+" (digit 1, checksum, everything quoted), the
  // client's "+" (digit 2) and its acknowledgement.
  void handshake(const std::string& hostPlus = kStartPlus, const std::string& clientPlus = kStartPlus) {
    // The literal is split before the 0, which the hex escape would otherwise take in as a third
    // digit.
    peer_->send(
        "\x10++\x10"
        "0");
    expectExactly(P::Frame('1', hostPlus, false, P::QuoteAll()));
    peer_->send(P::Frame('2', clientPlus, false, P::QuoteAll()));
    expectExactly(Ack('2'));
  }
  // From the ENQ to the acknowledged "TD" (digit 3), with the client's start values.
  void openDownload(const std::string& name = "FOO.ZIP", const std::string& hostPlus = kStartPlus) {
    // Only fits exchanges that end in CRC and the start set of quoted bytes. A host "+" that
    // changes either needs handshake() and its own crc and quote values, set before the first
    // packet after it is compared.
    handshake(hostPlus);
    peer_->crc = true;
    peer_->quote = P::QuoteOnly(kStartSet);
    expectExactly(P::Frame('3', "TDB" + name, true, peer_->quote));
    peer_->ack('3');
  }
  // Reads one packet and checks it is exactly `data` framed with `digit`; acknowledges it.
  void expectPacket(char digit, const std::string& data, bool ack = true) {
    // Compares the whole frame byte for byte, so quoting, digit and check are all tested. Pass
    // false for ack when the test answers the packet in another way or holds the answer back.
    expectExactly(P::Frame(digit, data, peer_->crc, peer_->quote));
    if (ack) peer_->ack(digit);
  }
  BPlusRecord record(size_t n = 1) {
    // n counts from 1. When the record does not come within the wait, an empty one is returned, so
    // the caller's checks fail instead of reading past the end.
    EXPECT_TRUE(sim_->waitBPlusTransfers(n, std::chrono::seconds(10)));
    auto all = sim_->bplusTransfers();
    return all.size() >= n ? all[n - 1] : BPlusRecord{};
  }

 private:
  // Members are destroyed from the last to the first: the peer and the client go before the Sim
  // they talk to, and so does the dump built on it. A new order here changes that.
  Watchdog dog_;
  std::unique_ptr<Sim> sim_;
  std::unique_ptr<TranscriptOnFailure> dump_;
  std::unique_ptr<ScriptedClient> c_;
  std::unique_ptr<BPlusPeer> peer_;
};

World WorldWith(const std::string& content, const std::function<void(BPlusParams&)>& params = nullptr,
                std::vector<BPlusFault> faults = {}) {
  World w = BaseWorld();
  // Uploads need this file too, with empty content: a BaseWorld without it answers BPLUPL as a
  // wrong command.
  w.bplusFile("FOO.ZIP", content);
  if (params) params(w.bplus.params);
  w.bplus.faults = std::move(faults);
  return w;
}

// The client's side of the rest of a download: good packets in sequence are
// taken and acknowledged, repeats acknowledged again, bad or cut packets and
// packets out of sequence answered NAK, ENQ with the last good digit.
struct Got {
  // done is set only by "TC" and failure by a packet of type F; when the host just fell silent,
  // done stays false and failure empty. packets also holds the bad and repeated ones.
  std::string content;
  std::vector<Unit> packets;
  int naks = 0, repeats = 0, enqs = 0, waits = 0;
  bool done = false;
  std::string failure;
};

// last is the digit the test has already acknowledged, so the first new packet must carry
// Next(last). The loop ends on "TC", on an F, or when no unit begins within idleMs.
Got Receive(BPlusPeer& p, char last, int idleMs = 3000) {
  Got g;
  while (true) {
    Unit u = p.read(idleMs);
    switch (u.kind) {
      case Unit::Nothing: return g;
      case Unit::Enq:
        ++g.enqs;
        // Each ENQ gets its own answer, so a pair of them from the host is answered by a pair, and
        // last tells it which packet arrived.
        p.ack(last);
        break;
      case Unit::Wait: ++g.waits; break;
      case Unit::Broken:
        ++g.naks;
        p.send(kNak);
        break;
      case Unit::Packet:
        g.packets.push_back(u);
        if (!u.good) {
          ++g.naks;
          p.send(kNak);
        } else if (!u.data.empty() && u.data[0] == 'F') {
          // An F is taken before the digit is looked at, so a failure ends the download even when
          // it is out of sequence.
          p.ack(u.digit);
          g.failure = u.data.substr(1);
          return g;
        } else if (u.digit == Next(last)) {
          last = u.digit;
          p.ack(last);
          // An empty packet is harmless here, since indexing a std::string at its size gives a
          // NUL.
          if (u.data[0] == 'N') g.content += u.data.substr(1);
          if (u.data == "TC") {
            g.done = true;
            return g;
          }
        } else if (u.digit == last) {
          // The content was added the first time; a repeat only needs its acknowledgement again,
          // without which the host could not go on.
          ++g.repeats;
          p.ack(last);
        } else {
          ++g.naks;
          p.send(kNak);
        }
        break;
      default: break;
    }
  }
}

// ---- downloads and uploads by size, over both fronts ----

struct SizeRow {
  const char* name;
  std::string content;
  std::function<void(BPlusParams&)> params;
  // Written out by hand in the rows and not derived from params, so a fault in how the host builds
  // its "+" shows up in the handshake.
  std::string hostPlus;
  std::string clientPlus;
  size_t block;  // data bytes per "N"
  bool crc;
  std::string quote;  // what the host quotes after the exchange
  bool info;
};

// Sizes on both sides of a block, then parameter sets that change the framing. In a download of 12
// * 1024 + 7 bytes the 13 N packets start at digit 5, pass from 9 to 0 after the fifth and end at
// 7, so "TC" carries 8.
std::vector<SizeRow> SizeRows() {
  // Differs from the start "+" only in its last byte, file information, which is 0.
  const std::string noInfoPlus = Bytes({0x2B, 2, 2, 8, 1, 1, 0, 0x14, 0, 0xD4, 0, 0, 0, 0, 0, 2, 0, 0});
  return {
      {"an empty file has no N packet", "", nullptr, kStartPlus, kStartPlus, 1024, true, kStartSet, true},
      {"one byte", "x", nullptr, kStartPlus, kStartPlus, 1024, true, kStartSet, true},
      {"a block less one byte", Random(1023, 1), nullptr, kStartPlus, kStartPlus, 1024, true, kStartSet, true},
      {"one whole block", Random(1024, 2), nullptr, kStartPlus, kStartPlus, 1024, true, kStartSet, true},
      {"a block and one byte", Random(1025, 3), nullptr, kStartPlus, kStartPlus, 1024, true, kStartSet, true},
      {"every byte value, quoted by the start set", AllByteValues(5), nullptr, kStartPlus, kStartPlus, 1024, true,
       kStartSet, true},
      {"the digit wraps past 9", Random(12 * 1024 + 7, 4), nullptr, kStartPlus, kStartPlus, 1024, true, kStartSet,
       true},
      {"block size 0 sends 512-byte packets", Random(1025, 5), [](BPlusParams& p) { p.blockSize = 0; },
       Bytes({0x2B, 2, 2, 0, 1, 1, 0, 0x14, 0, 0xD4, 0, 0, 0, 0, 0, 2, 0, 1}), kStartPlus, 512, true, kStartSet, true},
      {"block size 16 when the client offers 16", Random(4097, 6), [](BPlusParams& p) { p.blockSize = 16; },
       Bytes({0x2B, 2, 2, 16, 1, 1, 0, 0x14, 0, 0xD4, 0, 0, 0, 0, 0, 2, 0, 1}),
       Bytes({0x2B, 2, 2, 16, 1, 1, 0, 0x14, 0, 0xD4, 0, 0, 0, 0, 0, 2, 0, 1}), 2048, true, kStartSet, true},
      {"check method 0 keeps the checksum", AllByteValues(2), [](BPlusParams& p) { p.checkMethod = 0; },
       Bytes({0x2B, 2, 2, 8, 0, 1, 0, 0x14, 0, 0xD4, 0, 0, 0, 0, 0, 2, 0, 1}), kStartPlus, 1024, false, kStartSet,
       true},
      {"the host's quote bytes add 0x1E, 0x91 and 0x93", AllByteValues(2),
       [](BPlusParams& p) { p.quoteMask = {0x14, 0x00, 0xD4, 0x02, 0x00, 0x00, 0x50, 0x00}; },
       Bytes({0x2B, 2, 2, 8, 1, 1, 0, 0x14, 0, 0xD4, 0x02, 0, 0, 0x50, 0, 2, 0, 1}), kStartPlus, 1024, true,
       kStartSet + "\x1E\x91\x93", true},
      {"file information 0 sends no TI", Random(100, 7), [](BPlusParams& p) { p.fileInfo = 0; }, noInfoPlus, kStartPlus,
       1024, true, kStartSet, false},
      {"a 6-byte plus leaves out TI", Random(100, 8), [](BPlusParams& p) { p.plusLength = 6; },
       Bytes({0x2B, 2, 2, 8, 1, 1}), kStartPlus, 1024, true, kStartSet, false},
      {"a 1-byte plus: 512 bytes, checksum, NUL quoted", AllByteValues(3), [](BPlusParams& p) { p.plusLength = 1; },
       Bytes({0x2B}), kStartPlus, 512, false, std::string(1, '\0') + kStartSet, false},
  };
}

class BPlusOnFront : public ::testing::TestWithParam<Front> {};

TEST_P(BPlusOnFront, DownloadsArriveInExactPackets) {
  for (const auto& r : SizeRows()) {
    SCOPED_TRACE(r.name);
    Line l(WorldWith(r.content, r.params), GetParam());
    l.startDownload();
    l.handshake(r.hostPlus, r.clientPlus);
    P& p = l.peer();
    p.crc = r.crc;
    p.quote = P::QuoteOnly(r.quote);
    l.expectPacket('3', "TDBFOO.ZIP");
    char d = '3';
    // "TI" uses up a digit only when it is sent: the first N packet is 5 with it and 4 without it.
    if (r.info) l.expectPacket(d = Next(d), Info(r.content.size()));
    for (const auto& chunk : Chunks(r.content, r.block)) l.expectPacket(d = Next(d), "N" + chunk);
    l.expectPacket(Next(d), "TC");
    l.expectExactly(Prompt());
    BPlusRecord rec = l.record();
    EXPECT_TRUE(rec.ok) << rec.failure;
    // The negotiated size includes the type byte N, which the row's block leaves out.
    EXPECT_EQ(rec.negotiated.blockSize, static_cast<int>(r.block + 1));
    EXPECT_EQ(rec.negotiated.crc, r.crc);
    // The exact comparisons above work on bytes with the doubling undone, so it can only be seen
    // in the raw stream, and only when the content holds a 0xFF.
    if (GetParam() == Front::Telnet && r.content.find('\xFF') != std::string::npos) {
      EXPECT_NE(l.client().raw().find("\xFF\xFF"), std::string::npos) << "0xFF goes out doubled on Telnet";
    }
    // After a failure the remaining rows would each run into their time-outs, so the first failing
    // row ends the test.
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_P(BPlusOnFront, UploadsArriveWholeAtTheHost) {
  for (const auto& r : SizeRows()) {
    SCOPED_TRACE(r.name);
    Line l(WorldWith("", r.params), GetParam());
    l.startUpload("UP.BIN");
    l.handshake(r.hostPlus, r.clientPlus);
    P& p = l.peer();
    p.crc = r.crc;
    p.quote = P::QuoteOnly(r.quote);
    // "TU" gets no acknowledgement of its own: the client's next packet, digit 4, stands in for
    // it.
    l.expectExactly(P::Frame('3', "TUBUP.BIN", p.crc, p.quote));
    char d = '3';
    // The client's digits go on from the host's 3, so both sides share one sequence. An empty file
    // leaves this loop at once and "TC" itself carries digit 4.
    for (const auto& chunk : Chunks(r.content, r.block)) {
      p.sendPacket(d = Next(d), "N" + chunk);
      l.expectExactly(Ack(d));
    }
    p.sendPacket(d = Next(d), "TC");
    l.expectExactly(Ack(d) + Prompt());
    BPlusRecord rec = l.record();
    EXPECT_TRUE(rec.ok) << rec.failure;
    EXPECT_EQ(rec.direction, BPlusRecord::Direction::Upload);
    EXPECT_EQ(rec.name, "UP.BIN");
    EXPECT_EQ(P::Hex(rec.content), P::Hex(r.content));
    if (::testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Fronts, BPlusOnFront, ::testing::Values(Front::Pty, Front::Telnet),
                         [](const auto& info) { return info.param == Front::Pty ? "Pty" : "Telnet"; });

// ---- the start, the names, the area's prompt ----

TEST(BPlusDialogue, EnqIsSentUpToFiveTimesThenTheTransferIsGivenUp) {
  Line l(WorldWith("abc", [](BPlusParams& p) { p.enqWaitMs = 100; }));
  l.startDownload();
  // startDownload() has already read the first ENQ, so four more make five. At 100 ms each they
  // fit well within the 3000 ms.
  l.expectExactly(kEnq + kEnq + kEnq + kEnq + Prompt(), 3000);
  EXPECT_EQ(l.record().failure, "no answer to 5 ENQ");
  l.command("TT", Prompt());
}

TEST(BPlusDialogue, TheAnswerToTheThirdEnqStartsTheTransfer) {
  Line l(WorldWith("abc", [](BPlusParams& p) { p.enqWaitMs = 150; }));
  l.startDownload();
  // With the ENQ that startDownload() read, these two make three, and the handshake answers the
  // last of them.
  l.expectExactly(kEnq + kEnq);
  l.handshake();
  l.peer().crc = true;
  l.peer().quote = P::QuoteOnly(kStartSet);
  l.expectPacket('3', "TDBFOO.ZIP");
  l.expectPacket('4', Info(3));
  l.expectPacket('5', "Nabc");
  l.expectPacket('6', "TC");
  l.expectExactly(Prompt());
  EXPECT_TRUE(l.record().ok);
}

TEST(BPlusDialogue, TheNameTypedGoesIntoTdAndTheAreasPromptFollows) {
  Line l(WorldWith("data"));
  l.client().send("GO FQUIET\r");
  EXPECT_TRUE(l.client().expect("\r\nFORUM>"));
  l.command("BPLDOW FOO.ZIP", "\r\n" + S("ファイル名") + "\r\n" + S("："));
  // The file is picked by the name in the command and sent under the name typed here, so the two
  // may differ; the record keeps the typed one.
  l.command(S("日本語.TXT"), kEnq);
  l.openDownload(S("日本語.TXT"));
  l.expectPacket('4', Info(4));
  l.expectPacket('5', "Ndata");
  l.expectPacket('6', "TC");
  l.expectExactly("\r\nFORUM>");
  EXPECT_EQ(l.record().name, S("日本語.TXT"));
}

TEST(BPlusDialogue, UnknownFilesAndASwitchedOffWorldAreRefused) {
  {
    Line l(WorldWith("x"));
    l.command("BPLDOW NOPE.ZIP", "\r\n" + S("◆該当するファイルはありません◆") + Prompt());
  }
  {
    Line l(BaseWorld());
    // This world has no B Plus file, and the upload command is then answered like one that does
    // not exist, without asking for a name.
    l.command("BPLUPL", "\r\n" + S("◆コマンドが正しくありません◆") + Prompt());
  }
}

// ---- send-ahead ----

TEST(BPlusDialogue, TheHostSendsAheadAsFarAsItsWindow) {
  struct Row {
    const char* name;
    int hostWindow;
    std::string clientPlus;
    // One more than the agreed window. In the first row the host offers 2 and the client receives
    // 0, so the lesser value 0 leaves a single packet out.
    size_t ahead;  // packets out before the first acknowledgement
  };
  const Row rows[] = {
      {"window 0: one packet, then the acknowledgement", 2,
       Bytes({0x2B, 2, 0, 8, 1, 1, 0, 0x14, 0, 0xD4, 0, 0, 0, 0, 0, 2, 0, 1}), 1},
      {"window 1: two packets", 1, kStartPlus, 2},
      {"window 2: three packets", 2, kStartPlus, 3},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::string content = Random(6 * 1024, 9);
    Line l(WorldWith(content, [&](BPlusParams& p) { p.windowSend = r.hostWindow; }));
    l.startDownload();
    BPlusParams host;
    host.windowSend = r.hostWindow;
    // The expected "+" is built from parameters changed in the same way as the world's, so both
    // have to be kept in step.
    l.handshake(BPlusHost::PlusData(host), r.clientPlus);
    P& p = l.peer();
    p.crc = true;
    p.quote = P::QuoteOnly(kStartSet);
    l.expectPacket('3', "TDBFOO.ZIP");
    l.expectPacket('4', Info(content.size()));
    auto chunks = Chunks(content, 1024);
    char d = '4';
    // The acknowledgements are held back, so what arrives here was sent on the strength of the
    // window alone.
    for (size_t i = 0; i < r.ahead; ++i) l.expectPacket(static_cast<char>('5' + i), "N" + chunks[i], false);
    EXPECT_TRUE(l.client().quiet(300)) << "nothing more before an acknowledgement";
    p.ack('5');
    // One acknowledgement frees one place, so just one packet may follow. With window 2 the digits
    // 5, 6 and 7 are out, and the 5 lets 8 go with the fourth chunk.
    l.expectPacket(static_cast<char>('5' + r.ahead), "N" + chunks[r.ahead], false);
    EXPECT_TRUE(l.client().quiet(200));
    d = static_cast<char>('5' + r.ahead);
    p.ack(d);  // acknowledges everything up to it
    Got g = Receive(p, d);
    EXPECT_TRUE(g.done);
    EXPECT_EQ(g.naks, 0);
    std::string got;
    // Receive() starts behind these packets, so the chunks already compared are put in front of
    // what it collected.
    for (size_t i = 0; i <= r.ahead; ++i) got += chunks[i];
    EXPECT_EQ(P::Hex(got + g.content), P::Hex(content));
    EXPECT_TRUE(l.record().ok);
  }
}

// ---- resume ----

TEST(BPlusDialogue, ResumeIsAcceptedOrRefusedByTheCrcOfTheHostsFirstBytes) {
  const std::string content = Random(3000, 10);
  auto tr = [](uint64_t size, unsigned crc, bool blank) {
    // "Tr", the size the client has, a blank, the CRC of those bytes in decimal, and a last blank
    // that a row may leave out.
    return "Tr" + std::to_string(size) + " " + std::to_string(crc) + (blank ? " " : "");
  };
  unsigned good = P::Crc(content.substr(0, 1500));
  struct Row {
    const char* name;
    int level;
    std::string request;
    BPlusResume resume;
    uint64_t from;
  };
  // good ^ 1 flips the lowest bit, so that CRC is certain to differ, and 3001 is one byte past the
  // host's file. At resume level 2 a refusal goes on with the whole file, at levels 1 and 0 it
  // ends the transfer.
  const Row rows[] = {
      {"matching CRC: the data goes on after the client's bytes", 2, tr(1500, good, true), BPlusResume::Accepted, 1500},
      {"the request without its last blank is taken too", 2, tr(1500, good, false), BPlusResume::Accepted, 1500},
      {"a whole file resumes to no data at all", 2, tr(3000, P::Crc(content), true), BPlusResume::Accepted, 3000},
      {"resume level 1 accepts a match", 1, tr(1500, good, true), BPlusResume::Accepted, 1500},
      {"another CRC with level 2: Tf and the whole file", 2, tr(1500, good ^ 1, true), BPlusResume::RefusedTf, 0},
      {"a size beyond the host's file with level 2: Tf", 2, tr(3001, good, true), BPlusResume::RefusedTf, 0},
      {"a request that does not parse with level 2: Tf", 2, "Tr1500", BPlusResume::RefusedTf, 0},
      {"another CRC with level 1: F", 1, tr(1500, good ^ 1, true), BPlusResume::RefusedF, 0},
      {"resume level 0 refuses with F", 0, tr(1500, good, true), BPlusResume::RefusedF, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Line l(WorldWith(content, [&](BPlusParams& p) { p.downloadResume = r.level; }));
    l.startDownload();
    BPlusParams host;
    host.downloadResume = r.level;
    l.handshake(BPlusHost::PlusData(host));
    P& p = l.peer();
    p.crc = true;
    p.quote = P::QuoteOnly(kStartSet);
    // The "TD" stays unacknowledged; the request with the next digit, 4, takes its place.
    l.expectPacket('3', "TDBFOO.ZIP", false);
    p.sendPacket('4', r.request);  // in place of the acknowledgement
    l.expectExactly(Ack('4'));
    char d = '4';
    if (r.resume == BPlusResume::RefusedF) {
      l.expectPacket('5', "FECannot resume this file");
      l.expectExactly(Prompt());
    } else {
      // "Tf" takes a digit of its own: "TI" is packet 6 after a refusal and packet 5 after an
      // accepted request.
      if (r.resume == BPlusResume::RefusedTf) l.expectPacket(d = Next(d), "Tf");
      // "TI" gives the size of the whole file even when the data starts later.
      l.expectPacket(d = Next(d), Info(content.size()));
      // At 3000 of 3000 bytes substr() gives an empty string, so there are no chunks and "TC"
      // comes right after "TI".
      for (const auto& chunk : Chunks(content.substr(r.from), 1024)) l.expectPacket(d = Next(d), "N" + chunk);
      l.expectPacket(Next(d), "TC");
      l.expectExactly(Prompt());
    }
    BPlusRecord rec = l.record();
    EXPECT_EQ(rec.resume, r.resume);
    EXPECT_EQ(rec.resumeRequest, r.request);
    EXPECT_EQ(rec.resumedAt, r.resume == BPlusResume::Accepted ? r.from : 0u);
    EXPECT_EQ(rec.ok, r.resume != BPlusResume::RefusedF);
  }
}

// ---- faults on what the host sends (download) ----
// 2600 bytes: "+" 1, "TD" 2, "TI" 3, N 4-6 (digits 5-7), "TC" 7 (digit 8).

std::string Text(size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i) s += "line " + std::to_string(i) + "\r\n";
  // Cuts to exactly n bytes, if need be in the middle of a line.
  return s.substr(0, n);
}

const std::string kFaultFile = Text(2600);

// i runs from 0 to 2. The last piece has 2600 - 2048 = 552 bytes, and 3 would start past the end
// and make substr() throw.
std::string Chunk(int i) { return "N" + kFaultFile.substr(static_cast<size_t>(i) * 1024, 1024); }

struct FaultRow {
  const char* name;
  // Faults go by packet number and not by digit: number 4 is the first N packet, which carries
  // digit 5.
  std::vector<BPlusFault> faults;
  std::function<void(BPlusParams&)> params;
  // Runs after "TI" (digit 4) was acknowledged; returns the last digit the
  // client took when the transfer goes on, 0 when the script saw it end.
  std::function<char(Line&)> script;
  std::function<void(const BPlusRecord&)> check;
};

// Without send-ahead the host stops after each packet, so a NAK or a time-out can only mean the
// last one and the order of bytes in the scripts is fixed.
void WindowZero(BPlusParams& p) {
  Quick(p);
  p.windowSend = 0;
}

TEST(BPlusDialogue, DownloadFaults) {
  const FaultRow rows[] = {
      {"a corrupted byte: NAK, ENQ ENQ, and the good packet again",
       {BPlusFault::Corrupt(4, 7)},
       WindowZero,
       [](Line& l) {
         // Read as a unit because the frame is wrong on purpose: the data has one flipped bit
         // while the check still belongs to the true data.
         Unit u = l.peer().read();
         EXPECT_EQ(u.kind, Unit::Packet);
         EXPECT_FALSE(u.good);
         std::string changed = Chunk(0);
         changed[7] ^= 0x01;
         EXPECT_EQ(P::Hex(u.data), P::Hex(changed));
         l.peer().send(kNak);
         l.expectExactly(kEnqEnq);
         // Digit 4 is the last packet the client took, so this answer to ENQ ENQ tells the host
         // that 5 is missing and must be sent again. One answer goes to each ENQ.
         l.peer().send(Ack('4') + Ack('4'));
         l.expectPacket('5', Chunk(0));
         return '5';
       },
       [](const BPlusRecord& r) {
         EXPECT_EQ(r.resent, 1);
         EXPECT_EQ(r.errors, 1);
       }},
      {"a wrong digit: NAK, ENQ ENQ, and the packet again with its digit",
       {BPlusFault::WrongDigit(4)},
       WindowZero,
       [](Line& l) {
         // The check was computed with the digit 6, so the packet is good in itself and only its
         // place in the sequence is wrong.
         l.expectExactly(P::Frame('6', Chunk(0), true, l.peer().quote));
         l.peer().send(kNak);
         l.expectExactly(kEnqEnq);
         l.peer().send(Ack('4') + Ack('4'));
         l.expectPacket('5', Chunk(0));
         return '5';
       },
       [](const BPlusRecord& r) { EXPECT_EQ(r.resent, 1); }},
      {"a cut packet: the host's time-out, ENQ ENQ, the packet again",
       {BPlusFault::Truncate(4, 10)},
       WindowZero,
       [](Line& l) {
         // The cut counts framed bytes, so the ten include DLE, B and the digit. The client then
         // keeps still and leaves it to the host's time-out to start the recovery.
         l.expectExactly(P::Frame('5', Chunk(0), true, l.peer().quote).substr(0, 10));
         l.expectExactly(kEnqEnq, 2000);
         l.peer().send(Ack('4') + Ack('4'));
         l.expectPacket('5', Chunk(0));
         return '5';
       },
       [](const BPlusRecord& r) {
         EXPECT_EQ(r.resent, 1);
         EXPECT_EQ(r.errors, 1);
       }},
      {"a duplicated packet is acknowledged again and not sent a third time",
       {BPlusFault::Duplicate(4)},
       WindowZero,
       [](Line& l) {
         l.expectPacket('5', Chunk(0));
         // This copy is acknowledged too. The host must not take the second 5 as the answer to
         // packet 6, or count it as an error.
         l.expectPacket('5', Chunk(0));
         l.expectPacket('6', Chunk(1));
         return '6';
       },
       [](const BPlusRecord& r) {
         EXPECT_EQ(r.resent, 0);
         EXPECT_EQ(r.errors, 0);
       }},
      {"a lost acknowledgement: ENQ ENQ after the time-out, then the next packet",
       {BPlusFault::IgnoreAck(4)},
       WindowZero,
       [](Line& l) {
         l.expectPacket('5', Chunk(0));
         l.expectExactly(kEnqEnq, 2000);
         // Here the answer is 5 and not 4: the packet did arrive, only its acknowledgement was
         // lost, so the host goes on to 6 and resends nothing while still counting one error.
         l.peer().send(Ack('5') + Ack('5'));
         l.expectPacket('6', Chunk(1));
         return '6';
       },
       [](const BPlusRecord& r) {
         EXPECT_EQ(r.resent, 0);
         EXPECT_EQ(r.errors, 1);
       }},
      {"the client's NAK of a good packet: ENQ ENQ and the packet again",
       {},
       WindowZero,
       [](Line& l) {
         l.expectPacket('5', Chunk(0), false);
         l.peer().send(kNak);
         l.expectExactly(kEnqEnq);
         l.peer().send(Ack('4') + Ack('4'));
         l.expectPacket('5', Chunk(0));
         return '5';
       },
       [](const BPlusRecord& r) { EXPECT_EQ(r.resent, 1); }},
      {"waits go out before the packet",
       {BPlusFault::Wait(4, 3, 20)},
       WindowZero,
       [](Line& l) {
         l.expectExactly("\x10;\x10;\x10;");
         l.expectPacket('5', Chunk(0));
         return '5';
       },
       nullptr},
      {"ENQs from the host are answered and change nothing",
       {BPlusFault::Inject(5, kEnq, 2, 0)},
       WindowZero,
       [](Line& l) {
         l.expectPacket('5', Chunk(0));
         // The fault is tied to packet 5, so the ENQs arrive after digit 5 was acknowledged and
         // before digit 6.
         l.expectExactly(kEnq + kEnq);
         l.peer().send(Ack('5') + Ack('5'));
         l.expectPacket('6', Chunk(1));
         return '6';
       },
       [](const BPlusRecord& r) { EXPECT_EQ(r.resent, 0); }},
      {"a pause before a packet",
       {BPlusFault::Pause(4, 400)},
       WindowZero,
       [](Line& l) {
         // Less than the 400 ms of the pause, which leaves a margin for a slow run; the packet
         // must then still arrive whole.
         EXPECT_TRUE(l.client().quiet(300));
         l.expectPacket('5', Chunk(0));
         return '5';
       },
       nullptr},
      {"an F from the host ends the transfer; the prompt follows its acknowledgement",
       {BPlusFault::Fail(5, "EHost disk failure")},
       WindowZero,
       [](Line& l) {
         l.expectPacket('5', Chunk(0));
         l.expectPacket('6', "FEHost disk failure");
         l.expectExactly(Prompt());
         return '\0';
       },
       [](const BPlusRecord& r) {
         EXPECT_FALSE(r.ok);
         EXPECT_NE(r.failure.find("F in place of packet 5"), std::string::npos) << r.failure;
       }},
      {"an F with no text",
       {BPlusFault::Fail(4, "")},
       WindowZero,
       [](Line& l) {
         l.expectPacket('5', "F");
         l.expectExactly(Prompt());
         return '\0';
       },
       [](const BPlusRecord& r) { EXPECT_FALSE(r.ok); }},
      {"silence: nothing for its time, then the prompt",
       {BPlusFault::Silence(4, 600)},
       WindowZero,
       [](Line& l) {
         // Ends well inside the 600 ms, so the NAK goes out while the host is still silent.
         EXPECT_TRUE(l.client().quiet(450));
         l.peer().send(kNak);  // thrown away with the rest of the transfer
         l.expectExactly(Prompt(), 2000);
         return '\0';
       },
       [](const BPlusRecord& r) {
         EXPECT_FALSE(r.ok);
         EXPECT_NE(r.failure.find("silent"), std::string::npos) << r.failure;
       }},
      {"the client's F in place of an acknowledgement ends the transfer",
       {},
       WindowZero,
       [](Line& l) {
         l.expectPacket('5', Chunk(0), false);
         l.peer().sendPacket('6', "FATransfer cancelled");
         l.expectExactly(Ack('6') + Prompt());
         return '\0';
       },
       [](const BPlusRecord& r) {
         EXPECT_FALSE(r.ok);
         EXPECT_EQ(r.clientFailure, "ATransfer cancelled");
       }},
      {"an F with any digit is taken",
       {},
       WindowZero,
       [](Line& l) {
         l.expectPacket('5', Chunk(0), false);
         l.peer().sendPacket('1', "FATransfer cancelled");
         l.expectExactly(Ack('1') + Prompt());
         return '\0';
       },
       [](const BPlusRecord& r) { EXPECT_EQ(r.clientFailure, "ATransfer cancelled"); }},
      {"endless NAKs end in the host's F after the error limit",
       {},
       WindowZero,
       [](Line& l) {
         // ENQs are answered NAK as well as packets, so no attempt succeeds. The bound of 40 only
         // keeps the test from running on if the host fails to give up.
         for (int naks = 0; naks < 40; ++naks) {
           Unit u = l.peer().read(2000);
           if (u.kind == Unit::Nothing) break;
           if (u.kind == Unit::Packet && u.good && u.data[0] == 'F') {
             EXPECT_EQ(u.data, "FETransfer failed: too many errors");
             l.peer().ack(u.digit);
             break;
           }
           l.peer().send(kNak);
         }
         l.expectExactly(Prompt());
         return '\0';
       },
       [](const BPlusRecord& r) {
         EXPECT_FALSE(r.ok);
         // The host gives up at ten errors, and the F it then sends is not counted as another.
         EXPECT_EQ(r.errors, 10);
       }},
      {"a packet longer than the block goes out as the fault gives it",
       {BPlusFault::Replace(4, "N" + std::string(1025, 'z'))},
       WindowZero,
       [](Line& l) {
         l.expectPacket('5', "N" + std::string(1025, 'z'));
         // The long packet stood in place of the first chunk, so the data goes on with the second
         // chunk and nothing shifts.
         l.expectPacket('6', Chunk(1));
         return '6';
       },
       nullptr},
      {"the prompt goes out right behind TC",
       {},
       [](BPlusParams& p) { p.promptBehindLastPacket = true; },
       [](Line& l) {
         l.expectPacket('5', Chunk(0));
         l.expectPacket('6', Chunk(1));
         l.expectPacket('7', Chunk(2));
         // The prompt has to be there before "TC" is acknowledged, so it is read in one piece with
         // the packet and the 8 is sent only afterwards.
         l.expectExactly(P::Frame('8', "TC", true, l.peer().quote) + Prompt());
         l.peer().ack('8');
         l.command("TT", Prompt());
         EXPECT_EQ(l.sim().commandLines().back(), "TT") << "the late acknowledgement stays out of the next line";
         return '\0';
       },
       [](const BPlusRecord& r) { EXPECT_TRUE(r.ok); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Line l(WorldWith(kFaultFile, r.params, r.faults));
    BPlusParams host;
    // The same function changes the world's parameters and this copy, which gives the "+" the host
    // is expected to send.
    if (r.params) r.params(host);
    l.startDownload();
    l.openDownload("FOO.ZIP", BPlusHost::PlusData(host));
    l.expectPacket('4', Info(kFaultFile.size()));
    char last = r.script(l);
    // A digit means the transfer is still running: Receive() takes the rest and the transfer must
    // end well. After 0 the script has read the last prompt itself.
    if (last) {
      Got g = Receive(l.peer(), last);
      EXPECT_TRUE(g.done);
      l.expectExactly(Prompt());
    }
    BPlusRecord rec = l.record();
    if (last) {
      EXPECT_TRUE(rec.ok) << rec.failure;
    }
    if (r.check) r.check(rec);
    if (::testing::Test::HasFailure()) return;
  }
}

// ---- faults on the host's answers, and bad packets from the client (upload) ----
// Two packets of data: the client's "+" 1, N 2-3 (digits 4-5), "TC" 4 (digit 6).

struct UploadRow {
  const char* name;
  std::vector<BPlusFault> faults;
  // Runs after "TU" (digit 3) arrived; returns the next digit the client
  // sends when the upload goes on, 0 when the script saw it end.
  std::function<char(Line&)> script;
  // Checked for each row, failed uploads too: the host keeps the packets it accepted before the
  // end, so an upload cancelled after the first one still leaves 1024 bytes.
  std::string content;  // what the host must have at the end
  std::function<void(const BPlusRecord&)> check;
};

// The scripts send this one as digit 4 and the next as digit 5, which the loop that finishes an
// upload relies on.
const std::string kUpA = "N" + std::string(1024, 'a');
const std::string kUpB = "N" + std::string(100, 'b');

TEST(BPlusDialogue, UploadFaultsAndBadClientPackets) {
  const std::string both = std::string(1024, 'a') + std::string(100, 'b');
  // Frames with the CRC and the start set of quoted bytes, which is what the default parameters of
  // both sides agree on.
  auto good = [](char digit, const std::string& data) { return P::Frame(digit, data, true, P::QuoteOnly(kStartSet)); };
  const UploadRow rows[] = {
      {"an unacknowledged packet: the client's ENQ gets the last good digit",
       {BPlusFault::DropAck(2)},
       [&](Line& l) {
         l.peer().send(good('4', kUpA));
         // The silence must be shorter than the host's 400 ms byte time-out; the client's ENQ then
         // finds out that the packet was taken, so it is not sent again.
         EXPECT_TRUE(l.client().quiet(300));
         l.peer().send(kEnq);
         l.expectExactly(Ack('4'));
         return '5';
       },
       both,
       nullptr},
      {"a NAK from the host: ENQ ENQ gets the last good digit twice, the packet comes again",
       {BPlusFault::Nak(2)},
       [&](Line& l) {
         l.peer().send(good('4', kUpA));
         l.expectExactly(kNak);
         l.peer().send(kEnqEnq);
         // The last good digit from the client is 2, its "+", because digit 3 was the host's own
         // "TU".
         l.expectExactly(Ack('2') + Ack('2'));
         l.peer().send(good('4', kUpA));
         l.expectExactly(Ack('4'));
         return '5';
       },
       both,
       nullptr},
      {"NAKs from the host as long as the fault lasts, until the client gives up",
       {BPlusFault::Nak(2, 1000)},
       [&](Line& l) {
         for (int i = 0; i < 10; ++i) {
           l.peer().send(good('4', kUpA));
           l.expectExactly(kNak);
         }
         // The failure reuses digit 4, since no packet with that digit was accepted.
         l.peer().send(good('4', "FEToo many errors"));
         l.expectExactly(Ack('4') + Prompt());
         return '\0';
       },
       "",
       [](const BPlusRecord& r) { EXPECT_EQ(r.clientFailure, "EToo many errors"); }},
      {"waits before the acknowledgement",
       {BPlusFault::WaitAck(2, 2, 10)},
       [&](Line& l) {
         l.peer().send(good('4', kUpA));
         l.expectExactly("\x10;\x10;" + Ack('4'));
         return '5';
       },
       both,
       nullptr},
      {"an F from the host in place of an acknowledgement ends the upload",
       {BPlusFault::FailAck(3, "EHost disk full")},
       [&](Line& l) {
         l.peer().send(good('4', kUpA));
         l.expectExactly(Ack('4'));
         l.peer().send(good('5', kUpB));
         // The host's F takes the digit after the client's 5. The packet it answers is not kept,
         // so only the first 1024 bytes are in the record.
         l.expectExactly(good('6', "FEHost disk full"));
         l.peer().ack('6');
         l.expectExactly(Prompt());
         return '\0';
       },
       std::string(1024, 'a'),
       [](const BPlusRecord& r) { EXPECT_FALSE(r.ok); }},
      {"the client's F ends the upload",
       {},
       [&](Line& l) {
         l.peer().send(good('4', kUpA));
         l.expectExactly(Ack('4'));
         l.peer().send(good('5', "FATransfer cancelled"));
         l.expectExactly(Ack('5') + Prompt());
         return '\0';
       },
       std::string(1024, 'a'),
       [](const BPlusRecord& r) { EXPECT_EQ(r.clientFailure, "ATransfer cancelled"); }},
      {"packets sent ahead are acknowledged in order",
       {},
       [&](Line& l) {
         // Both packets go out in one write, before any answer, and the host must still
         // acknowledge each of them.
         l.peer().send(good('4', kUpA) + good('5', kUpB));
         l.expectExactly(Ack('4') + Ack('5'));
         return '6';
       },
       both,
       nullptr},
      {"a repeat is acknowledged again and kept once",
       {},
       [&](Line& l) {
         l.peer().send(good('4', kUpA));
         l.expectExactly(Ack('4'));
         // As after a lost acknowledgement: the same good packet again. It must be answered like
         // the first time, but its data may not be added twice.
         l.peer().send(good('4', kUpA));
         l.expectExactly(Ack('4'));
         return '5';
       },
       both,
       nullptr},
      {"an out-of-sequence digit is answered NAK",
       {},
       [&](Line& l) {
         // The packet is good in itself, but 4 is due. The host must not keep it, and 4 has to be
         // accepted afterwards.
         l.peer().send(good('5', kUpA));
         l.expectExactly(kNak);
         l.peer().send(good('4', kUpA));
         l.expectExactly(Ack('4'));
         return '5';
       },
       both,
       [](const BPlusRecord& r) { EXPECT_EQ(r.errors, 1); }},
      {"a bad CRC is answered NAK",
       {},
       [&](Line& l) {
         std::string bad = good('4', kUpA);
         // Index 10 lies in the data, behind DLE, B, the digit and N. The flip turns an 'a' into
         // 0x60, which is neither DLE nor ETX, so the frame keeps its shape and only the CRC
         // fails.
         bad[10] ^= 0x01;
         l.peer().send(bad);
         l.expectExactly(kNak);
         l.peer().send(good('4', kUpA));
         l.expectExactly(Ack('4'));
         return '5';
       },
       both,
       nullptr},
      {"a packet longer than the block size is answered NAK",
       {},
       [&](Line& l) {
         // N and 1025 bytes make 1026, one more than the agreed 1025. The CRC is good, so the
         // length alone must bring the NAK.
         l.peer().send(good('4', "N" + std::string(1025, 'a')));
         l.expectExactly(kNak);
         l.peer().send(good('4', kUpA));
         l.expectExactly(Ack('4'));
         return '5';
       },
       both,
       nullptr},
      {"DLE and a byte that is no quoted value is answered NAK",
       {},
       [&](Line& l) {
         // The length is given because the two zero check bytes would end the string early. The
         // literal is split behind the escape 31, which would otherwise take the 'a' as another
         // digit.
         l.peer().send(
             std::string("\x10"
                         "B4N\x10\x31"
                         "a\x03\x00\x00",
                         10));
         l.expectExactly(kNak);
         l.peer().send(good('4', kUpA));
         l.expectExactly(Ack('4'));
         return '5';
       },
       both,
       nullptr},
      {"no ETX before the time-out is answered NAK",
       {},
       [&](Line& l) {
         l.peer().send(
             "\x10"
             "B4Nabc");
         // The wait has to outlast the host's byte time-out of 400 ms, since nothing but that ends
         // the open packet.
         l.expectExactly(kNak, 2000);
         l.peer().send(good('4', kUpA));
         l.expectExactly(Ack('4'));
         return '5';
       },
       both,
       nullptr},
      {"a missing check byte is answered NAK after the time-out",
       {},
       [&](Line& l) {
         std::string cut = good('4', kUpA);
         // Whether the last check byte is bare or quoted, dropping one byte leaves the check
         // incomplete, so the host waits for it until its time-out.
         l.peer().send(cut.substr(0, cut.size() - 1));
         l.expectExactly(kNak, 2000);
         l.peer().send(good('4', kUpA));
         l.expectExactly(Ack('4'));
         return '5';
       },
       both,
       nullptr},
      {"ETX outside a packet is answered NAK",
       {},
       [&](Line& l) {
         l.peer().send("\x03");
         l.expectExactly(kNak);
         // No packet has been accepted yet, so the common loop sends the whole upload from digit
         // 4.
         return '4';
       },
       both,
       nullptr},
      {"an unexpected packet type ends the upload with F N",
       {},
       [&](Line& l) {
         l.peer().send(good('4',
                            "TI\0\0"
                            "5"));
         l.expectExactly(Ack('4') + good('5', "FNUnexpected packet type"));
         l.peer().ack('5');
         l.expectExactly(Prompt());
         return '\0';
       },
       "",
       [](const BPlusRecord& r) { EXPECT_FALSE(r.ok); }},
      {"the prompt goes out right behind the acknowledgement of TC",
       {},
       [&](Line& l) {
         l.peer().send(good('4', kUpA));
         l.expectExactly(Ack('4'));
         l.peer().send(good('5', kUpB));
         l.expectExactly(Ack('5'));
         l.peer().send(good('6', "TC"));
         // The acknowledgement and the prompt are compared in one piece, so nothing may come
         // between them.
         l.expectExactly(Ack('6') + Prompt());
         return '\0';
       },
       both,
       [](const BPlusRecord& r) { EXPECT_TRUE(r.ok); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The row's name switches this setting on, so renaming a row that holds "right behind" changes
    // what it tests.
    bool behind = std::string(r.name).find("right behind") != std::string::npos;
    Line l(WorldWith(
        "",
        [&](BPlusParams& p) {
          Quick(p);
          p.promptBehindLastPacket = behind;
        },
        r.faults));
    l.startUpload();
    l.handshake();
    l.peer().crc = true;
    l.peer().quote = P::QuoteOnly(kStartSet);
    l.expectExactly(good('3', "TUBUP.BIN"));
    char d = r.script(l);
    if (d) {
      // The rest of the upload, one packet at a time.
      std::vector<std::string> rest;
      // The next digit tells what is still to be sent: 4 means both data packets, 5 only the
      // second, and 6 only "TC".
      if (d <= '4') rest.push_back(kUpA);
      if (d <= '5') rest.push_back(kUpB);
      rest.push_back("TC");
      for (const auto& data : rest) {
        l.peer().send(good(d, data));
        Unit u = l.peer().read(2000);
        // A host that breaks off with F gets its acknowledgement and the loop stops, since the
        // prompt is all that can follow.
        if (u.kind == Unit::Packet && u.data.size() > 1 && u.data[0] == 'F') {
          l.peer().ack(u.digit);
          break;
        }
        EXPECT_EQ(P::Hex(u.raw), P::Hex(Ack(d)));
        d = Next(d);
      }
      l.expectExactly(Prompt());
    }
    BPlusRecord rec = l.record();
    EXPECT_EQ(P::Hex(rec.content), P::Hex(r.content));
    if (r.check) r.check(rec);
    if (::testing::Test::HasFailure()) return;
  }
}

// ---- the line ----

TEST(BPlusDialogue, ADropInTheTransferPhaseCutsTheLineAndKeepsTheRecord) {
  World w = WorldWith(Random(8000, 12));
  Line l(std::move(w));
  // Set before the transfer starts. The file has 8000 bytes, so a cut after 2500 falls well before
  // "TC".
  l.sim().faults().add(FaultRule::OnPhase(Phase::Transfer).drop(2500));
  l.startDownload();
  l.openDownload();
  // Digit 3 was acknowledged by openDownload(), so "TI" is the first packet read here. Once the
  // line is cut, the one second of idle time ends the loop.
  Got g = Receive(l.peer(), '3', 1000);
  EXPECT_FALSE(g.done);
  EXPECT_TRUE(l.client().waitClosed(3000));
  BPlusRecord rec = l.record();
  EXPECT_FALSE(rec.ok);
  EXPECT_EQ(rec.failure, "the line closed");
}

TEST(BPlusDialogue, TwoTransfersInOneSessionEachStartAfresh) {
  World w = WorldWith("first");
  w.bplusFile("TWO.BIN", "second");
  // Tied to the second transfer, so packet 4 of the first one must come only once; a fault that
  // leaked across would break the exact comparison.
  w.bplus.faults = {BPlusFault::Duplicate(4).inTransfer(2)};
  Line l(std::move(w));
  for (auto [file, data, second] : {std::tuple{"FOO.ZIP", "first", false}, std::tuple{"TWO.BIN", "second", true}}) {
    l.startDownload(file, file);
    // The peer still has the CRC and quoting of the first transfer, but the handshake frames both
    // "+" with the checksum and full quoting again, so a host that kept the old settings would
    // fail here.
    l.openDownload(file);
    l.expectPacket('4', Info(std::string(data).size()));
    l.expectPacket('5', std::string("N") + data);
    if (second) l.expectPacket('5', std::string("N") + data);
    l.expectPacket('6', "TC");
    l.expectExactly(Prompt());
  }
  EXPECT_TRUE(l.record(2).ok);
}

}  // namespace
}  // namespace nifsim::test
