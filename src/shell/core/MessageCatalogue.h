// The fixed catalogue of the two notification channels: every private message
// with its sender's way (send or post), its target and its answers, the
// line-request sub-codes, and every view hint with the kind of hint object it
// carries. Data only; MainFrameRouter does the routing.
#pragma once

#include <cstdint>
#include <span>

#include "platform/Win32Types.h"
#include "store/ViewHints.h"

enum class Delivery { send, post, sendOrPost };
enum class Route { mainFrame, querySheet, insideGui };
enum class Answer { fixed, handlerResult, bySubCode };

struct FrameMessageInfo {
  UINT code;
  const char* name;
  Delivery delivery;
  Route route;
  Answer answer;
  intptr_t fixedAnswer;       // with Answer::fixed
  intptr_t noDocumentAnswer;  // while no user document is open, or for another document's message
};

struct LineRequestInfo {
  int subCode;
  const char* name;
  Answer answer;  // fixed (0) or handlerResult
};

// In the order of HintObject's alternatives.
enum class HintObjectKind { none, entry, treeIndex, place, list, eventIndex, viewTag, composition };

struct ViewHintInfo {
  uint32_t hint;
  const char* name;
  HintObjectKind object;
  bool hasSender;  // false: handled by a view but sent by nothing yet
};

class MessageCatalogue {
 public:
  static std::span<const FrameMessageInfo> Messages();
  static const FrameMessageInfo* FindMessage(UINT code);
  // The answer when no document is open (0 for unknown numbers).
  static intptr_t NoDocumentAnswer(UINT code);

  static std::span<const LineRequestInfo> LineRequests();
  static const LineRequestInfo* FindLineRequest(int subCode);

  static std::span<const ViewHintInfo> Hints();
  static const ViewHintInfo* FindHint(uint32_t hint);
  static HintObjectKind KindOf(const HintObject& object);
};
