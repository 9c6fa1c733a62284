/*
 * Makes the pane widget that a browser frame asks for by code, over the frame's document; without
 * a document, or for an unknown code, the frame gets null.
 */
#include "shell/gui/BrowserViews.h"

#include "shell/gui/EnclosureView.h"
#include "shell/gui/MessagePaneFrame.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"

QWidget* BrowserViews::MakePane(int code, CSplitterFrame& frame) {
  CNifDoc* doc = frame.Document();
  if (!doc) return nullptr;
  switch (code) {
    case kPlacePane: return new CPlaceView(*doc, frame, images_);
    case kSubjectPane: return new CSubView(*doc, frame, images_);
    case kMessagePane: return MakeMessagePane(frame);
    case kEnclosurePane: return new CEnclosureView(*doc, frame);
    default: return nullptr;
  }
}
