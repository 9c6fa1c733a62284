// The line's tests run the real pieces on one UI thread: a headless channel
// with the main frame's router (and the line's timer route in front), a user
// document stand-in that records events, hints, message boxes and the patrol
// requests it serves, and the document's line block wired to both.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeCommPort.h"
#include "line/LineDocument.h"
#include "line/NifLine.h"
#include "patrol/PatrolSession.h"
#include "platform/HeadlessUiChannel.h"
#include "shell/core/LineRoutedDocument.h"
#include "shell/core/LineTimerRouter.h"
#include "shell/core/MainFrameDocument.h"
#include "shell/core/MainFrameHooks.h"
#include "shell/core/MainFrameRouter.h"
#include "shell/core/PlaceTreeResolver.h"
#include "store/ItemArray.h"
#include "store/TerminalRing.h"

namespace linetest {

struct Event {
  UINT id;
  std::string argument;
};

// The user document: both the line's view of it and the router's. Only the
// UI thread calls it.
class TestDocument final : public LineDocument, public MainFrameDocument, private PlaceListSource {
 public:
  TestDocument();

  // Shared by both interfaces.
  uint32_t GetDocumentSerial() const override { return serial; }
  void AddEvent(UINT id) override { events.push_back({id, {}}); }
  void AddEventFormatted(UINT id, std::string_view argument) override { events.push_back({id, std::string(argument)}); }
  void UpdateAllViews(uint32_t hint, const HintObject& object) override;

  // LineDocument.
  int MessageBox(UINT id, std::string_view argument, UINT type) override;
  LineSettings GetLineSettings() const override { return settings; }
  CTerminalRing& GetTerminalRing() override { return ring; }
  CItemArray* GetPlaceTree() override { return &tree; }
  std::string GetDataFolder() const override { return dataFolder; }
  void StartConnectTime() override {
    ++clockStarts;
    clockRunning = true;
  }
  void StopConnectTime() override { clockRunning = false; }
  void SetTimer(UINT id, UINT milliseconds) override;
  void KillTimer(UINT id) override;

  // MainFrameDocument: the line's entries are served by the line block (the
  // harness routes them there); these answer the rest.
  PlaceResolver& Places() override { return resolver; }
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
  void OnItemPosted(CItemRecord*) override {}
  void OnDeleteItemRequest(CItemRecord* request) override;
  intptr_t BeginSendItem(CItemRecord* request) override;
  intptr_t NextSendLine() override;
  void ActivateTerminal() override {}
  int ResolveDestinations(std::string_view, std::string*) override { return 0; }
  void SortReceivedMail(bool) override {}
  void GoToEntry(int, int) override {}
  void OnSessionEnded() override { ++sessionsEnded; }

  int CountEvent(UINT id) const;
  std::vector<UINT> EventIds() const;
  // The terminal hints of one operation, in order.
  std::vector<uint32_t> TermHints(uint32_t operation) const;

  uint32_t serial;
  LineSettings settings;
  CTerminalRing ring;
  CItemArray tree;
  std::string dataFolder = "/data";
  qv::HeadlessUiChannel* channel = nullptr;

  std::vector<Event> events;
  std::vector<uint32_t> hints;
  std::vector<HintObject> hintObjects;
  std::vector<std::pair<UINT, UINT>> boxes;  // id, type
  std::map<UINT, int> answers;               // scripted message-box answers
  int clockStarts = 0;
  bool clockRunning = false;
  std::vector<std::pair<UINT, UINT>> timersSet;
  int sessionsEnded = 0;
  // Place lists by place record; every one counts as held open by a view.
  std::map<CItem*, std::unique_ptr<CItemArray>> lists;
  CItemArray& AddList(int treeIndex);

  // The patrol requests, served by test handlers.
  std::function<intptr_t(int)> onOpenSentLog;
  std::vector<CItemRecord> deleteRequests;
  std::vector<CItemRecord> bodyRequests;
  intptr_t beginBodyAnswer = 1;
  std::function<intptr_t()> onNextBodyLine;

 private:
  CItemArray* AcquireOpenList(CItem* place) override;
  CItemArray* OpenList(CItem* place) override { return AcquireOpenList(place); }
  void ReleaseList(CItemArray*) override {}

  PlaceTreeResolver resolver;
};

class TestFrame final : public MainFrameHooks {
 public:
  bool IsConnected() const override { return true; }
  void SetPatrolState(int state) override { patrolStates.push_back(state); }
  void RestartTelephony() override {}
  void OnCommand(UINT) override {}
  bool GetActiveChildPlacement(WINDOWPLACEMENT*, bool*) override { return false; }
  void CloseActiveChild() override {}
  void SetChildRestoring(bool) override {}
  void SetNextChildPlacement(const WINDOWPLACEMENT&) override {}
  void SetBrowserZoom(bool) override {}

  std::vector<int> patrolStates;
};

class Harness {
 public:
  Harness();
  ~Harness();

  CNifLine& line() { return *line_; }
  CPatrolContext& context() { return line_->Context(); }
  // Runs the UI loop until done() holds; false after ms.
  bool ServeUntil(const std::function<bool()>& done, int ms = 10000);
  // Runs the UI loop for ms.
  void Serve(int ms);
  // A serial access point on port 1 whose port is a FakeCommPort; opened
  // (LINE_OPEN_MODEM as the patrol asks for it) unless open is false.
  std::shared_ptr<struct FakePortState> UseFakePort(bool open = true, bool cdAlwaysOn = false);
  // The carrier comes on after dialling: the connection is declared.
  void Connect(FakePortState& port);
  // Starts a patrol thread that runs body on a session.
  void StartSession(std::function<void(CPatrolSession&)> body);
  // Serves until the session thread has ended, then joins it; false on time-out.
  bool JoinSession(int ms = 10000);

  TestDocument doc;
  TestFrame frame;
  qv::HeadlessUiChannel channel;
  MainFrameRouter router{frame};
  LineTimerRouter timers{router};

 private:
  std::unique_ptr<CNifLine> line_;
  std::unique_ptr<LineRoutedDocument> routed_;
};

// Logs in to the simulated host as its standard user (ABC12345, "pw-1"),
// dialling its modem first when dial is set, and turns the menus off, so that
// the top prompt is "\r\n＞". False when a prompt did not come.
bool LogInWithMenusOff(CPatrolSession& s, bool dial);

}  // namespace linetest
