// A place's list held through the document's cache for one patrol step, with
// its body file when the step opens it; both are given back when the step
// ends, whichever way it leaves.
#pragma once

#include "patrol/PatrolDocument.h"
#include "store/ItemArray.h"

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

 private:
  PatrolDocument& doc_;
  CItemArray* list_;
  bool bodyOpen_ = false;
};
