// The open document as the router sees it, with its line entries served by
// the document's line block: port events, transfer statuses, the line
// requests that touch the line (send text, open the modem or the Telnet
// socket, dial and adopt the telephony call, hang up), the Telnet socket's
// notices, line loss and the line kind. All other entries go to the document
// it wraps.
#pragma once

#include "shell/core/MainFrameDocument.h"

class CNifLine;

class LineRoutedDocument final : public MainFrameDocument {
 public:
  LineRoutedDocument(MainFrameDocument& rest, CNifLine& line) : rest_(rest), line_(line) {}

  uint32_t GetDocumentSerial() const override { return rest_.GetDocumentSerial(); }
  void UpdateAllViews(uint32_t hint, const HintObject& object) override { rest_.UpdateAllViews(hint, object); }
  PlaceResolver& Places() override { return rest_.Places(); }

  intptr_t OnTransferStatus(int status, intptr_t argument) override;
  void ReadAndDispatch() override;
  int GetLineType() const override;
  void OnConnectionState(bool carrier) override;
  void OnTapiConnected(intptr_t commHandle) override;
  void OnTapiDropped(bool busy) override;
  intptr_t GetSocket() const override;
  uint32_t GetSocketGeneration() const override;
  void OnTelnetConnected(intptr_t socket, int error) override;
  void OnLineLost() override;

  void SendString(std::string_view text) override;
  intptr_t OpenComLine() override;
  intptr_t DialTapi() override;
  intptr_t OpenTelnetLine() override;
  intptr_t NextAccessPoint() override;
  void HangUp(bool declare) override;
  intptr_t OpenMailTextFile(int kind) override { return rest_.OpenMailTextFile(kind); }
  void OnItemPosted(CItemRecord* request) override { rest_.OnItemPosted(request); }
  void OnDeleteItemRequest(CItemRecord* request) override { rest_.OnDeleteItemRequest(request); }
  intptr_t BeginSendItem(CItemRecord* request) override { return rest_.BeginSendItem(request); }
  intptr_t NextSendLine() override { return rest_.NextSendLine(); }
  intptr_t TakeChangedPassword(std::string_view password) override { return rest_.TakeChangedPassword(password); }

  void AddEvent(UINT id) override { rest_.AddEvent(id); }
  void AddEventFormatted(UINT id, std::string_view argument) override { rest_.AddEventFormatted(id, argument); }
  void ActivateTerminal() override { rest_.ActivateTerminal(); }
  int ResolveDestinations(std::string_view list, std::string* out) override {
    return rest_.ResolveDestinations(list, out);
  }
  void SortReceivedMail(bool thisPatrolOnly) override { rest_.SortReceivedMail(thisPatrolOnly); }
  void GoToEntry(int treeIndex, int entryIndex) override { rest_.GoToEntry(treeIndex, entryIndex); }
  void OnSessionEnded() override { rest_.OnSessionEnded(); }
  void BeginPatrolRecord() override { rest_.BeginPatrolRecord(); }

 private:
  MainFrameDocument& rest_;
  CNifLine& line_;
};
