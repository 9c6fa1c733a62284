// A user document in a fresh folder for one test, with the main window played
// by the core's UI-thread stand-in: the test thread owns the channel, event
// messages reach the document as the main frame would pass them on, and the
// UI services and view hints are recorded.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/HeadlessUiChannel.h"
#include "store/DocumentView.h"
#include "store/NifDoc.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace qvtest {

// The main frame's part for the store: WM_EVENT_LOG into the document's log,
// WM_PLACE_LIST_RESET recorded. Messages for a closed document are dropped.
class StoreRouter : public qv::UiMessageHandler {
 public:
  intptr_t OnMessage(const qv::Message& message) override;
  void SetDocument(CNifDoc* doc);

  struct Seen {
    UINT code;
    intptr_t value;  // the string id or the place's unique id
    std::string text;
    bool onOwnerThread;
  };
  std::vector<Seen> seen() const;
  int count(UINT code) const;

 private:
  mutable std::mutex mutex_;
  CNifDoc* doc_ = nullptr;
  std::vector<Seen> seen_;
};

class RecordingView : public DocumentView {
 public:
  struct Hint {
    uint32_t hint;
    HintObject object;
  };
  void OnHint(uint32_t hint, const HintObject& object) override { hints.push_back({hint, object}); }
  int count(uint32_t hint) const;
  std::vector<Hint> hints;
};

class DocFixture {
 public:
  DocFixture();
  ~DocFixture();

  // The place tree: the root and, below it, a conference folder of the
  // forum FABC with the rooms 3 and 4 (indexes 1, 2 and 3).
  void BuildTree();
  CItem* Place(int treeIndex) { return doc.GetPlaceTree().GetAt(treeIndex); }
  std::string UserFile(const std::string& name) const { return folder + "/" + name; }
  // The texts of the log, oldest first.
  std::vector<std::string> EventTexts() const;
  bool HasEvent(UINT id, const std::string& argument) const;
  bool HasEvent(UINT id) const;

  TempDir dir;
  std::string folder;
  RecordingUi ui;
  StoreRouter router;
  qv::HeadlessUiChannel channel;
  CNifDoc doc;
  RecordingView view;
};

}  // namespace qvtest

namespace qvtest {

// Appends an entry with its body the way the patrol does: the body goes to
// the end of the body file, the record gets its offset, size and lines.
// Returns the new index, or -1 when the body could not be written.
int AppendWithBody(CItemArray& list, int number, const std::string& body, int kind = KIND_MESSAGE, int parent = 0);

}  // namespace qvtest
