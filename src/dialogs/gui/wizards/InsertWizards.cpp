#include "dialogs/gui/wizards/InsertWizards.h"

#include "dialogs/gui/kit/WizardSheet.h"
#include "dialogs/gui/wizards/ForumReserve.h"
#include "dialogs/gui/wizards/NewForum.h"
#include "dialogs/gui/wizards/PatioPages.h"
#include "shell/gui/InsertWizardHooks.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/NifDoc.h"

namespace {

constexpr UINT kIdsInsertForum = 1081;

}  // namespace

InsertWizardResources ProgramWizardResources() {
  InsertWizardResources resources;
  if (CQuorvelApp* app = CQuorvelApp::Instance()) {
    resources.programFolder = app->GetProgramFolder();
    resources.images = app->m_images.get();
  }
  return resources;
}

int RunInsertForumWizard(CNifDoc& doc, int parent, QWidget* owner, const InsertWizardResources& resources) {
  const ImageLists* images = resources.images;
  CNewForum list(doc, resources.programFolder, images ? &images->placeTree : nullptr);
  CForumReserve reserve(doc, images ? &images->reservationState : nullptr);
  CWizardSheet sheet(kIdsInsertForum, owner);
  sheet.AddPage(&list);
  sheet.AddPage(&reserve);
  if (sheet.DoModal() != QDialog::Accepted) return -1;
  return doc.InsertForum(parent, {list.m_strShortName, list.m_strName, reserve.HandleName(), reserve.Reservations()});
}

int RunInsertPatioWizard(CNifDoc& doc, int parent, BOOL homeParty, QWidget* owner,
                         const InsertWizardResources& resources) {
  const ImageLists* images = resources.images;
  CPatioEntry entry(doc, homeParty != FALSE);
  CPatioReserve reserve(doc, images ? &images->reservationState : nullptr, homeParty != FALSE);
  CWizardSheet sheet(QString(), owner);
  sheet.AddPage(&entry);
  sheet.AddPage(&reserve);
  if (sheet.DoModal() != QDialog::Accepted) return -1;
  return doc.InsertPatioOrHomeParty(
      parent, homeParty,
      {entry.m_strId, entry.m_strName, entry.m_strPassword, reserve.m_strHandleName, reserve.m_nReserve});
}

void RegisterInsertWizards() {
  InsertWizardHooks hooks;
  hooks.forum = [](CNifDoc& doc, int parent, QWidget* owner) {
    return RunInsertForumWizard(doc, parent, owner, ProgramWizardResources());
  };
  hooks.patioOrHomeParty = [](CNifDoc& doc, int parent, BOOL homeParty, QWidget* owner) {
    return RunInsertPatioWizard(doc, parent, homeParty, owner, ProgramWizardResources());
  };
  SetInsertWizardHooks(std::move(hooks));
}
