// Stand-ins around MainFrameRouter for the shell's tests and its fuzz target:
// a small real store (place tree and place lists with a list cache that knows
// which lists are held open), a document that records what the router asks of
// it and hands hints to recording views, and a frame that records its hooks.
// Each view checks every hint object against the store when it arrives.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/core/MainFrameDocument.h"
#include "shell/core/MainFrameHooks.h"
#include "shell/core/PlaceTreeResolver.h"
#include "shell/core/QuerySheetTarget.h"
#include "store/DocumentViews.h"
#include "store/ItemArray.h"

namespace qvtest {

// Place tree: 0 root, 1 forum, 2 its conference room, 3 its library, 4 received
// mail. The room, the library and the mail place have lists; the room's and
// the mail's are held open (a view shows them), the library's is not.
class SmallStore : public PlaceListSource {
 public:
  SmallStore();

  CItemArray tree;
  std::map<CItem*, std::unique_ptr<CItemArray>> lists;
  std::set<const CItemArray*> held;
  int loads = 0;  // OpenList calls that had to read a list nobody held
  int uses = 0;   // uses taken and not yet released

  CItem* Place(int treeIndex) { return tree.GetAt(treeIndex); }
  int32_t PlaceUid(int treeIndex) const { return tree.GetUniqueId(treeIndex); }
  CItemArray& List(int treeIndex) { return *lists.at(tree.GetAt(treeIndex)); }
  int32_t EntryUid(int treeIndex, int entry) { return List(treeIndex).GetUniqueId(entry); }
  // The tree index of a record, -1 when it is not in the tree.
  int TreeIndexOf(const CItem* record) const;
  CItemArray* ListOf(const CItem* place);
  int AddEntry(int treeIndex, const char* title);
  // A new place below parent with a list of `entries` entries (held open or not).
  int AddPlace(int parent, int entries, bool heldOpen);
  // Deletes a place of the tree and its list.
  bool DeletePlace(int treeIndex);

  CItemArray* AcquireOpenList(CItem* place) override;
  CItemArray* OpenList(CItem* place) override;
  void ReleaseList(CItemArray* list) override;
};

// Records each hint as text ("20 entry(p=2,i=3,keep=0)") and counts objects
// that do not name something that exists at the moment of delivery.
class RecordingView : public DocumentView {
 public:
  explicit RecordingView(SmallStore& store) : store_(store) {}
  void OnHint(uint32_t hint, const HintObject& object) override;

  std::vector<std::string> hints;
  std::vector<std::string> invalid;
  std::vector<const HintObject*> objects;  // addresses, to see one object shared by two hints
  std::vector<CEntryHint> entries;         // the entry hint objects, in order

 private:
  SmallStore& store_;
};

class RecordingDocument : public MainFrameDocument {
 public:
  explicit RecordingDocument(SmallStore& store);

  uint32_t GetDocumentSerial() const override { return serial; }
  void UpdateAllViews(uint32_t hint, const HintObject& object) override { views.UpdateAllViews(hint, object); }
  PlaceResolver& Places() override { return resolver; }

  intptr_t OnTransferStatus(int status, intptr_t argument) override;
  void ReadAndDispatch() override;
  int GetLineType() const override { return lineType; }
  void OnConnectionState(bool carrier) override;
  void OnTapiConnected(intptr_t commHandle) override;
  void OnTapiDropped(bool busy) override;
  intptr_t GetSocket() const override { return socket; }
  void OnTelnetConnected(intptr_t socket, int error) override;
  void OnLineLost() override;
  void SendString(std::string_view text) override;
  intptr_t OpenComLine() override;
  intptr_t DialTapi() override;
  intptr_t OpenTelnetLine() override;
  intptr_t NextAccessPoint() override;
  void HangUp(bool declare) override;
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
  void GoToEntry(int treeIndex, int entryIndex) override;
  void OnSessionEnded() override;

  uint32_t serial;
  int lineType = 1;  // serial-port modem
  intptr_t socket = 7;
  std::vector<std::string> calls;
  DocumentViews views;
  PlaceTreeResolver resolver;

 private:
  void Call(std::string text) { calls.push_back(std::move(text)); }
};

class RecordingFrame : public MainFrameHooks, public QuerySheetTarget {
 public:
  bool IsConnected() const override { return connected; }
  void SetPatrolState(int animationId) override;
  void RestartTelephony() override;
  void OnCommand(UINT id) override;
  bool GetActiveChildPlacement(WINDOWPLACEMENT* placement, bool* zoomed) override;
  void CloseActiveChild() override;
  void SetChildRestoring(bool restoring) override;
  void SetNextChildPlacement(const WINDOWPLACEMENT& placement) override;
  void SetBrowserZoom(bool zoomed) override;
  void OnQueryDone(intptr_t result) override;

  bool connected = true;
  bool hasChild = true;
  std::vector<std::string> calls;
};

}  // namespace qvtest
