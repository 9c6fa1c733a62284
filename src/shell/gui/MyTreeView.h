// The base of the browser's two trees: the label-editing flag, the folder
// commands both share, the state image drawn at the left of an item (hit
// tested; a click on it is the derived view's to handle and a double click
// there never expands) and the composed icons (the image with its overlay).
#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>

#include "shell/gui/base/CommandRouter.h"

class ImageStrip;

// The model roles the trees answer beside the display and decoration roles.
inline constexpr int kStateImageRole = Qt::UserRole + 1;  // int: 0 none

class StateImageDelegate final : public QStyledItemDelegate {
 public:
  static constexpr int kGap = 2;
  explicit StateImageDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
  void SetStateImages(const ImageStrip* images) { images_ = images; }
  // The longest label in bytes of CP932 (longer edits are cut on whole characters).
  void SetLabelLimit(int bytes) { limit_ = bytes; }
  // The state image's rectangle in an item's rectangle (empty without one).
  static QRect StateRect(const QRect& item, int state);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

  // The drop highlight (an invalid index: none).
  QPersistentModelIndex dropTarget;

 private:
  const ImageStrip* images_ = nullptr;
  int limit_ = 63;
};

// Text cut to at most limit bytes of CP932 on whole characters.
QString CutToCp932Bytes(const QString& text, int limit);

class CMyTreeView : public QTreeView, public gui::CommandTarget {
 public:
  static constexpr UINT kCmdParentFolder = 32908;
  static constexpr UINT kCmdRename = 32770;
  static constexpr UINT kCmdExpandAll = 32843;
  static constexpr UINT kCmdExpandHere = 32940;

  explicit CMyTreeView(QWidget* parent = nullptr);

  using QTreeView::edit;
  bool IsEditingLabel() const { return labelEditing_; }
  StateImageDelegate* Delegate() const { return delegate_; }
  // 32843: the root and everything below it expanded, the caret shown.
  void ExpandAllFolders();
  // 32940: the caret item and everything below it expanded.
  void ExpandCaretFolder();
  // The model's children of an item made (a lazy model fetches them).
  void ExpandItem(const QModelIndex& index);

  bool HasCommand(UINT id) const override;
  void OnCommand(UINT id) override;
  bool OnUpdateCommand(gui::CmdUI& ui) override;

 protected:
  // A press on an item's state image (the item is selected first).
  virtual void OnStateImageClick(const QModelIndex& index) { (void)index; }
  // Whether the event's position lies on a state image; the item in *index.
  bool HitStateImage(const QPoint& pos, QModelIndex* index) const;
  // Subclasses that follow the caret learn here whether the mouse or keys moved it.
  bool InUserInput() const { return userInput_ > 0; }

  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ExpandBelow(const QModelIndex& index);

  StateImageDelegate* delegate_;
  bool labelEditing_ = false;
  int userInput_ = 0;
  quint64 statePress_ = 0;  // time of the last press on a state image
};
