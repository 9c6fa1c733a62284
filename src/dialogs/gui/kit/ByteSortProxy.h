// A sort proxy that orders the texts of a column by their CP932 bytes (a
// plain byte comparison, as the stored lists sort), not by Unicode collation.
#pragma once

#include <QSortFilterProxyModel>

class CByteSortProxy final : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
