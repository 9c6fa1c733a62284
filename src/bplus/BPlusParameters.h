// The transport parameters of a B Plus "+" packet: reading the other side's
// (fields a short packet leaves out count as 0, quote bytes it leaves out come
// from its default quoting level), building this side's 18 bytes, and the
// values both sides then use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bplus/BPlusQuoteSet.h"

struct CBPlusParameters {
  static constexpr size_t kSize = 18;
  // What this side offers.
  static constexpr uint8_t kOurWindow = 2;
  static constexpr uint8_t kOurDownloadResume = 2;

  uint8_t windowSend = 0;
  uint8_t windowReceive = 0;
  uint8_t blockSize = 0;    // in units of 128 bytes
  uint8_t checkMethod = 0;  // 0 checksum, 1 CRC
  uint8_t quoteLevel = 0;
  uint8_t transportLayer = 0;
  CBPlusQuoteSet quotes;
  uint8_t downloadResume = 0;
  uint8_t uploadResume = 0;
  uint8_t fileInformation = 0;

  // packet starts with '+'.
  static CBPlusParameters Parse(std::string_view packet);
  // This side's parameters for its block size (bytes + 1) and quote set.
  static CBPlusParameters Ours(int blockSize, const CBPlusQuoteSet& quotes);
  std::string Build() const;
};

// The values in force after the exchange.
struct BPlusAgreement {
  int window = 0;
  bool crc = false;
  int blockSize = 0;  // bytes + 1
  int transportLayer = 0;
  int downloadResume = 0;
  int uploadResume = 0;
  bool fileInformation = false;
};

// theirs: the other side's parameters; ourBlockSize: this side's block size.
// A block size of 0 means 4 units; more than 16 counts as 16.
BPlusAgreement AgreeParameters(const CBPlusParameters& theirs, int ourBlockSize);
