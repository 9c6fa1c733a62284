// Handles every private message on the UI thread, as the main frame does:
// forwards line, patrol and event messages to the open document, turns entry
// and place notices into view hints after re-resolving their unique ids, and
// gives the frame's own messages to the frame. A message for another document
// than the open one is dropped with the no-document answer. It owns nothing
// and keeps no state across messages, so handlers may run nested.
#pragma once

#include <cstdint>

#include "platform/UiChannel.h"

class MainFrameDocument;
class MainFrameHooks;
class QuerySheetTarget;
class CTapiLine;

// The event text for a WM_EVENT_LOG whose string id the table lacks ("%1" is the id).
inline constexpr UINT kIdsUnknownEvent = 61000;
// The main frame's command for a new browser frame on the open document.
inline constexpr UINT kCmdNewBrowser = 32923;

class MainFrameRouter final : public qv::UiMessageHandler {
 public:
  explicit MainFrameRouter(MainFrameHooks& frame) : frame_(frame) {}

  // The open user document, or null when none is open.
  void SetDocument(MainFrameDocument* document) { document_ = document; }
  MainFrameDocument* GetDocument() const { return document_; }
  // The query sheet while it waits for its search, else null.
  void SetQuerySheet(QuerySheetTarget* sheet) { querySheet_ = sheet; }
  // The process's telephony line: a call that connects while no document is
  // open is hung up.
  void SetTelephony(CTapiLine* tapi) { tapi_ = tapi; }

  intptr_t OnMessage(const qv::Message& message) override;

 private:
  intptr_t OnLineRequest(MainFrameDocument& doc, const qv::Message& message);
  intptr_t OnEntryNotice(MainFrameDocument& doc, const qv::Message& message);
  intptr_t OnPlaceNotice(MainFrameDocument& doc, const qv::Message& message);
  void OnEventLog(MainFrameDocument& doc, const qv::Message& message);
  void OnSocketEvent(MainFrameDocument& doc, const qv::Message& message);
  void ReopenBrowser();
  bool IsStillOpen(const MainFrameDocument* doc, uint32_t serial) const;

  MainFrameHooks& frame_;
  MainFrameDocument* document_ = nullptr;
  QuerySheetTarget* querySheet_ = nullptr;
  CTapiLine* tapi_ = nullptr;
};
