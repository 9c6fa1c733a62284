// The place tree's insert commands that run a wizard: a forum, a home party
// or a patio, into its kind's fixed folder when that option is on.
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/gui/InsertWizardHooks.h"
#include "shell/gui/PlaceView.h"
#include "store/Item.h"
#include "store/NifDoc.h"

namespace {

constexpr UINT kIdsFixedNotFolder = 1053;

}  // namespace

bool CPlaceView::CanInsertByWizard(UINT id) const {
  const InsertWizardHooks& hooks = GetInsertWizardHooks();
  if (!(id == kCmdForum ? static_cast<bool>(hooks.forum) : static_cast<bool>(hooks.patioOrHomeParty))) return false;
  if (doc_.IsAutoPatrol()) return false;
  return doc_.m_bInsertAtDefaultPosition || doc_.CanInsertPlaceAt(GetCaretPlace());
}

void CPlaceView::InsertByWizard(UINT id) {
  if (!CanInsertByWizard(id)) return qv::Ui().MessageBeep(0);
  int position = GetCaretPlace();
  if (doc_.m_bInsertAtDefaultPosition) {
    const int folder = InsertCommandFolder(id);
    if (doc_.GetPlaceKind(folder) == KIND_FOLDER) {
      SelectPlace(folder);
      position = folder;
    } else {
      qv::Ui().MessageBox(qv::LoadString(kIdsFixedNotFolder), MB_OK | MB_ICONINFORMATION);
    }
  }
  if (!doc_.CanInsertPlaceAt(position)) return qv::Ui().MessageBeep(0);
  const int place = RunInsertWizard(id, doc_, position, this);
  if (place < 0) return;
  ExpandItem(model_.IndexOfPlace(position));
  SelectPlace(place);
}
