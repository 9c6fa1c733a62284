// The forum wizard's second page: the reservation of each of the forum's
// four sub-places and the handle name to use there. In the insert command
// it ends the wizard; in the new-user wizard it inserts the forum itself and
// goes back to the page that adds forums.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dialogs/gui/kit/PropertyPage.h"

class CNifDoc;
class ImageStrip;
class QLineEdit;
class ReserveCombo;

class CForumReserve final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplateId = 20609;
  static constexpr int kIdHandleName = 193;
  static constexpr int kIdNotices = 302;
  static constexpr int kIdBoard = 303;
  static constexpr int kIdConference = 304;
  static constexpr int kIdLibrary = 305;
  // The new-user wizard's page that adds forums.
  static constexpr UINT kAddForumsTemplateId = 20617;

  // newUserWizard: the page inserts the forum chosen on the sheet's page
  // listPage (a CNewForum) and returns to the add-forums page.
  CForumReserve(CNifDoc& doc, const ImageStrip* stateImages, bool newUserWizard = false, int listPage = 0);

  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  bool OnWizardFinish() override;

  const std::string& HandleName() const { return m_strHandleName; }
  // Announcements, bulletin board, conference rooms, libraries.
  const std::array<int32_t, 4>& Reservations() const { return m_nReserve; }
  ReserveCombo* List(int subPlace) const { return lists_[static_cast<size_t>(subPlace)]; }

  std::string m_strHandleName;
  std::array<int32_t, 4> m_nReserve{};
  int m_bNewUserWizard = 0;
  int m_nListPage = 0;

 private:
  void ReadChoices();

  CNifDoc& doc_;
  QLineEdit* handle_;
  std::array<ReserveCombo*, 4> lists_{};
};
