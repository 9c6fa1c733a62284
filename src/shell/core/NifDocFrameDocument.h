// The open CNifDoc as the main frame's router sees it, for the parts the line
// block does not serve: the event log, the views, the place lookup, the
// session's end and the patrol record. The requests of host areas that do not
// exist yet do nothing; the sort after new mail, the patrol's store requests
// and the destination lists go to the document, whose sent lines reach the
// line; the telephony and Telnet entries wait for those lines.
// LineRoutedDocument puts the line's entries in front of it.
#pragma once

#include <functional>

#include "shell/core/MainFrameDocument.h"
#include "shell/core/PlaceTreeResolver.h"

class CNifDoc;
class CNifLine;

class NifDocFrameDocument final : public MainFrameDocument, private PlaceListSource {
 public:
  NifDocFrameDocument(CNifDoc& doc, CNifLine& line);
  ~NifDocFrameDocument() override;

  uint32_t GetDocumentSerial() const override;
  void UpdateAllViews(uint32_t hint, const HintObject& object) override;
  PlaceResolver& Places() override { return resolver_; }

  intptr_t OnTransferStatus(int, intptr_t) override { return 0; }
  void ReadAndDispatch() override {}
  int GetLineType() const override { return -1; }
  void OnConnectionState(bool) override {}
  void OnTapiConnected(intptr_t) override {}
  void OnTapiDropped(bool) override {}
  intptr_t GetSocket() const override { return -1; }
  void OnTelnetConnected(intptr_t, int) override {}
  void OnLineLost() override {}

  void SendString(std::string_view) override {}
  intptr_t OpenComLine() override { return 0; }
  intptr_t DialTapi() override { return 0; }
  intptr_t OpenTelnetLine() override { return 0; }
  intptr_t NextAccessPoint() override { return 0; }
  void HangUp(bool) override {}
  intptr_t OpenMailTextFile(int kind) override;
  void OnItemPosted(CItemRecord* request) override;
  void OnDeleteItemRequest(CItemRecord* request) override;
  intptr_t BeginSendItem(CItemRecord* request) override;
  intptr_t NextSendLine() override;
  intptr_t TakeChangedPassword(std::string_view password) override;

  void AddEvent(UINT id) override;
  void AddEventFormatted(UINT id, std::string_view argument) override;
  void ActivateTerminal() override;
  int ResolveDestinations(std::string_view list, std::string* out) override;
  void SortReceivedMail(bool thisPatrolOnly) override;
  void GoToEntry(int treeIndex, int entryIndex) override {
    if (onGoToEntry) onGoToEntry(treeIndex, entryIndex);
  }
  void OnSessionEnded() override;
  void BeginPatrolRecord() override;

  // Told after a session ended and after a stay-online notice.
  std::function<void()> onSessionEnded;
  std::function<void()> onStayOnline;
  // Where a followed shortcut's place and entry are shown (a browser frame).
  std::function<void(int treeIndex, int entryIndex)> onGoToEntry;

 private:
  CItemArray* AcquireOpenList(CItem* place) override;
  CItemArray* OpenList(CItem* place) override;
  void ReleaseList(CItemArray* list) override;

  CNifDoc& doc_;
  CNifLine& line_;
  PlaceTreeResolver resolver_;
};
