// Labelled stand-ins for the browser's four panes: they keep what the frame
// asked of them (lists shown, resets, compositions attached) and select
// places and entries through the frame as the real trees do.
#pragma once

#include <QLabel>

#include <functional>

#include "shell/gui/BrowserPanes.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/SplitterFrame.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"

namespace standin {

// Gives the frame labels to act as its panes, so that a test can drive the choice of places and
// entries without real trees or message text. A choice starts in a pane and ends in the frame:
// SelectPlace looks the place up and hands it to SetCurrentPlace, while SelectEntry checks its
// index against the list last given to ShowList and hands it to LoadMessage. The message and
// enclosure labels count their calls in public fields for the test to read. The factories pick a
// pane by its code, and each pane keeps a plain reference to the frame, which has to outlive its
// use.
class Pane : public QLabel {
 public:
  Pane(const QString& text, CSplitterFrame& frame) : QLabel(text), frame_(frame) {
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Box);
    setMinimumSize(1, 1);  // a tree pane can be dragged narrow
  }

 protected:
  CSplitterFrame& frame_;
};

// The list is a borrowed pointer: nothing here opens or releases it, so the test has to keep it
// alive while a browser shows it.
struct Place {
  std::string id;
  int kind = 6;
  CItemArray* list = nullptr;
  QString title;
};

class PlacePane final : public Pane, public PlacePaneApi {
 public:
  PlacePane(CSplitterFrame& frame, std::function<const Place*(int)> places)
      : Pane(QString::fromUtf8("場所ﾂﾘｰ"), frame), places_(std::move(places)) {}
  int GetCaretPlace() const override { return caret_; }
  QString GetCaretTitle() const override {
    const Place* p = places_ ? places_(caret_) : nullptr;
    return p ? p->title : QString();
  }
  // An index the lookup does not know, or an empty lookup function, gives false and leaves caret
  // and frame as they were.
  bool SelectPlace(int treeIndex) override {
    const Place* p = places_ ? places_(treeIndex) : nullptr;
    if (!p) return false;
    // Set before the frame is told, so that a GetCaretPlace made during SetCurrentPlace already
    // gives the new index.
    caret_ = treeIndex;
    frame_.SetCurrentPlace(p->id, p->kind, 0, p->list, treeIndex);
    return true;
  }

 private:
  std::function<const Place*(int)> places_;
  int caret_ = -1;
};

class SubjectPane final : public Pane, public SubjectPaneApi {
 public:
  explicit SubjectPane(CSplitterFrame& frame) : Pane(QString::fromUtf8("題名ﾂﾘｰ"), frame) {}
  void ShowList(CItemArray* list) override { list_ = list; }
  bool SelectEntry(int index) override {
    // With three entries 0 to 2 pass; without a list every index is refused.
    if (!list_ || index < 0 || index >= list_->GetCount()) return false;
    caret_ = index;
    frame_.LoadMessage(index);
    return true;
  }
  int GetCaretEntry() const override { return caret_; }
  void StoreOptions(CBrowserState& state) const override {
    if (sortKey >= 0) state.m_nSubjectSortKey = sortKey;
  }
  int sortKey = -1;  // -1: leaves the state's option alone
  CItemArray* list_ = nullptr;
  int caret_ = -1;
};

class MessagePane final : public Pane, public MessagePaneApi {
 public:
  explicit MessagePane(CSplitterFrame& frame) : Pane(QString::fromUtf8("ﾒｯｾｰｼﾞ ﾍﾟｲﾝ"), frame) {}
  void ResetToLine(int line) override {
    ++resets;
    lastLine = line;
  }
  void AttachComposition(ComposedDocument* c) override {
    ++attaches;
    composition = c;
  }
  void DetachComposition() override {
    ++detaches;
    composition = nullptr;
  }
  int resets = 0, lastLine = -1, attaches = 0, detaches = 0;
  ComposedDocument* composition = nullptr;
};

class EnclosurePane final : public Pane, public EnclosurePaneApi {
 public:
  explicit EnclosurePane(CSplitterFrame& frame) : Pane(QString::fromUtf8("添付ﾌｧｲﾙ"), frame) {}
  void Refill() override { ++refills; }
  int refills = 0;
};

class Factory final : public BrowserPaneFactory {
 public:
  // Copied into each place pane as it is made, so it has to be set before the browser opens.
  std::function<const Place*(int)> places;
  bool failMessage = false;
  std::function<QWidget*(CSplitterFrame&)> makeMessage;  // a real message pane in place of the stand-in
  QWidget* MakePane(int code, CSplitterFrame& frame) override {
    switch (code) {
      case kPlacePane: return new PlacePane(frame, places);
      case kSubjectPane: return new SubjectPane(frame);
      case kMessagePane:
        // makeMessage wins: failMessage counts only while this function is empty.
        if (makeMessage) return makeMessage(frame);
        return failMessage ? nullptr : new MessagePane(frame);
      default: return new EnclosurePane(frame);
    }
  }
};

// Null when the message view is of another class, such as one that makeMessage built.
inline MessagePane* MessageOf(CSplitterFrame& f) { return dynamic_cast<MessagePane*>(f.GetMessageView()); }

// Browsers with the real place tree over the document (images may be null)
// and stand-ins for the other three panes.
class PlaceTreePanes final : public BrowserPaneFactory {
 public:
  explicit PlaceTreePanes(CNifDoc& doc, const ImageLists* images = nullptr) : doc_(doc), images_(images) {}
  QWidget* MakePane(int code, CSplitterFrame& frame) override {
    switch (code) {
      case kPlacePane: return new CPlaceView(doc_, frame, images_);
      case kSubjectPane: return new SubjectPane(frame);
      case kMessagePane: return new MessagePane(frame);
      default: return new EnclosurePane(frame);
    }
  }

 private:
  CNifDoc& doc_;
  const ImageLists* images_;
};

}  // namespace standin
