// The query results window: a tool window owned by the main window whose
// whole area is the list of the document's hits, five columns with the
// subject-tree images, sorted by one column and jumping to a hit's message.
#pragma once

#include <QAbstractTableModel>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "shell/core/QueryResults.h"

class CNifDoc;
class QMenu;
struct ImageLists;

class QueryResultModel final : public QAbstractTableModel {
 public:
  explicit QueryResultModel(const ImageLists* images, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void Reset(std::vector<CQueryResultRow> rows, int column);
  void Sort(int column);
  // The hit (row of the document's order) shown at a display row.
  int HitAt(int displayRow) const;
  CQueryResultRow* RowAt(int displayRow);
  void RowChanged(int displayRow);

 private:
  const ImageLists* images_;
  std::vector<CQueryResultRow> rows_;
  std::vector<int> order_;
  mutable std::map<int, QIcon> icons_;
};

class CQueryResultList final : public QTreeView {
 public:
  static constexpr UINT kCmdHitOrder = 33000;
  static constexpr UINT kCmdByNumber = 33001;
  static constexpr UINT kCmdByTitle = 33002;
  static constexpr UINT kCmdByHandle = 33003;
  static constexpr UINT kCmdByDate = 33005;
  static constexpr UINT kCmdRefresh = 33006;
  static constexpr UINT kCmdByPlace = 33007;
  static constexpr UINT kCmdJump = 33014;

  CQueryResultList(CNifDoc* doc, const ImageLists* images, QWidget* parent = nullptr);
  void SetDocument(CNifDoc* doc);
  CNifDoc* Document() const { return doc_; }
  // Rows made again from the document's hits (none without a document).
  void Refill();
  // Sorts by a column (-1 hit order); a header click does the same.
  void SortBy(int column);
  int SortColumn() const { return sortColumn_; }
  // Shows the selected hit's message in the browser, then takes its image again.
  void Jump();
  bool HasNext() const;
  bool HasPrev() const;
  // The main frame's next / previous result: selected, shown and opened.
  void Step(bool forward);
  int SelectedRow() const;
  QueryResultModel& Model() { return model_; }
  // The context menu (sort, refresh, jump, close), filled on show.
  QMenu* ContextMenu();
  std::function<void()> onClose;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void FillMenu();
  CNifDoc* doc_;
  QueryResultModel model_;
  int sortColumn_ = -1;
  QMenu* menu_ = nullptr;
};

class CQueryFrame final : public QWidget {
 public:
  static constexpr UINT kCmdClose = 33008;
  CQueryFrame(CNifDoc* doc, const ImageLists* images, QWidget* owner);
  CQueryResultList* List() const { return list_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  CQueryResultList* list_;
};
