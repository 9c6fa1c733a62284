/*
 * Answers the message pane's questions and requests on behalf of the browser frame that holds it.
 * Many calls go straight to CSplitterFrame; others reach its subject or place view through a
 * dynamic_cast and give a plain false or empty answer when that view is not there. MakeMessagePane
 * ties a pane to its frame through one of these objects, which holds no state but the frame
 * reference.
 */
#include "shell/gui/MessagePaneFrame.h"

#include "shell/gui/PlaceView.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/base/GuiText.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"

int SplitterMsgPaneFrame::GetDisplayMode() const { return frame_.GetDisplayMode(); }
// Null when the frame has no composition or when it is of another type.
CComDoc* SplitterMsgPaneFrame::GetComposition() const { return dynamic_cast<CComDoc*>(frame_.GetComposition()); }
bool SplitterMsgPaneFrame::IsEditingTemplate() const { return frame_.IsEditingTemplate(); }
std::string SplitterMsgPaneFrame::GetLine(int line) const { return frame_.GetLine(line); }
int SplitterMsgPaneFrame::GetLineCount() const { return frame_.GetLineCount(); }

void SplitterMsgPaneFrame::MoveCaret(int* outColumn, int* outLine, int column, int line, int pageSize,
                                     UINT command) const {
  frame_.MoveCaret(outColumn, outLine, column, line, pageSize, command);
}

void SplitterMsgPaneFrame::ClampPosition(int* outColumn, int* outLine, int column, int line,
                                         TextPosition* position) const {
  frame_.ClampPosition(outColumn, outLine, column, line, position);
}

void SplitterMsgPaneFrame::StoreCompositionLineCount() { frame_.StoreCompositionLineCount(); }
void SplitterMsgPaneFrame::LoadMessage(int index) { frame_.LoadMessage(index); }

bool SplitterMsgPaneFrame::IsCurrentEntry(const CItem* place, int index) const {
  const CNifDoc* doc = frame_.Document();
  // The index alone is not enough, because the same number can occur in another place. The frame
  // must have a tree position as well, which is then resolved to its place item and compared by
  // pointer.
  if (!doc || !place || index < 0 || index != frame_.GetCurrentIndex() || frame_.GetTreeIndex() < 0) return false;
  return doc->GetPlaceItem(frame_.GetTreeIndex()) == place;
}

int SplitterMsgPaneFrame::GetCurrentIndex() const { return frame_.GetCurrentIndex(); }
void SplitterMsgPaneFrame::ActivatePane(int code) { frame_.ActivatePane(code); }
bool SplitterMsgPaneFrame::HasEnclosurePane() const { return frame_.GetEnclosureView() != nullptr; }

void SplitterMsgPaneFrame::ClearItemTemplate() {
  CItemArray* list = frame_.GetCurrentPlace();
  const int index = frame_.GetCurrentIndex();
  // The current index can be negative or lie past the end of the list, so it is checked against
  // both bounds before the entry's template is set to 0.
  if (list && index >= 0 && index < list->GetCount()) list->SetTemplate(index, 0);
}

// The subject tree's reservation cycling for its caret entry (F9 in the pane).
bool SplitterMsgPaneFrame::ToggleReservation() {
  auto* subject = dynamic_cast<CSubView*>(frame_.GetSubjectView());
  // With no subject view the answer is false and nothing is cycled.
  return subject && subject->CycleReservation(subject->GetCaretIndex());
}

bool SplitterMsgPaneFrame::HasReservationToggle() const {
  // Makes the same cast as ToggleReservation, so the pane can ask beforehand whether there is a
  // view to do the work.
  return dynamic_cast<CSubView*>(frame_.GetSubjectView()) != nullptr;
}

std::string SplitterMsgPaneFrame::CurrentTitle() const {
  auto* subject = dynamic_cast<CSubView*>(frame_.GetSubjectView());
  // An empty string is returned both when there is no subject view and when the title can't be
  // converted to CP932.
  return subject ? gui::ToCp932(subject->GetCurrentTitle()).value_or(std::string()) : std::string();
}

bool SplitterMsgPaneFrame::UpdateCommand(gui::CmdUI& ui) {
  // False here means that the frame doesn't have the command, so ui is left as it was.
  if (!frame_.HasCommand(ui.id)) return false;
  return frame_.OnUpdateCommand(ui);
}

void SplitterMsgPaneFrame::RunCommand(UINT id) {
  // An id the frame doesn't have is dropped without any effect.
  if (frame_.HasCommand(id)) frame_.OnCommand(id);
}

bool SplitterMsgPaneFrame::OnSpaceKey(UINT flags) { return frame_.OnSpaceKey(flags); }

bool SplitterMsgPaneFrame::SelectLibrary(int library) {
  auto* place = dynamic_cast<CPlaceView*>(frame_.GetPlaceView());
  // False when the frame has no place view; otherwise the view's own answer is passed back.
  return place && place->GoToForumRoom(library, true);
}

void SplitterMsgPaneFrame::ReserveDownload(int file) { frame_.ReserveDownload(file); }
void SplitterMsgPaneFrame::JumpToNumber(int number) { frame_.JumpToNumber(number); }

void SplitterMsgPaneFrame::ReserveMail(bool newMail, bool binary, const std::string& destination) {
  frame_.ReserveMail(newMail, binary, destination);
}

CMsgView* MakeMessagePane(CSplitterFrame& frame) {
  // The link comes first because the pane's constructor takes it by reference. It then becomes a
  // child object of the pane, and Qt deletes children in the QObject destructor, after the pane's
  // own destructor has run, so the pane can still use the link there. The frame is only referenced
  // and must outlive both.
  auto* link = new SplitterMsgPaneFrame(frame);
  auto* pane = new CMsgView(*link, frame.Document());
  link->setParent(pane);
  return pane;
}
