// The B Plus packet parsers and the name rule on arbitrary bytes: "+" packets
// and the values agreed from them, transfer requests, file information,
// failure texts and the local names of downloads.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bplus/BPlusNames.h"
#include "bplus/BPlusPackets.h"
#include "bplus/BPlusParameters.h"
#include "platform/Cp932.h"

namespace {
// Aborting makes the fuzzer keep the input that broke a rule. Unlike assert, it also works in
// builds with NDEBUG.
void Require(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);

  CBPlusParameters theirs = CBPlusParameters::Parse(in);
  // Each size is a multiple of 128 plus one, for example 1025 = 8 * 128 + 1. The agreed size must
  // keep that form and never exceed ours, whatever the other side sent.
  for (int ours : {1025, 513, 129}) {
    BPlusAgreement a = AgreeParameters(theirs, ours);
    Require(a.blockSize >= 129 && a.blockSize <= ours && (a.blockSize - 1) % 128 == 0);
    Require(a.window >= 0 && a.window <= 2);
    Require(a.downloadResume >= 0 && a.downloadResume <= 2);
  }
  CBPlusQuoteSet quotes = CBPlusQuoteSet::Start();
  quotes.Merge(theirs.quotes);
  std::string answer = CBPlusParameters::Ours(1025, quotes).Build();
  Require(answer.size() == CBPlusParameters::kSize && answer[0] == '+');
  // Merging the other side's set may only add to the starting one: these six bytes must stay
  // quoted for every input.
  for (uint8_t b : {0x03, 0x05, 0x10, 0x11, 0x13, 0x15}) Require(quotes.Quotes(b));

  BPlusTransferRequest request = ParseTransferRequest(in);
  if (request.fault == BPlusTransferRequest::Fault::none) Require(!request.name.empty() && request.name.size() <= 63);
  // The result isn't used; the call only has to get through the bytes without a crash.
  ParseFileInformation(in);
  std::string text = FailureText(in);
  Require(text.size() <= kBPlusMaxFailureText);

  std::string name = BPlusDownloadName(in);
  if (!name.empty()) {
    Require(name != "." && name != "..");
    Require(name.find('/') == std::string::npos && name.find('\0') == std::string::npos);
    // The input's length serves as an arbitrary number for the name.
    std::string numbered = BPlusNumberedName(name, static_cast<unsigned>(size));
    Require(numbered.find('/') == std::string::npos && numbered != "." && numbered != "..");
    // rfind from position 0 is a test for the prefix "/d/".
    Require(BPlusJoinName("/d", name).rfind("/d/", 0) == 0);
  }
  std::string cut = CutText(in, 10);
  Require(cut.size() <= 10);
  BPlusIsRegisteredUpload(in, "/u/UP.BIN");
  return 0;
}
