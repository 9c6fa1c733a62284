// The event-log view: one row per entry of the document's event log, oldest
// first, the newest kept in view. Rows hold nothing of their own: time, text
// and image are read from the document's list by row number. It hears the
// document's hints and is hosted by the event-log frame.
#pragma once

#include <QAbstractTableModel>
#include <QPoint>
#include <QPointer>
#include <QTreeView>

#include <functional>

#include "platform/Win32Types.h"
#include "store/DocumentView.h"

class CNifDoc;
class ImageStrip;
class QMenu;

class EventLogModel final : public QAbstractTableModel {
 public:
  EventLogModel(CNifDoc* doc, const ImageStrip* images, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void Appended();
  void Cleared();
  void Refill();
  void AppendedDropped();

 private:
  CNifDoc* doc_;
  const ImageStrip* images_;
  int rows_ = 0;
};

class CEventLogView final : public QTreeView, public DocumentView {
 public:
  static constexpr UINT kCmdClear = 32868;
  static constexpr UINT kCmdProperties = 32829;

  // images: the subject tree's list (null: no images).
  CEventLogView(CNifDoc* doc, const ImageStrip* images, QWidget* parent = nullptr);
  ~CEventLogView() override;

  // The view an event-log frame hosts: over the open document, with the
  // program's subject-tree images, filled and showing its last row.
  static CEventLogView* CreateForFrame(CNifDoc* doc, QWidget* frame);

  CNifDoc* GetDocument() const { return doc_; }
  void OnInitialUpdate();
  void Refill();
  void OnHint(uint32_t hint, const HintObject& object) override;

  // Where the menu's commands go (the main frame's route when not set).
  std::function<void(UINT)> commandSink;
  // The open context menu (tests).
  QMenu* ContextMenu() const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void ShowLastRow();
  void Send(UINT id);

  CNifDoc* doc_;
  EventLogModel* model_;
  QPointer<QMenu> menu_;
};
