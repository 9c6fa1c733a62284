/*
 * Converts the "+" parameter packet between bytes and fields and works out what both sides can
 * use. Parse reads the other side's packet, Ours and Build produce this side's, and
 * AgreeParameters yields the result that CBPlusLink::Apply takes over.
 */
#include "bplus/BPlusParameters.h"

#include <algorithm>

CBPlusParameters CBPlusParameters::Parse(std::string_view packet) {
  // Fields beyond the end of a short packet read as 0.
  auto field = [&](size_t i) -> uint8_t { return i < packet.size() ? static_cast<uint8_t>(packet[i]) : 0; };
  CBPlusParameters p;
  p.windowSend = field(1);
  p.windowReceive = field(2);
  p.blockSize = field(3);
  p.checkMethod = field(4);
  p.quoteLevel = field(5);
  p.transportLayer = field(6);
  uint8_t bytes[8];
  // The level fills the mask first, then the bytes present replace theirs: a packet of 10 bytes
  // overrides three and leaves five from the level.
  CBPlusQuoteSet::ForLevel(p.quoteLevel).ToBytes(bytes);
  for (size_t i = 0; i < 8; ++i)
    if (7 + i < packet.size()) bytes[i] = static_cast<uint8_t>(packet[7 + i]);
  p.quotes = CBPlusQuoteSet::FromBytes(bytes);
  p.downloadResume = field(15);
  p.uploadResume = field(16);
  p.fileInformation = field(17);
  return p;
}

CBPlusParameters CBPlusParameters::Ours(int blockSize, const CBPlusQuoteSet& quotes) {
  CBPlusParameters p;
  p.windowSend = kOurWindow;
  p.windowReceive = kOurWindow;
  // Sizes travel in units of 128, so 1025 is sent as 8.
  p.blockSize = static_cast<uint8_t>(blockSize / 128);
  p.checkMethod = 1;
  p.quoteLevel = quotes.DefaultLevel();
  p.transportLayer = 0;
  p.quotes = quotes;
  p.downloadResume = kOurDownloadResume;
  p.uploadResume = 0;
  p.fileInformation = 1;
  return p;
}

std::string CBPlusParameters::Build() const {
  uint8_t q[8];
  quotes.ToBytes(q);
  // The order must match the offsets in Parse, with the mask at 7 to 14.
  const uint8_t bytes[kSize] = {
      '+',  windowSend, windowReceive, blockSize, checkMethod,    quoteLevel,   transportLayer, q[0], q[1], q[2], q[3],
      q[4], q[5],       q[6],          q[7],      downloadResume, uploadResume, fileInformation};
  return std::string(reinterpret_cast<const char*>(bytes), kSize);
}

BPlusAgreement AgreeParameters(const CBPlusParameters& theirs, int ourBlockSize) {
  BPlusAgreement a;
  // Their receive window counts here, as it limits what this side may send ahead.
  a.window = std::min<int>(theirs.windowReceive, CBPlusParameters::kOurWindow);
  a.crc = theirs.checkMethod != 0;
  // 0 stands for 4 units: against our 1025 (8 units) that gives 4 * 128 + 1 = 513.
  int theirUnits = theirs.blockSize == 0 ? 4 : std::min<int>(theirs.blockSize, 16);
  int ourUnits = std::max(1, ourBlockSize / 128);
  a.blockSize = std::min(theirUnits, ourUnits) * 128 + 1;
  a.transportLayer = 0;  // the least of theirs and this side's 0
  a.downloadResume = std::min<int>(theirs.downloadResume, CBPlusParameters::kOurDownloadResume);
  a.uploadResume = 0;
  a.fileInformation = theirs.fileInformation != 0;
  return a;
}
