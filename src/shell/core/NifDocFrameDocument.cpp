#include "shell/core/NifDocFrameDocument.h"

#include "line/NifLine.h"
#include "store/NifDoc.h"

NifDocFrameDocument::NifDocFrameDocument(CNifDoc& doc, CNifLine& line)
    : doc_(doc), line_(line), resolver_(doc.GetPlaceTree(), *this) {}

uint32_t NifDocFrameDocument::GetDocumentSerial() const { return doc_.GetDocumentSerial(); }

void NifDocFrameDocument::UpdateAllViews(uint32_t hint, const HintObject& object) { doc_.UpdateAllViews(hint, object); }

void NifDocFrameDocument::AddEvent(UINT id) { doc_.AddEvent(id); }

void NifDocFrameDocument::AddEventFormatted(UINT id, std::string_view argument) {
  doc_.AddEventFormatted(id, argument);
}

void NifDocFrameDocument::ActivateTerminal() {
  if (onStayOnline) onStayOnline();
}

void NifDocFrameDocument::OnSessionEnded() {
  line_.OnSessionEnded();
  if (onSessionEnded) onSessionEnded();
}

void NifDocFrameDocument::BeginPatrolRecord() { doc_.BeginPatrolRecord(); }

intptr_t NifDocFrameDocument::TakeChangedPassword(std::string_view password) {
  return doc_.TakeChangedPassword(password) ? 1 : 0;
}

CItemArray* NifDocFrameDocument::OpenList(CItem* place) { return doc_.OpenPlaceList(place); }

void NifDocFrameDocument::ReleaseList(CItemArray* list) { doc_.ReleasePlaceList(list); }
