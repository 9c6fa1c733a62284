/*
 * Adapts a CNifDoc and a CNifLine to the frame's document interface. Most calls pass straight to
 * the document; the end of a session also goes to the line, and two optional callbacks let the
 * owner react to staying online and to a session's end. Text flows the other way through the
 * sender installed in the constructor, from the document to the line.
 */
#include "shell/core/NifDocFrameDocument.h"

#include "line/NifLine.h"
#include "store/NifDoc.h"

NifDocFrameDocument::NifDocFrameDocument(CNifDoc& doc, CNifLine& line)
    : doc_(doc), line_(line), resolver_(doc.GetPlaceTree(), *this) {
  // The lambda captures this, so it must not outlive the object; the destructor takes it out
  // again.
  doc_.SetLineSender([this](std::string_view text) { line_.SendString(text); });
}

NifDocFrameDocument::~NifDocFrameDocument() { doc_.SetLineSender(nullptr); }

intptr_t NifDocFrameDocument::OpenMailTextFile(int kind) { return doc_.OpenMailTextFile(kind); }

void NifDocFrameDocument::OnItemPosted(CItemRecord* request) { doc_.OnItemPosted(request); }

void NifDocFrameDocument::OnDeleteItemRequest(CItemRecord* request) { doc_.OnDeleteItemRequest(request); }

intptr_t NifDocFrameDocument::BeginSendItem(CItemRecord* request) { return doc_.BeginSendItem(request); }

intptr_t NifDocFrameDocument::NextSendLine() { return doc_.NextSendLine(); }

// The document takes the output first, so the two arguments change places.
int NifDocFrameDocument::ResolveDestinations(std::string_view list, std::string* out) {
  return doc_.ResolveDestinations(out, list);
}

uint32_t NifDocFrameDocument::GetDocumentSerial() const { return doc_.GetDocumentSerial(); }

void NifDocFrameDocument::UpdateAllViews(uint32_t hint, const HintObject& object) { doc_.UpdateAllViews(hint, object); }

void NifDocFrameDocument::AddEvent(UINT id) { doc_.AddEvent(id); }

void NifDocFrameDocument::AddEventFormatted(UINT id, std::string_view argument) {
  doc_.AddEventFormatted(id, argument);
}

void NifDocFrameDocument::ActivateTerminal() {
  if (onStayOnline) onStayOnline();
}

// The line is told first, so the callback runs after the line has handled the end of the session.
void NifDocFrameDocument::OnSessionEnded() {
  line_.OnSessionEnded();
  if (onSessionEnded) onSessionEnded();
}

void NifDocFrameDocument::BeginPatrolRecord() { doc_.BeginPatrolRecord(); }

intptr_t NifDocFrameDocument::TakeChangedPassword(std::string_view password) {
  return doc_.TakeChangedPassword(password) ? 1 : 0;
}

CItemArray* NifDocFrameDocument::OpenList(CItem* place) { return doc_.OpenPlaceList(place); }

// Entry notices for a list nobody holds open concern no view: they need no load.
CItemArray* NifDocFrameDocument::AcquireOpenList(CItem* place) { return doc_.AcquireOpenPlaceList(place); }

void NifDocFrameDocument::ReleaseList(CItemArray* list) { doc_.ReleasePlaceList(list); }

void NifDocFrameDocument::SortReceivedMail(bool thisPatrolOnly) {
  doc_.SortReceivedMail(thisPatrolOnly ? TRUE : FALSE);
}
