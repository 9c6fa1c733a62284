#include "dialogs/gui/kit/ByteSortProxy.h"

#include <string>

#include "shell/gui/base/GuiText.h"

bool CByteSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const QString a = left.data(sortRole()).toString();
  const QString b = right.data(sortRole()).toString();
  // Strings compare as unsigned bytes. A text without a CP932 form takes its UTF-8 bytes.
  const std::string x = gui::ToCp932(a).value_or(a.toStdString());
  const std::string y = gui::ToCp932(b).value_or(b.toStdString());
  return x < y;
}
