// A place's list held through the document's cache for one patrol step, with
// its body file when the step opens it; both are given back when the step
// ends, whichever way it leaves.
#pragma once

#include <string>

#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

class HeldPlaceList {
 public:
  HeldPlaceList(PatrolDocument& doc, CItem* place) : doc_(doc), list_(place ? doc.OpenPlaceList(place) : nullptr) {}
  ~HeldPlaceList() {
    if (!list_) return;
    if (bodyOpen_) list_->CloseDataFile();
    doc_.ReleasePlaceList(list_);
  }
  HeldPlaceList(const HeldPlaceList&) = delete;
  HeldPlaceList& operator=(const HeldPlaceList&) = delete;

  CItemArray* operator->() const { return list_; }
  CItemArray* get() const { return list_; }
  explicit operator bool() const { return list_ != nullptr; }

  // The body file opened for appending: 0, or the list's code (-3 when it
  // cannot be opened). A second call keeps the file that is open.
  int OpenBody() {
    if (bodyOpen_) return 0;
    const int r = list_->OpenDataFile();
    bodyOpen_ = r == 0;
    return r;
  }
  // A reserved entry's text appended to the body file and its fields filled
  // in, the reservation cleared and the views told; -3 (nothing changed)
  // when the text could not be written.
  int StoreReservedText(CPatrolSession& session, int entry, const std::string& text, int lines, int patrol) {
    const int offset = list_->GetDataPosition();
    const int written = list_->WriteDataString(text);
    if (written < 0) return -3;
    CItem item;
    item.m_nOffset = offset;
    item.m_nSize = written;
    item.m_nLines = lines;
    item.m_nPatrol = patrol;
    CItemRecord rec;
    rec.m_pItem = &item;
    rec.m_nIndex = entry;
    rec.m_dwMask = ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_PATROL;
    list_->UpdateItem(&rec);
    list_->ClearReservation(entry);
    session.NotifyEntryChanged(list_, entry);
    return 0;
  }

 private:
  PatrolDocument& doc_;
  CItemArray* list_;
  bool bodyOpen_ = false;
};
