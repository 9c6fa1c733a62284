// One message to the UI thread: its number, the serial of the document it
// concerns, and a typed payload. A posted message may outlive its sender's
// stack, so its payload holds only ids and owned data; pointers into the
// sender's memory exist only in the payload of a sent message, whose sender
// waits until the handler has returned. The types make that a compile error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/Win32Types.h"

struct CItemRecord;

namespace qv {

// Two plain integers (the old wParam and lParam).
struct IntArgs {
  intptr_t w = 0;
  intptr_t l = 0;
};

// An integer (a string id, for instance) with an owned text.
struct TextArg {
  intptr_t value = 0;
  std::string text;
};

// A place of the place tree, by its record's unique id.
struct PlaceRef {
  int32_t placeUid = 0;
};

// An entry of a place's list: the place's unique id, the entry's index when
// the message was made, and the entry's own unique id to check it against.
struct EntryRef {
  int32_t placeUid = 0;
  int32_t index = -1;
  int32_t entryUid = 0;
};

// An asynchronous socket notice; the event is in the low word, the error
// number of a connect or close in the high word. The generation tells a
// notice of an earlier socket apart from one of a socket that reuses its
// descriptor.
struct SocketEvent {
  intptr_t socket = -1;
  uint32_t event = 0;
  uint32_t generation = 0;
};

// A line request with an integer argument or an owned text (LINE_SEND_TEXT).
struct LineRequest {
  int32_t subCode = 0;
  intptr_t argument = 0;
  std::string text;
};

// Send only: a line request whose argument is the sender's request record.
struct LineRecordRequest {
  int32_t subCode = 0;
  CItemRecord* record = nullptr;
};

// Send only: a destination list to expand; the handler writes the expanded
// list into the sender's string.
struct DestinationsRequest {
  std::string_view list;
  std::string* out = nullptr;
};

// Send only: a transfer status whose argument is the sender's bytes (a
// status text, or the received bytes handed back at the end of a transfer).
struct TransferBytes {
  int32_t status = 0;
  std::string_view bytes;
};

using PostPayload = std::variant<std::monostate, IntArgs, TextArg, PlaceRef, EntryRef, SocketEvent, LineRequest>;
using Payload = std::variant<std::monostate, IntArgs, TextArg, PlaceRef, EntryRef, SocketEvent, LineRequest,
                             LineRecordRequest, DestinationsRequest, TransferBytes>;

// Document serial 0: a message tied to no particular document.
inline constexpr uint32_t kAnyDocument = 0;

// What UiChannel::post takes.
struct PostedMessage {
  UINT code = 0;
  uint32_t document = kAnyDocument;
  PostPayload payload;

  PostedMessage() = default;
  PostedMessage(UINT c, uint32_t doc = kAnyDocument, PostPayload p = {})
      : code(c), document(doc), payload(std::move(p)) {}
};

// What UiChannel::send takes and what handlers receive.
struct Message {
  UINT code = 0;
  uint32_t document = kAnyDocument;
  Payload payload;
  // The thread that sent it (CurrentThreadKey), recorded by the channel; 0
  // for a posted message.
  uint64_t senderThread = 0;

  Message() = default;
  Message(UINT c, uint32_t doc = kAnyDocument, Payload p = {}) : code(c), document(doc), payload(std::move(p)) {}
  Message(PostedMessage posted);  // implicit: whatever may be posted may be sent
};

template <typename T>
inline constexpr bool kPostable = std::is_constructible_v<PostPayload, T>;

// A fresh serial for a document being opened (never kAnyDocument).
uint32_t NewDocumentSerial();

}  // namespace qv
