// The two pages of the patio and home-party wizard: the place's name, id and
// password, then its reservation and the handle name to use there.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/gui/kit/PropertyPage.h"

class CNifDoc;
class ImageStrip;
class QLineEdit;
class ReserveCombo;

// The page keeps a reference to the document, which therefore has to outlive it.
class CPatioEntry final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplateId = 20553;
  static constexpr int kIdName = 112;
  static constexpr int kIdId = 113;
  static constexpr int kIdPassword = 114;

  CPatioEntry(CNifDoc& doc, bool homeParty);

  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;

  // CP932 bytes, refreshed on each text change and again when the page is left; empty when blank
  // or not convertible.
  std::string m_strName;
  std::string m_strPassword;
  std::string m_strId;
  int m_bHomeParty = 0;

 private:
  // Copies the edits into the members and enables Next only when all three are non-empty.
  void ReadAndSetButtons();

  CNifDoc& doc_;
  QLineEdit* name_;
  QLineEdit* id_;
  QLineEdit* password_;
};

class CPatioReserve final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplateId = 20610;
  static constexpr int kIdHandleName = 193;
  static constexpr int kIdReserve = 182;

  CPatioReserve(CNifDoc& doc, const ImageStrip* stateImages, bool homeParty);

  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnWizardFinish() override;
  ReserveCombo* List() const { return list_; }

  // Empty until OnWizardFinish fills it, and empty afterwards when the usual handle name is to be
  // used.
  std::string m_strHandleName;
  int m_bHomeParty = 0;
  // The id of the chosen definition, not its row in the list; 0 for no reservation.
  int32_t m_nReserve = 0;

 private:
  CNifDoc& doc_;
  QLineEdit* handle_;
  // Created as a child of the page's group box, so Qt deletes it with the page.
  ReserveCombo* list_;
};
