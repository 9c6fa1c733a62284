/*
 * Builds the packet dialogues of downloads and uploads and runs whole sessions against them. The
 * helpers return steps that a test joins to an opening and passes to Run, which plays them through
 * a new ScriptedLine and checks the result with Finish. Packet digits must continue without a gap
 * from one helper to the next, so callers pass the first digit.
 */
#include "bplus/SessionFixture.h"

#include <filesystem>

namespace qvtest {

BPlusSessionTest::BPlusSessionTest() {
  down = dir.file("down");
  std::filesystem::create_directory(down);
  settings.downloadFolder = down;
  settings.nameSeed = 42;
}

BPlusOutcome BPlusSessionTest::Run(std::vector<LineStep> script, bool telnet) {
  // Each Run gets a new line, while sink and the folder stay, so the reports of a second Run in
  // one test are added to the first.
  line = std::make_unique<ScriptedLine>(std::move(script), telnet);
  BPlusOutcome outcome = RunBPlusSession(*line, sink, settings);
  EXPECT_EQ(line->Finish(), "");
  EXPECT_TRUE(line->ended) << "the line must leave binary mode";
  return outcome;
}

bool BPlusSessionTest::HasStatus(const std::string& text) const {
  for (const std::string& s : sink.statuses)
    if (s == text) return true;
  return false;
}

std::string PlusWithWindow(int windowReceive) {
  std::string p = StandardPlus();
  p[2] = static_cast<char>(windowReceive);
  return p;
}

// The explicit length 4 keeps the null byte, at which a plain literal would end. Size 5 gives
// those four bytes and then "5 0".
std::string FileInfo(uint64_t size) { return std::string("TIB\0", 4) + std::to_string(size) + " 0"; }

std::vector<LineStep> HostFileBody(const std::string& data, int first, bool info, size_t chunk) {
  std::vector<LineStep> steps;
  int n = first;
  auto exchange = [&](const std::string& packet) {
    steps.push_back(Host(Pkt(Seq(n), packet)));
    steps.push_back(Client(Ack(Seq(n))));
    ++n;
  };
  if (info) exchange(FileInfo(data.size()));
  // 2500 bytes in chunks of 1024 make packets of 1024, 1024 and 452; empty data makes none,
  // leaving just "TC" after the optional "TI".
  for (size_t at = 0; at < data.size(); at += chunk) exchange("N" + data.substr(at, chunk));
  exchange("TC");
  return steps;
}

std::vector<LineStep> HostDownload(const std::string& name, const std::string& data, int first, bool info,
                                   size_t chunk) {
  std::vector<LineStep> steps = {Host(Pkt(Seq(first), "TDB" + name)), Client(Ack(Seq(first)))};
  Append(&steps, HostFileBody(data, first + 1, info, chunk));
  return steps;
}

std::vector<LineStep> HostUpload(const std::string& name, const std::string& data, int window, int first,
                                 size_t chunk) {
  std::vector<LineStep> steps;
  steps.push_back(Host(Pkt(Seq(first), "TUB" + name)));
  std::vector<std::string> packets;
  for (size_t at = 0; at < data.size(); at += chunk) packets.push_back("N" + data.substr(at, chunk));
  packets.push_back("TC");
  int next = first + 1;  // digit of this side's next packet
  int acked = first;     // digit of the last acknowledged one
  std::string out;
  for (const std::string& p : packets) {
    // With window 1 and first 3, packets 4 and 5 are gathered into one write. Before 6, 6 - 3 - 1
    // = 2 exceeds 1, so they are flushed and the acknowledgement of 4 is awaited. From then on one
    // acknowledgement releases one packet.
    if (next - acked - 1 > window) {
      steps.push_back(Client(out));
      out.clear();
      steps.push_back(Host(Ack(Seq(++acked))));
    }
    out += Pkt(Seq(next++), p);
  }
  steps.push_back(Client(out));
  while (acked < next - 1) steps.push_back(Host(Ack(Seq(++acked))));
  return steps;
}

std::string OurFailure(char seq, char code, const std::string& text) {
  return Pkt(seq, std::string("F") + code + text);
}

}  // namespace qvtest
