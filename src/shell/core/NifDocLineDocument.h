// The user document as its line sees it: CNifDoc's event log, views, line
// settings, place tree and user folder, message boxes through the UI
// services, and the main frame's clock and timers. It keeps the terminal
// ring the line writes into and moves it to and from the document's stored
// terminal buffer, so that the user archive keeps what the line shows.
#pragma once

#include "line/LineDocument.h"
#include "store/TerminalRing.h"

class CNifDoc;
class LineFrame;

class NifDocLineDocument final : public LineDocument {
 public:
  NifDocLineDocument(CNifDoc& doc, LineFrame& frame) : doc_(doc), frame_(frame) {}

  uint32_t GetDocumentSerial() const override;
  void AddEvent(UINT id) override;
  void AddEventFormatted(UINT id, std::string_view argument) override;
  void UpdateAllViews(uint32_t hint, const HintObject& object) override;
  int MessageBox(UINT id, std::string_view argument, UINT type) override;
  LineSettings GetLineSettings() const override;
  CTerminalRing& GetTerminalRing() override { return ring_; }
  void SetUploadFolder(const std::string& folder) override;
  CItemArray* GetPlaceTree() override;
  std::string GetDataFolder() const override;
  // The terminal into the document, then the store to its archive.
  void SaveDocument() override;
  void GetLoginData(std::string* userId, std::string* password) const override;
  // The document's mail and post checks.
  bool CheckReservationsForPatrol() override;
  int GetLongMail() const override;
  bool GetMinimizeTerminals() const override;
  bool GetShowPatrolStatusBar() const override;
  void SetShowPatrolStatusBar(bool shown) override;
  void StartConnectTime() override;
  void StopConnectTime() override;
  void SetTimer(UINT id, UINT milliseconds) override;
  void KillTimer(UINT id) override;

  // After the document was loaded: the ring takes the stored buffer, its
  // maximum, current line and caret column.
  void LoadTerminal();
  // Before the document is saved: the buffer, from the oldest line, with
  // the ring's size and position.
  void StoreTerminal();

 private:
  CNifDoc& doc_;
  LineFrame& frame_;
  CTerminalRing ring_;
};
