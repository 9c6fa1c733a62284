// Filing received mail into the mail folders by the rules, and holding the
// folders' lists while many moves follow.
#include <map>

#include "platform/CmdUI.h"
#include "store/Assist.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"

namespace {

constexpr int kMailFolderIndex = 1;
constexpr int kReceivedMailIndex = 2;

struct MailFields {
  int kind = 0;
  int patrol = 0;
  DWORD flags = 0;
  std::string title, name, id;
};

bool ReadMail(CItemArray* list, int index, MailFields* out) {
  qv::CriticalSectionLock lock(list->m_csItems);
  const CItem* r = list->GetAt(index);
  if (!r) return false;
  out->kind = r->m_nKind;
  if (out->kind != KIND_RECEIVED_MAIL) return true;
  out->patrol = r->m_nPatrol;
  out->flags = r->GetFlags();
  out->title = r->m_szTitle;
  out->name = r->m_szName;
  out->id = r->m_strUserID;
  return true;
}

}  // namespace

int CNifDoc::FindAssistTarget(std::string_view title, std::string_view name, std::string_view id, DWORD kind) {
  for (const auto& rule : m_assistRules) {
    if (!rule || !rule->m_bEnabled || !rule->Matches(title, name, id, kind)) continue;
    if (rule->m_nFolder == 0) return -1;
    return m_placeTree.FindByLinkInTree(kMailFolderIndex, rule->m_nFolder);
  }
  return -1;
}

void CNifDoc::SortReceivedMail(BOOL thisPatrolOnly) {
  CItemArray* list = OpenPlaceListAt(kReceivedMailIndex);
  if (!list) return;
  const int patrol = GetPatrolCounter();
  // Each folder a mail goes to stays open for the run, also one whose list
  // did not exist before: it is not loaded and saved again for every mail.
  std::map<int, CItemArray*> targets;
  {
    // Every move cuts its body out of the received-mail body file: the cuts
    // wait for the end of the run and go in one pass.
    CItemArray::DeleteBatch batch(*list);
    for (int i = 0; i < list->GetCount();) {
      MailFields mail;
      if (!ReadMail(list, i, &mail)) break;
      if (mail.kind != KIND_RECEIVED_MAIL || (thisPatrolOnly && mail.patrol != patrol)) {
        ++i;
        continue;
      }
      const int target = FindAssistTarget(mail.title, mail.name, mail.id, CAssist::ContentKindOf(mail.flags));
      if (target >= 0 && !targets.count(target)) targets[target] = OpenOrCreatePlaceListAt(target);
      // A moved mail leaves its index to the next one.
      m_bDeferMoveSaves = true;
      const bool moved = target >= 0 && MoveMessage(kReceivedMailIndex, i, target) >= 0;
      m_bDeferMoveSaves = false;
      if (!moved) ++i;
    }
    // The copies reach the disk before the batch's end takes the originals.
    for (const auto& [index, target] : targets) SavePlaceList(target);
  }
  for (const auto& [index, target] : targets) ReleasePlaceList(target);
  if (!list->HasUnread(0)) SetPlaceUnread(m_placeTree.GetAt(kReceivedMailIndex), FALSE);
  ReleasePlaceList(list);
}

void CNifDoc::OpenAllMailFolders() {
  ReleaseAllMailFolders();
  const int count = GetPlaceCount();
  for (int i = 0; i < count; ++i) {
    if (GetPlaceKind(i) != KIND_MAIL_FOLDER) continue;
    if (CItemArray* list = OpenPlaceListAt(i)) m_heldMailFolders.push_back(list);
  }
}

void CNifDoc::ReleaseAllMailFolders() {
  std::vector<CItemArray*> held;
  held.swap(m_heldMailFolders);
  for (CItemArray* list : held) ReleasePlaceList(list);
}

void CNifDoc::OnSortReceivedMail() {
  if (IsAutoPatrol()) return;
  OpenAllMailFolders();
  SortReceivedMail(FALSE);
  ReleaseAllMailFolders();
}

void CNifDoc::OnUpdateSortReceivedMail(CCmdUI* ui) const { ui->Enable(!IsAutoPatrol()); }
