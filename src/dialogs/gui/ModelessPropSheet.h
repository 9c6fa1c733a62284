// The properties window's sheet: one page object per page class, made once
// through a registry that each page family fills (a class not yet built is
// left out of the set), and the page set chosen for what a view shows.
// Edits go into the shown entry through a CPropertyTarget.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "dialogs/core/PropertyPages.h"
#include "dialogs/core/PropertyTarget.h"
#include "dialogs/gui/kit/ModelessSheet.h"
#include "store/DocumentView.h"

class CModelessPropSheet;
class CNifDoc;
struct CItemRecord;

// A page of the properties window.
class CPropertyItemPage : public CMyPropertyPage {
 public:
  using CMyPropertyPage::CMyPropertyPage;
  // Takes the shown entry's values (the page moves them into its controls
  // when it is active, or at its next activation).
  virtual void Fill(CModelessPropSheet& sheet) { (void)sheet; }
  // Moves the values into the controls (the active page after a fill).
  virtual void Refresh() {}
  // A destination page appends an address-book ID; false for any other.
  virtual bool AppendAddress(const std::string& id) {
    (void)id;
    return false;
  }
  bool IsFilled() const { return filled_; }
  void SetFilled(bool filled) { filled_ = filled; }

 private:
  bool filled_ = false;
};

// The page shown when nothing with properties is selected.
class CPropNone final : public CPropertyItemPage {
 public:
  static constexpr UINT kTemplate = 20556;
  CPropNone();
  const gui::HelpIdPair* GetHelpIds() const override;
};

// It watches the document's hints while it shows one of its entries.
class CModelessPropSheet final : public CMyModelessSheet, public DocumentView {
 public:
  using PageMaker = std::function<CPropertyItemPage*()>;
  // Later page families register theirs before the window is made.
  static void RegisterPage(PropPage kind, PageMaker maker);
  // Whether the advanced options are on (the command line's "z").
  static void SetAdvancedOptions(bool on);
  static bool AdvancedOptionsOn();

  // document: the open user's document at the time of each request.
  CModelessPropSheet(QWidget* frame, QWidget* parent, std::function<CNifDoc*()> document, qv::UiChannel* channel);
  ~CModelessPropSheet() override;

  void ShowItemProperties(const CItemRecord* request, QWidget* callerFrame);
  void InsertAddress(const std::string& id);
  // The shown entry went away (deleted, its list reset or released): the
  // sheet shows that nothing has properties.
  void Revalidate();
  void OnHint(uint32_t hint, const HintObject& object) override;

  int ShownKey() const { return shownKey_; }
  PropPage MainPage() const { return mainPage_; }
  CPropertyItemPage* PageOf(PropPage kind) const;
  CPropertyTarget& Target() { return target_; }
  // The document of the last request (null before one, or without a user).
  CNifDoc* Document() const { return targetDoc_; }
  // The frame's title after the last fill (tests).
  QString FrameTitle() const;

 private:
  void AddPageOf(PropPage kind);
  void SetTitleWord(UINT word);

  QWidget* frame_;
  std::function<CNifDoc*()> document_;
  CPropertyTarget target_;
  CNifDoc* targetDoc_ = nullptr;
  CNifDoc* watched_ = nullptr;  // the document this sheet is a view of
  std::map<PropPage, CPropertyItemPage*> pages_;
  int shownKey_ = 256;
  PropPage mainPage_ = PropPage::None;
  bool reservePage_ = false;
  QString title_;
};

// The maker of the properties window's sheet for the floating frame.
void RegisterPropertiesWindow(std::function<CNifDoc*()> document);
