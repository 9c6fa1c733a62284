// The browser display sheet "ﾌﾞﾗｳｻﾞ表示" of a browser frame: its layout, its
// place tree options and its subject tree options. OK gives the class-wide
// options the pages' values and either redoes this frame's trees or, for
// another layout, has the main window build the browser again.
#pragma once

#include "dialogs/core/CustomizeRules.h"
#include "dialogs/gui/kit/PropertyPage.h"

class CSplitterFrame;
class QButtonGroup;
class QCheckBox;

class CBrowserViewPage final : public CMyPropertyPage {
 public:
  explicit CBrowserViewPage(customize::BrowserDisplayValues& values);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;

 private:
  customize::BrowserDisplayValues& values_;
  QButtonGroup* layout_ = nullptr;
};

// A radio group and check boxes over one tree's options.
class CTreeOptionsPage : public CMyPropertyPage {
 public:
  struct Radio {
    int id;
    UINT text;
  };
  CTreeOptionsPage(UINT templateId, UINT captionId, int& order, std::vector<Radio> radios,
                   std::vector<std::pair<int*, Radio>> checks);
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;

 private:
  int& order_;
  std::vector<Radio> radios_;
  std::vector<std::pair<int*, Radio>> checks_;
  QButtonGroup* group_ = nullptr;
  std::vector<QCheckBox*> boxes_;
};

class CPlaceSortPage final : public CTreeOptionsPage {
 public:
  explicit CPlaceSortPage(customize::BrowserDisplayValues& values);
  const gui::HelpIdPair* GetHelpIds() const override;
};

class CSubSortPage final : public CTreeOptionsPage {
 public:
  explicit CSubSortPage(customize::BrowserDisplayValues& values);
  const gui::HelpIdPair* GetHelpIds() const override;
};

// This frame's values in the sheet's order.
customize::BrowserDisplayValues FrameDisplayValues(const CSplitterFrame& frame);
// Runs the sheet for the frame; true on OK.
bool RunBrowserDisplaySheet(CSplitterFrame& frame);
// The frames' display command runs the sheet.
void RegisterBrowserDisplaySheet();
