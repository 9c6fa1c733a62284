/*
 * Shows the document's event log as a two-column list that follows the log through hints. The
 * model keeps only a row count and fetches each entry from the document by row number whenever a
 * cell is asked for, so the count has to move in step with the log. OnHint turns a hint into the
 * matching model change and, where rows were added or reread, scrolls to the newest. Menu choices
 * leave as command ids through Send, and gaining the focus turns an existing properties sheet to
 * the event log.
 */
#include "shell/gui/EventLogView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

#include "shell/gui/FloatingFrames.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Dates.h"
#include "store/NifDoc.h"
#include "store/ViewHints.h"

namespace {

constexpr UINT kIdsTime = 148;
constexpr UINT kIdsEvent = 640;
constexpr int kTimeWidth = 148;
constexpr int kEventWidth = 640;

}  // namespace

EventLogModel::EventLogModel(CNifDoc* doc, const ImageStrip* images, QObject* parent)
    : QAbstractTableModel(parent), doc_(doc), images_(images) {}

// Only the root has rows: answering rows_ for a valid parent would give each cell a child table in
// the tree view.
int EventLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int EventLogModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant EventLogModel::data(const QModelIndex& index, int role) const {
  const CEventEntry* entry = doc_ && index.isValid() ? doc_->GetEvent(index.row()) : nullptr;
  if (!entry) return {};
  if (role == Qt::DisplayRole) {
    if (index.column() == 0) return gui::FromCp932(FormatFileTime(entry->m_time, 0));
    return gui::FromCp932(entry->m_strText);
  }
  if (role == Qt::DecorationRole && index.column() == 0 && images_) {
    const QPixmap image = images_->Image(entry->m_nImage);
    if (!image.isNull()) return image;
  }
  return {};
}

QVariant EventLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return gui::LoadText(section == 0 ? kIdsTime : kIdsEvent);
}

// Announces one row at the end: with rows_ at 5, row 5 is inserted and the count becomes 6. It
// must run once per appended entry, since it does not ask the document for its count.
void EventLogModel::Appended() {
  beginInsertRows({}, rows_, rows_);
  ++rows_;
  endInsertRows();
}

void EventLogModel::Cleared() {
  // An empty model would announce the range 0 to -1, which is not a valid removal.
  if (rows_ == 0) return;
  beginRemoveRows({}, 0, rows_ - 1);
  rows_ = 0;
  endRemoveRows();
}

void EventLogModel::Refill() {
  beginResetModel();
  rows_ = doc_ ? doc_->GetEventCount() : 0;
  endResetModel();
}

// For a log that loses its oldest entry as it gains a new one: 100 rows go to 99 and back to 100.
// Removing row 0, in place of a reset, lets a selection on another row follow its entry.
void EventLogModel::AppendedDropped() {
  if (rows_ > 0) {
    beginRemoveRows({}, 0, 0);
    --rows_;
    endRemoveRows();
  }
  Appended();
}

CEventLogView::CEventLogView(CNifDoc* doc, const ImageStrip* images, QWidget* parent)
    : QTreeView(parent), doc_(doc), model_(new EventLogModel(doc, images, this)) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSortingEnabled(false);
  header()->setSectionsClickable(false);
  header()->setStretchLastSection(false);
  // The destructor unregisters through the same pointer, so the document must outlive the view.
  if (doc_) doc_->Views().AddView(this);
}

CEventLogView::~CEventLogView() {
  if (doc_) doc_->Views().RemoveView(this);
}

CEventLogView* CEventLogView::CreateForFrame(CNifDoc* doc, QWidget* frame) {
  CQuorvelApp* app = CQuorvelApp::Instance();
  const ImageStrip* images = app && app->m_images ? &app->m_images->subjectTree : nullptr;
  auto* view = new CEventLogView(doc, images, frame);
  view->OnInitialUpdate();
  return view;
}

void CEventLogView::OnInitialUpdate() {
  // The header has no sections 0 and 1 to size until the model gives it two columns.
  setModel(model_);
  header()->resizeSection(0, kTimeWidth);
  header()->resizeSection(1, kEventWidth);
  Refill();
}

void CEventLogView::Refill() {
  model_->Refill();
  ShowLastRow();
}

void CEventLogView::ShowLastRow() {
  const int rows = model_->rowCount();
  if (rows > 0) scrollTo(model_->index(rows - 1, 0), QAbstractItemView::PositionAtBottom);
}

void CEventLogView::OnHint(uint32_t hint, const HintObject&) {
  switch (hint) {
    // The model stores no cell contents, so a repaint is enough to pick up changed entries.
    case HINT_REDRAW_ALL: viewport()->update(); break;
    case HINT_EVENT_APPENDED:
      model_->Appended();
      ShowLastRow();
      break;
    case HINT_EVENT_LOG_CLEARED: model_->Cleared(); break;
    // The number of rows trimmed is not taken from the hint, so the count is read again from the
    // document.
    case HINT_EVENT_LOG_TRIMMED: Refill(); break;
    case HINT_EVENT_APPENDED_DROPPED:
      model_->AppendedDropped();
      ShowLastRow();
      break;
    default: break;
  }
}

void CEventLogView::Send(UINT id) {
  // A set sink takes the command alone; with neither a sink nor an application the command is
  // dropped.
  if (commandSink) {
    commandSink(id);
  } else if (CQuorvelApp* app = CQuorvelApp::Instance()) {
    app->SendCommand(id);
  }
}

QMenu* CEventLogView::ContextMenu() const { return menu_.data(); }

void CEventLogView::contextMenuEvent(QContextMenuEvent* event) {
  // Keeps at most one menu. A closed menu deletes itself, and the QPointer then reads null, so
  // this cannot delete it twice.
  delete menu_;
  menu_ = new QMenu(this);
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  menu_->addAction(QString::fromUtf8("消去"), this, [this] { Send(kCmdClear); });
  menu_->addAction(QString::fromUtf8("ﾌﾟﾛﾊﾟﾃｨ"), this, [this] { Send(kCmdProperties); });
  const QPoint at =
      event->reason() == QContextMenuEvent::Keyboard ? viewport()->mapToGlobal(QPoint(5, 5)) : event->globalPos();
  menu_->popup(at);
  event->accept();
}

void CEventLogView::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  CQuorvelApp* app = CQuorvelApp::Instance();
  CMainFrame* frame = app ? app->MainFrame() : nullptr;
  if (CPropertyFrame* properties = frame ? frame->PropertiesWindow() : nullptr) {
    if (properties->Sheet()) properties->Sheet()->ShowEventLogProperties();
  }
}
