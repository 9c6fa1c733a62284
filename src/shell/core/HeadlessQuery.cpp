/*
 * Forgets the old result before asking for a search, and ends the query before storing the new
 * one.
 */
#include "shell/core/HeadlessQuery.h"

#include "store/NifDoc.h"

bool HeadlessQueryDriver::Start(qv::UiChannel* channel) {
  result_.reset();
  return doc_.StartQuery(channel);
}

void HeadlessQueryDriver::Abort() { doc_.AbortQuery(); }

void HeadlessQueryDriver::OnQueryDone(intptr_t result) {
  doc_.EndQuery();
  result_ = result;
}
