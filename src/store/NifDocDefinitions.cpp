// The definitions sheet's copy-in and hand-back.
#include "store/DefinitionsCopy.h"
#include "store/KindMaps.h"
#include "store/NifDoc.h"
#include "store/ViewHints.h"

namespace {

CNifDoc::DefinitionsSheet& SheetRunner() {
  static CNifDoc::DefinitionsSheet runner;
  return runner;
}

}  // namespace

// The entries are cloned, so changes to one array do not reach the other. The two must be
// different objects, because the target is emptied before the source is read. The next ID is
// copied as well, so that entries added to the copy carry on the source's numbering.
void CopyReserveArray(const CReserveArray& from, CReserveArray& to) {
  to.RemoveAll();
  for (int i = 0; i < from.GetCount(); ++i)
    if (const CReserve* r = from.GetAt(i)) to.Append(std::make_unique<CReserve>(*r));
  to.m_nNextId = from.m_nNextId;
}

// Fills the copy that the sheet edits, so the document stays unchanged until HandDefinitionsBack.
// A kind without a table gets an empty array.
void CNifDoc::CopyDefinitionsIn(DefinitionsCopy& copy, int startKind) {
  for (int k = 0; k < DefinitionsCopy::kReserveKinds; ++k) {
    copy.reserves[static_cast<size_t>(k)].RemoveAll();
    if (CReserveArray* table = GetReserveArrayForKind(ReserveKindToPlaceKind(k)))
      CopyReserveArray(*table, copy.reserves[static_cast<size_t>(k)]);
  }
  copy.startKind = startKind < 0 ? -1 : PlaceKindToReserveKind(startKind);
  // Row 0 stands for no template. It also keeps rows equal to indexes of the template list, whose
  // entries start at 1.
  copy.templateTitles.assign(1, std::string());
  copy.templateNumbers.assign(1, 0);
  if (CItemArray* list = OpenTemplateList()) {
    for (int i = 1; i < list->GetCount(); ++i) {
      copy.templateTitles.push_back(list->GetTitle(i));
      copy.templateNumbers.push_back(list->GetNumber(i));
    }
    ReleaseTemplateList(list);
  }
  for (size_t u = 0; u < copy.templateChoices.size(); ++u) {
    int row = 0;
    const int number = m_nDefaultTemplates[u];
    // The document stores a template's number, the sheet a row. With numbers {0, 12, 7} a default
    // of 7 becomes row 2; a default of 0, or one whose template is gone, becomes row 0.
    for (size_t i = 1; number != 0 && i < copy.templateNumbers.size(); ++i)
      if (copy.templateNumbers[i] == number) {
        row = static_cast<int>(i);
        break;
      }
    copy.templateChoices[u] = row;
    copy.openProperties[u] = m_bOpenProperties[u];
  }
  copy.keys = m_accelerators;
}

// The reverse of CopyDefinitionsIn, and it uses the copy up: the reserve entries and keys are
// moved out of it, so it can be handed back only once. A row of 0 or outside the list is stored as
// template number 0.
void CNifDoc::HandDefinitionsBack(DefinitionsCopy& copy) {
  for (size_t u = 0; u < copy.templateChoices.size(); ++u) {
    const int row = copy.templateChoices[u];
    m_nDefaultTemplates[u] = row > 0 && static_cast<size_t>(row) < copy.templateNumbers.size()
                                 ? copy.templateNumbers[static_cast<size_t>(row)]
                                 : 0;
    m_bOpenProperties[u] = copy.openProperties[u] ? TRUE : FALSE;
  }
  {
    // A patrol reading a table meanwhile sees the old one or the new one.
    std::unique_lock lock(m_reserveTablesLock);
    for (int k = 0; k < DefinitionsCopy::kReserveKinds; ++k) {
      CReserveArray* table = GetReserveArrayForKind(ReserveKindToPlaceKind(k));
      if (!table) continue;
      CReserveArray& from = copy.reserves[static_cast<size_t>(k)];
      // Taking entry 0 each time keeps the order of the copy.
      table->RemoveAll();
      while (from.GetCount() > 0) table->Append(from.RemoveAt(0));
      table->m_nNextId = from.m_nNextId;
    }
  }
  m_accelerators = std::move(copy.keys);
  // A moved-from container has an unspecified content, so it is emptied explicitly.
  copy.keys.clear();
  RebuildAccelerators();
  SetModifiedFlag();
  UpdateAllViews(HINT_PRIORITIES_CHANGED, HintObject{});
}

void CNifDoc::SetDefinitionsSheet(DefinitionsSheet sheet) { SheetRunner() = std::move(sheet); }
bool CNifDoc::HasDefinitionsSheet() { return static_cast<bool>(SheetRunner()); }

// False means either that no sheet is registered or that it was not confirmed. The page is
// remembered in the second case too, but the definitions change only on true.
bool CNifDoc::EditDefinitions(int startPage, int startKind) {
  if (!SheetRunner()) return false;
  DefinitionsCopy copy;
  CopyDefinitionsIn(copy, startKind);
  int page = startPage;
  const bool ok = SheetRunner()(copy, page);
  m_nDefinitionsPage = page;
  if (ok) HandDefinitionsBack(copy);
  return ok;
}
