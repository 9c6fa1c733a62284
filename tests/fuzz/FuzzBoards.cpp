// Arbitrary host lines through the announcement and board title rules, the
// home-party header split (with "/" and "／" as separators) and the
// subject line a post sends: no read past the line, and what comes out
// lies within what went in.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TextFuzzSupport.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/BoardLines.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  CBoardLines::Title t;
  for (int column : {CBoardLines::kNoticeTitleColumn, CBoardLines::kNoticeMenuTitleColumn}) {
    if (CBoardLines::ParseNoticeTitle(line, column, &t)) {
      Check(line.size() > static_cast<size_t>(column));
      Check(t.number >= 0 && t.number <= 999);
      Check(t.title.size() <= line.size() - column);
    }
  }
  if (CBoardLines::ParseBoardTitle(line, &t)) {
    Check(t.number >= 0 && t.number <= 999);
    Check(t.id.size() <= 8);
    Check(t.title.size() <= line.size() - CBoardLines::kBoardTitleColumn);
  }
  if (CPatrolSession::IsMessageHeaderLine(line)) {
    for (const char* seps : {"/", "\x81\x5e"}) {
      CBoardLines::HomePartyHeader h;
      CBoardLines::SplitHomePartyHeader(line, true, seps, &h);
      Check(h.number >= 0 && h.number <= 99999);
      Check(h.id.size() <= 8);
      Check(h.subject.size() <= line.size());
      Check(h.title.size() <= h.subject.size() && h.handle.size() <= h.subject.size());
      const std::string sent = CBoardLines::HomePartySubjectLine(h.handle, seps, true, h.answered, h.title);
      Check(!sent.empty() && sent.back() == '\r');
    }
  }
  return 0;
}
