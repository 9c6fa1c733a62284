#include "textview/core/MessageTemplate.h"

#include <sys/stat.h>

#include <cstring>

#include "store/DbcsText.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/PathNames.h"
#include "textview/core/ComDoc.h"

namespace {

std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The first line of a text that may hold several joined by "\n".
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

int64_t FileSize(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<int64_t>(st.st_size);
}

// Their name, title and time from an entry of a list; the list's own head is
// no entry.
void TakeEntry(CTemplateFields* f, const CItemArray& list, int index, bool withIdAndNumber) {
  f->m_strTheirName = list.GetName(index);
  f->m_strTheirTitle = list.GetTitle(index);
  f->m_timeTheirs = list.GetTime(index);
  if (withIdAndNumber) {
    f->m_strTheirID = list.GetUserID(index);
    f->m_nTheirNumber = list.GetNumber(index);
  }
}

}  // namespace

CTemplateFields CollectTemplateFields(CNifDoc& document, const CItemRecord& request, int splitRow) {
  CTemplateFields f;
  f.m_nSplitRow = splitRow;
  const CItem* item = request.m_pItem;
  f.m_strMyName = CopyTextDbcsSafe(
      std::string_view(request.m_szText, strnlen(request.m_szText, sizeof request.m_szText)), ITEM_NAME_SIZE + 1);
  f.m_strMyID = document.m_strUserID;
  if (!item) return f;
  f.m_timeCreated = item->m_time;
  f.m_strTitle = FieldText(item->m_szTitle, sizeof item->m_szTitle);
  f.m_strFilePath = FirstLine(item->m_strFilePath);
  f.m_strFileName = GetFileNamePart(f.m_strFilePath);
  f.m_strFileNameUpper = ToUpperDbcs(f.m_strFileName);
  f.m_strFileName83 = FormatName83(f.m_strFileNameUpper);
  if (item->m_nKind == KIND_UPLOAD) f.m_strSearchKey = item->m_strUserID;
  f.m_nFileSize = FileSize(f.m_strFilePath);

  if (item->m_nKind == KIND_MAIL_TO_SEND || item->m_nKind == KIND_MAIL_TO_FORWARD) {
    // The mail answered or forwarded is the parent of the shortcut placed
    // under it; the destination is theirs.
    f.m_nTheirNumber = 0;
    f.m_strTheirID = item->m_strUserID;
    int place = -1;
    int entry = -1;
    if (document.FindShortcutOf(&place, &entry, item)) {
      if (CItemArray* list = document.OpenPlaceListAt(place)) {
        const int parent = list->GetParent(entry);
        if (parent >= 1 && parent < list->GetCount() && parent != entry) TakeEntry(&f, *list, parent, false);
        document.ReleasePlaceList(list);
      }
    }
    return f;
  }
  // A comment answers its parent entry; a top-level entry's parent is the
  // list's head, which is no message.
  if (const CItemArray* list = request.m_pList) {
    const int parent = item->m_nParent;
    if (parent >= 1 && parent < list->GetCount() && parent != request.m_nIndex && list->GetAt(parent) != item)
      TakeEntry(&f, *list, parent, true);
  }
  return f;
}

int ApplyMessageTemplate(CNifDoc& document, const CItemRecord& request, CComDoc& composition) {
  composition.DetachTemplate();
  const CItem* item = request.m_pItem;
  if (!item) return 0;
  int splitRow = 0;
  auto* templateDoc = dynamic_cast<CComDoc*>(document.GetTemplateDoc(item->m_nTemplate, &splitRow));
  if (!templateDoc || templateDoc == &composition) return 0;
  const CTemplateFields fields = CollectTemplateFields(document, request, splitRow);
  composition.AttachTemplate(templateDoc, &fields, item->m_nTemplate);
  const int header = composition.GetTemplateHeaderCount();
  return header < composition.GetParagraphCount() ? composition.GetParagraph(header).GetFirstRow() : 0;
}
