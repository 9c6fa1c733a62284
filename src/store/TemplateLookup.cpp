/*
 * Translates between template numbers, list indexes and combo-box positions. Each lookup opens the
 * list through the document for its own scope, and the guard's destructor releases it on every
 * return path. Index 0 serves as "not found", so the search begins at 1.
 */
#include "store/TemplateLookup.h"

#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/StoreDocument.h"

namespace {

// Holds the template list open for a scope.
class OpenTemplates {
 public:
  OpenTemplates() : doc_(GetOpenDocument()), list_(doc_ ? doc_->OpenTemplateList() : nullptr) {}
  ~OpenTemplates() {
    if (list_) doc_->ReleaseTemplateList(list_);
  }
  OpenTemplates(const OpenTemplates&) = delete;
  OpenTemplates& operator=(const OpenTemplates&) = delete;
  CItemArray* list() const { return list_; }

 private:
  // Must stay declared before list_, whose initializer uses it; members are initialized in
  // declaration order.
  StoreDocument* doc_;
  CItemArray* list_;
};

int IndexOfNumber(const CItemArray& list, int number) {
  const int count = list.GetCount();
  for (int i = 1; i < count; ++i)
    if (list.GetNumber(i) == number) return i;
  return 0;
}

}  // namespace

int FindTemplateIndex(int templateNumber) {
  if (templateNumber == 0) return 0;
  OpenTemplates templates;
  return templates.list() ? IndexOfNumber(*templates.list(), templateNumber) : 0;
}

int TemplateNumberAtComboIndex(int comboIndex) {
  OpenTemplates templates;
  // Tested before the fixed positions, so without a list even position 0 gives -1.
  if (!templates.list()) return -1;
  if (comboIndex == 0) return 0;
  if (comboIndex == 1) return -1;
  // Position 2 is list index 1, the first template.
  return templates.list()->GetNumber(comboIndex - 1);
}

int ComboIndexOfTemplateNumber(int templateNumber) {
  OpenTemplates templates;
  if (!templates.list()) return 1;
  if (templateNumber == 0) return 0;
  if (templateNumber == -1) return 1;
  // An unknown number gives index 0 and so position 1, the default template.
  return IndexOfNumber(*templates.list(), templateNumber) + 1;
}

BOOL TemplateQuotesSelection(int templateNumber) {
  StoreDocument* doc = GetOpenDocument();
  if (!doc) return FALSE;
  if (templateNumber == 0 || templateNumber == -1) return doc->GetDefaultTemplateQuote() ? TRUE : FALSE;
  OpenTemplates templates;
  if (!templates.list()) return FALSE;
  int index = IndexOfNumber(*templates.list(), templateNumber);
  return index > 0 && (templates.list()->GetFlags(index) & TEMPLATE_QUOTE) ? TRUE : FALSE;
}
