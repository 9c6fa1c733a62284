/*
 * Turns progress, status and hand-back reports into text and totals that a test can compare after
 * the run.
 */
#include "bplus/RecordingSink.h"

namespace qvtest {

void RecordingSink::Progress(bool first, uint64_t position, uint64_t total) {
  events.push_back(std::string("progress ") + (first ? "first " : "") + std::to_string(position) + "/" +
                   std::to_string(total));
  lastPosition = position;
}

void RecordingSink::StatusText(std::string_view text) {
  statuses.emplace_back(text);
  events.push_back("status " + std::string(text));
}

void RecordingSink::HandBack(const char* data, size_t count) {
  // Successive calls are joined here, so handBacks alone tells one call from several.
  handedBack.append(data, count);
  ++handBacks;
}

}  // namespace qvtest
