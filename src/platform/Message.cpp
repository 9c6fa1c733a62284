/*
 * Turns posted messages into sendable ones by moving the payload into the wider variant, and hands
 * out document serials from an atomic counter.
 */
#include "platform/Message.h"

#include <atomic>

namespace qv {

Message::Message(PostedMessage posted) : code(posted.code), document(posted.document) {
  std::visit([this](auto&& value) { payload = std::move(value); }, std::move(posted.payload));
}

uint32_t NewDocumentSerial() {
  static std::atomic<uint32_t> next{0};
  uint32_t serial;
  // When the counter wraps, the sum is 0, which is kAnyDocument, so another number is drawn.
  do {
    serial = next.fetch_add(1, std::memory_order_relaxed) + 1;
  } while (serial == kAnyDocument);
  return serial;
}

}  // namespace qv
