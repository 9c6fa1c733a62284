// The definitions sheet's page "ﾃﾝﾌﾟﾚｰﾄ": for each of the eleven template
// uses, the template a new item starts from ("(なし)" or a row of the
// templates list) and whether its properties open at once.
#pragma once

#include "dialogs/gui/kit/PropertyPage.h"

struct DefinitionsCopy;
struct ImageLists;
class QCheckBox;
class QTreeWidget;

class CDefaultTemplate final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 20601;

  CDefaultTemplate(DefinitionsCopy& copy, const ImageLists* images);

  bool OnInitDialog() override;
  const gui::HelpIdPair* GetHelpIds() const override;

  QTreeWidget* UseList() const { return uses_; }
  QTreeWidget* TemplateList() const { return templates_; }
  QCheckBox* OpenPropertiesCheck() const { return open_; }
  int CurrentUse() const { return use_; }

 private:
  void OnUseChanged();
  void OnTemplateChanged();

  DefinitionsCopy& copy_;
  const ImageLists* images_;
  QTreeWidget* uses_ = nullptr;
  QTreeWidget* templates_ = nullptr;
  QCheckBox* open_ = nullptr;
  int use_ = -1;
  bool refilling_ = false;
};
