#include "store/NifDoc.h"

#include <thread>

#include "platform/UiChannel.h"
#include "store/QueryState.h"

CNifDoc::CNifDoc() : m_nSerial(qv::NewDocumentSerial()) {}

CNifDoc::~CNifDoc() {
  StopQuery();
  if (GetOpenDocument() == this) SetOpenDocument(nullptr);
  qv::CriticalSectionLock lock(m_csPlaceLists);
  m_mapPlaceLists.clear();
  m_orphanLists.clear();
  m_mapComposedDocs.clear();
  m_mapTemplateDocs.clear();
}

bool CNifDoc::IsUiThread() const {
  // Without an installed channel every thread counts as the UI thread: the
  // document is then used from one thread only (the command-line tool).
  return qv::MainFrameChannel().IsOwnerThread();
}

void CNifDoc::UpdateAllViews(uint32_t hint, const HintObject& object) {
  if (IsUiThread()) m_views.UpdateAllViews(hint, object);
}

void CNifDoc::Tell(const qv::PostedMessage& message) {
  // A synchronous call, unless a store lock is held: the UI thread may be
  // waiting for that lock.
  if (qv::HeldCriticalSections() > 0) {
    qv::MainFrameChannel().post(message);
  } else {
    qv::MainFrameChannel().send(qv::Message(message));
  }
}
