// The face of the open user document that the main frame calls when it
// handles a private message: the line, the requests of the patrol, the event
// log, the views and the lookup of places and entries. The real document
// implements it; the router never sees more of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Win32Types.h"
#include "store/ViewHints.h"

class PlaceResolver;
struct CItemRecord;

class MainFrameDocument {
 public:
  virtual ~MainFrameDocument() = default;

  // The serial the document took at open (qv::NewDocumentSerial).
  virtual uint32_t GetDocumentSerial() const = 0;
  virtual void UpdateAllViews(uint32_t hint, const HintObject& object) = 0;
  virtual PlaceResolver& Places() = 0;

  // The line.
  // WM_TRANSFER_STATUS. For the statuses that carry bytes (3 a text, 9 the
  // bytes handed back) the argument points to a std::string_view of the
  // sender's, valid until the handler returns.
  virtual intptr_t OnTransferStatus(int status, intptr_t argument) = 0;
  virtual void ReadAndDispatch() = 0;
  // The line kind (ACCESS_LINE) of the session's access point, -1 none.
  virtual int GetLineType() const = 0;
  virtual void OnConnectionState(bool carrier) = 0;
  virtual void OnTapiConnected(intptr_t commHandle) = 0;
  virtual void OnTapiDropped(bool busy) = 0;
  // The document's current socket, -1 none.
  virtual intptr_t GetSocket() const = 0;
  // The generation of the current socket; a notice of another is stale.
  virtual uint32_t GetSocketGeneration() const { return 0; }
  // FD_CONNECT with the notice's error number (0: connected).
  virtual void OnTelnetConnected(intptr_t socket, int error) = 0;
  virtual void OnLineLost() = 0;

  // Line requests of the patrol thread.
  virtual void SendString(std::string_view text) = 0;
  virtual intptr_t OpenComLine() = 0;
  virtual intptr_t DialTapi() = 0;
  virtual intptr_t OpenTelnetLine() = 0;
  virtual intptr_t NextAccessPoint() = 0;  // seconds to wait, 0 give up
  virtual void HangUp(bool declare) = 0;
  virtual intptr_t OpenMailTextFile(int kind) = 0;
  virtual void OnItemPosted(CItemRecord* request) = 0;
  virtual void OnDeleteItemRequest(CItemRecord* request) = 0;
  virtual intptr_t BeginSendItem(CItemRecord* request) = 0;
  virtual intptr_t NextSendLine() = 0;
  // The host took a new password: the document stores it and saves the
  // archive. Non-zero when saved.
  virtual intptr_t TakeChangedPassword(std::string_view /*password*/) { return 0; }

  // The event log, the session and the rest.
  virtual void AddEvent(UINT id) = 0;
  virtual void AddEventFormatted(UINT id, std::string_view argument) = 0;
  virtual void ActivateTerminal() = 0;
  // 0 valid, 1 bad ID, 2 too long; the expanded list goes into out.
  virtual int ResolveDestinations(std::string_view list, std::string* out) = 0;
  virtual void SortReceivedMail(bool thisPatrolOnly) = 0;
  virtual void GoToEntry(int treeIndex, int entryIndex) = 0;
  virtual void OnSessionEnded() = 0;
  // A patrol starts its walk: the patrol counter and times advance, then the
  // views recompute their new marks.
  virtual void BeginPatrolRecord() { UpdateAllViews(HINT_NEW_MARKS, HintObject{}); }
};
