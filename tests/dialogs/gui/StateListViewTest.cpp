// The list with state images on real widgets, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "dialogs/gui/kit/StateListView.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "dialogs_state_list_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Two rows in a dialog; a toggle flips a row between the states 15 and 2.
class StateListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    for (const char* text : {"標準", "表示"}) {
      auto* item = new QStandardItem(QString::fromUtf8(text));
      item->setData(15, CStateListView::kStateRole);
      model_.appendRow(item);
    }
    dialog_ = std::make_unique<QDialog>();
    view_ = new CStateListView(dialog_.get());
    auto* layout = new QVBoxLayout(dialog_.get());
    layout->addWidget(view_);
    view_->setModel(&model_);
    view_->SetToggleHandler([this](const QModelIndex& row) {
      toggles_.push_back(row.row());
      QStandardItem* item = model_.item(row.row());
      item->setData(item->data(CStateListView::kStateRole).toInt() == 15 ? 2 : 15, CStateListView::kStateRole);
    });
    view_->SetActionHandler([this](const QModelIndex& row) { actions_.push_back(row.row()); });
    dialog_->resize(240, 160);
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  }

  int State(int row) const { return model_.item(row)->data(CStateListView::kStateRole).toInt(); }
  QPoint Mark(int row) const { return view_->StateImageRect(model_.index(row, 0)).center(); }
  QPoint Label(int row) const {
    const QRect r = view_->visualRect(model_.index(row, 0));
    return {r.left() + 40, r.center().y()};
  }
  // As a platform sends two quick clicks: the second press and the double
  // click carry the same time.
  void QuickClicks(QPoint pos) {
    const QPointF global = view_->viewport()->mapToGlobal(QPointF(pos));
    const std::pair<QEvent::Type, quint64> steps[] = {{QEvent::MouseButtonPress, 1000},
                                                      {QEvent::MouseButtonRelease, 1050},
                                                      {QEvent::MouseButtonPress, 1100},
                                                      {QEvent::MouseButtonDblClick, 1100},
                                                      {QEvent::MouseButtonRelease, 1150}};
    for (const auto& [type, time] : steps) {
      const bool up = type == QEvent::MouseButtonRelease;
      QMouseEvent e(type, QPointF(pos), global, Qt::LeftButton, up ? Qt::NoButton : Qt::LeftButton, {});
      e.setTimestamp(time);
      QApplication::sendEvent(view_->viewport(), &e);
    }
  }

  QStandardItemModel model_;
  std::unique_ptr<QDialog> dialog_;  // holds the view; goes before the model
  CStateListView* view_ = nullptr;
  std::vector<int> toggles_;
  std::vector<int> actions_;
};

TEST_F(StateListViewTest, StateImageTogglesAndADoubleClickElsewhereRunsTheAction) {
  ASSERT_FALSE(view_->StateImageRect(model_.index(1, 0)).isEmpty());
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, Mark(1));
  EXPECT_EQ(State(1), 2);
  EXPECT_EQ(view_->currentIndex().row(), 1) << "the toggled row becomes the caret";
  // No strip picture for a state: a box still shows, ticked only for the on mark.
  const QImage shot = view_->viewport()->grab().toImage();
  const auto inked = [&](int row, QColor colour) {
    const QRect r = view_->StateImageRect(model_.index(row, 0));
    for (int x = r.left(); x <= r.right(); ++x)
      for (int y = r.top(); y <= r.bottom(); ++y)
        if (shot.pixelColor(x, y) == colour) return true;
    return false;
  };
  EXPECT_TRUE(inked(0, QColor(0, 96, 0)) && inked(1, QColor(64, 64, 64)));
  EXPECT_FALSE(inked(1, QColor(0, 96, 0)));
  // Two quick clicks on the mark toggle twice; a lone double click once.
  QuickClicks(Mark(0));
  EXPECT_EQ(State(0), 15);
  QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, Mark(0));
  EXPECT_EQ(State(0), 2);
  EXPECT_EQ(toggles_, (std::vector<int>{1, 0, 0, 0}));
  EXPECT_TRUE(actions_.empty()) << "a double click on the mark is no action";

  // On the label: a click only selects; two quick clicks run the action once
  // and neither toggle nor start an edit.
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, Label(1));
  QuickClicks(Label(1));
  EXPECT_EQ(actions_, (std::vector<int>{1}));
  EXPECT_EQ(toggles_.size(), 4u);
  EXPECT_FALSE(view_->IsEditingLabel());
  // A row without a state image has nothing to hit there.
  model_.item(1)->setData(0, CStateListView::kStateRole);
  EXPECT_TRUE(view_->StateImageRect(model_.index(1, 0)).isEmpty());
}

TEST_F(StateListViewTest, F2EditsTheLabelAndEscCancelsOnlyTheEdit) {
  model_.item(0)->setEditable(true);
  view_->setFocus();
  view_->setCurrentIndex(model_.index(0, 0));
  QTest::keyClick(view_, Qt::Key_F2);
  ASSERT_TRUE(view_->IsEditingLabel());
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("取消"));
  QTest::keyClick(editor, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(view_->IsEditingLabel());
  EXPECT_EQ(model_.item(0)->text(), QStringLiteral("標準"));
  EXPECT_TRUE(dialog_->isVisible()) << "the Esc of an edit does not close the dialog";

  QTest::keyClick(view_, Qt::Key_F2);
  editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("新しい名前"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the edit commits queued
  EXPECT_EQ(model_.item(0)->text(), QStringLiteral("新しい名前"));
  EXPECT_TRUE(dialog_->isVisible()) << "the Enter of an edit is not the dialog's OK";
}

}  // namespace
