// Sending mail's text rules on arbitrary bytes: the whole input as a
// question (keyword and absence notice), as the sent-mail log and as the
// cancel list, line by line. Every field comes from the text and keeps to
// its width; nothing is read outside the input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "patrol/areas/SentMailRows.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Within(std::string_view part, std::string_view whole) {
  return part.empty() || whole.find(part) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string_view keyword = sentmail::PromptKeyword(text);
  Check(keyword.size() <= 4 && Within(keyword, text));
  if (sentmail::IsAbsenceNotice(text)) {
    const std::string_view body = sentmail::AbsenceNoticeBody(text);
    Check(text.size() > 18 && text.compare(0, body.size(), body) == 0);
  }
  for (const std::string& d : sentmail::SplitDestinations(text))
    Check(!d.empty() && d.find(',') == std::string::npos && Within(d, text));

  std::vector<sentmail::LogPair> pairs;
  sentmail::ParseSentLog(text, &pairs);
  for (const sentmail::LogPair& p : pairs) {
    Check(p.sendDate.size() <= 5 && p.readAt.size() <= 11 && p.recipient.size() <= 14);
    Check(!(p.deleted && !p.readAt.empty()));
    Check(Within(p.sendDate, text) && Within(p.recipient, text) && Within(p.name, text) && Within(p.subject, text));
  }
  for (std::string_view line : sentmail::CutAtCr(text)) {
    Check(Within(line, text));
    sentmail::CancelLine l;
    if (sentmail::ParseCancelLine(line, &l)) {
      Check(line.size() > 14 && l.number >= 0 && l.number <= 9999 && l.sendDate.size() <= 5);
      Check(Within(l.subject, line));
    }
  }
  return 0;
}
