// The received-mail assistant on real widgets, offscreen, over a real store:
// the rule list works on copies, the rule sheet reads and writes a rule, and
// a rule made here files a received mail when the rules are applied.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "dialogs/gui/MailAssistant.h"
#include "dialogs/gui/kit/StateListView.h"
#include "platform/UiServices.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/DocFixture.h"
#include "store/Item.h"

namespace {

// Made on first use and kept for the whole run, because each test calls this from SetUp and Qt
// allows only one instance. The static arguments have to live as long as the application does.
QApplication& App() {
  static int argc = 1;
  static char name[] = "dialogs_mail_assistant_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Index of the received-mail list, as OpenPlaceListAt takes it.
constexpr int kReceived = 2;

// Runs answer on the next modal window other than the one shown now.
void OnNextModal(std::function<void(QWidget*)> answer) {
  // Remembers the modal window already open. When a rule sheet is about to open from within the
  // assistant, this keeps the answer from going to the assistant itself.
  QWidget* before = QApplication::activeModalWidget();
  // The caller is about to block in a modal loop, so a timer looks for the new window from inside
  // that loop. This has to be set up before the dialog is opened.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, before, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == before) return;
    // Stopped before the answer runs, because the answer may open another modal loop in which a
    // running timer would fire again.
    timer->stop();
    timer->deleteLater();
    answer(modal);
  });
  timer->start();
}

// Fills the rule sheet's page and ends it with OK or Cancel.
void AnswerRuleSheet(const QString& title, int folderRow, bool ok, DWORD clearKinds = 0) {
  // Everything is captured by value, since this runs after AnswerRuleSheet has returned.
  OnNextModal([=](QWidget* modal) {
    // The casts are unchecked: the next modal window must be a rule sheet with the condition page
    // first.
    auto* sheet = static_cast<CMyPropertySheet*>(modal);
    auto* page = static_cast<CAssistCondition*>(sheet->GetPage(0));
    page->Edit(CAssistCondition::kIdTitle)->setText(title);
    // A negative row leaves the target as the rule had it. Row 0 is "no change" and row 1 the one
    // folder made in SetUp.
    if (folderRow >= 0) page->Target()->setCurrentIndex(folderRow);
    const std::pair<DWORD, int> kinds[] = {{0x10, CAssistCondition::kIdText},
                                           {0x20, CAssistCondition::kIdBinary},
                                           {0x800, CAssistCondition::kIdNaplps},
                                           {0x1000, CAssistCondition::kIdJpeg}};
    // Only clears boxes, never sets them. 0x1830 is 0x10 + 0x20 + 0x800 + 0x1000 and so clears all
    // four.
    for (auto [bit, id] : kinds)
      if (clearKinds & bit) page->Check(id)->setChecked(false);
    ok ? sheet->accept() : sheet->reject();
  });
}

// Every test starts from a real document with one mail folder, "FILED", and three enabled rules,
// and drives the dialogs through answers queued before they open.
class MailAssistantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    qv::InstallUiServices(&ui_);
    f.doc.DeleteContents();
    f.doc.SetFirstRunDefaults("secret12");
    folder_ = f.doc.InsertMailFolder(1);
    f.doc.SetPlaceTitle(folder_, "FILED");
    f.channel.ProcessPending();
    for (const char* title : {"one", "two", "three"}) {
      auto rule = std::make_unique<CAssist>();
      rule->m_strTitle = title;
      f.doc.m_assistRules.push_back(std::move(rule));
    }
    // Comes last, as the setup itself changes the document. IsModified then reports only what the
    // dialog did.
    f.doc.SetModifiedFlag(false);
  }
  void TearDown() override { qv::InstallUiServices(nullptr); }
  // Reads the document's rules, not the copies the page works on, so it shows what was really
  // stored.
  std::vector<std::string> DocTitles() const {
    std::vector<std::string> out;
    for (const auto& r : f.doc.m_assistRules) out.push_back(r->m_strTitle);
    return out;
  }
  // Runs the assistant; work acts on its page, then the sheet ends.
  int Run(std::function<void(CPropMailAssist&)> work, bool ok) {
    // Queued first, since RunMailAssistant returns only when the sheet has ended; its result is
    // the sheet's code.
    OnNextModal([work, ok](QWidget* modal) {
      auto* sheet = static_cast<CMyPropertySheet*>(modal);
      work(*static_cast<CPropMailAssist*>(sheet->GetPage(0)));
      ok ? sheet->accept() : sheet->reject();
    });
    return RunMailAssistant(f.doc, nullptr, nullptr);
  }

  gui::QtUiServices ui_;
  qvtest::DocFixture f;
  int folder_ = -1;
};

TEST_F(MailAssistantTest, CancelLeavesTheRulesAndOkReplacesThemInTheShownOrder) {
  const auto edit = [](CPropMailAssist& page) {
    ASSERT_EQ(page.List()->model()->rowCount(), 3);
    // The answer has to be waiting before OnAdd, which does not return until the rule sheet
    // closes.
    AnswerRuleSheet(QStringLiteral("four"), 0, true);
    page.OnAdd();
    EXPECT_EQ(page.Selection(), 3) << "the added rule is selected";
    page.List()->setCurrentIndex(page.List()->model()->index(0, 0));
    page.OnDelete();
    EXPECT_EQ(page.Selection(), 0) << "the same position";
    // Adding gives one, two, three, four; deleting row 0 leaves two, three, four with row 0
    // selected; moving that down gives three, two, four, and the selection goes with the rule.
    page.OnMove(+1);
    EXPECT_EQ(page.Selection(), 1);
  };
  // The same edits run twice. Cancel must discard them all, so the second run again finds three
  // rules.
  EXPECT_EQ(Run(edit, false), IDCANCEL);
  EXPECT_EQ(DocTitles(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_FALSE(f.doc.IsModified());

  EXPECT_EQ(Run(edit, true), IDOK);
  EXPECT_EQ(DocTitles(), (std::vector<std::string>{"three", "two", "four"}));
  EXPECT_TRUE(f.doc.IsModified());
}

TEST_F(MailAssistantTest, RuleSheetCancelAndTheButtonsFollowTheSelection) {
  Run(
      [](CPropMailAssist& page) {
        // Nothing is selected when the list opens.
        EXPECT_FALSE(page.Button(CPropMailAssist::kIdProperties)->isEnabled());
        // The last of three rows can go up but not down.
        page.List()->setCurrentIndex(page.List()->model()->index(2, 0));
        EXPECT_TRUE(page.Button(CPropMailAssist::kIdUp)->isEnabled());
        EXPECT_FALSE(page.Button(CPropMailAssist::kIdDown)->isEnabled());
        AnswerRuleSheet(QStringLiteral("changed"), -1, false);
        page.OnProperties();
        EXPECT_EQ(page.Rules()[2]->m_strTitle, "three") << "the rule sheet's Cancel keeps the rule";
        AnswerRuleSheet(QStringLiteral("new"), -1, false);
        page.OnAdd();
        // A cancelled Add must not leave an empty rule behind.
        EXPECT_EQ(page.Rules().size(), 3u);
      },
      true);
  // The assistant itself ended with OK, so any change that had slipped into its copies would show
  // up here.
  EXPECT_EQ(DocTitles(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(MailAssistantTest, StateImageClickTogglesTheRule) {
  Run(
      [](CPropMailAssist& page) {
        CStateListView* list = page.List();
        const QModelIndex row = list->model()->index(1, 0);
        // The state is 15 for an enabled rule and 2 for a disabled one.
        EXPECT_EQ(row.data(CStateListView::kStateRole).toInt(), 15);
        const QRect mark = list->StateImageRect(row);
        // Stops here if the row has no mark, since the click below needs a real point to hit.
        ASSERT_FALSE(mark.isEmpty());
        // Sent to the viewport, which receives an item view's mouse events and whose coordinates
        // the rectangle uses.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, mark.center());
        EXPECT_FALSE(page.Rules()[1]->m_bEnabled);
        EXPECT_EQ(row.data(CStateListView::kStateRole).toInt(), 2);
      },
      true);
  EXPECT_FALSE(f.doc.m_assistRules[1]->m_bEnabled);
  EXPECT_TRUE(f.doc.m_assistRules[0]->m_bEnabled);
}

TEST_F(MailAssistantTest, RuleSheetReadsAndWritesTheRule) {
  CAssist rule;
  rule.m_strID = "XYZ";
  // A rule stores the folder's link number, not its place index.
  rule.m_nFolder = f.doc.GetPlaceLinkNumber(folder_);
  {
    CMyPropertySheet sheet(1090);
    CAssistCondition page(rule, f.doc, nullptr);
    sheet.AddPage(&page);
    OnNextModal([&](QWidget*) {
      EXPECT_EQ(page.Edit(CAssistCondition::kIdId)->text(), QStringLiteral("XYZ"));
      EXPECT_TRUE(page.Check(CAssistCondition::kIdJpeg)->isChecked());
      // "No change" plus the one folder.
      ASSERT_EQ(page.Target()->count(), 2);
      EXPECT_EQ(page.Target()->currentIndex(), 1) << "the rule's folder";
      EXPECT_EQ(page.Target()->itemText(0), QStringLiteral("変更なし"));
      EXPECT_TRUE(page.Target()->itemText(1).startsWith(QStringLiteral("FILED (")));
      page.Target()->setCurrentIndex(0);
      page.Check(CAssistCondition::kIdBinary)->setChecked(false);
      page.Check(CAssistCondition::kIdNaplps)->setChecked(false);
      sheet.accept();
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // The page is declared after the sheet and so is destroyed first; it is taken out while both
    // still exist.
    sheet.RemoveAllPages();
  }
  EXPECT_EQ(rule.m_nFolder, 0) << "変更なし stores 0";
  // All four kinds start checked. Without 0x20 and 0x800, what is left is 0x10 + 0x1000.
  EXPECT_EQ(rule.m_dwKinds, 0x1010u);

  // A folder deleted since: the first entry, whose number OK stores.
  rule.m_nFolder = 999;
  CMyPropertySheet sheet(1090);
  CAssistCondition page(rule, f.doc, nullptr);
  sheet.AddPage(&page);
  OnNextModal([&](QWidget*) {
    EXPECT_EQ(page.Target()->currentIndex(), 0);
    sheet.accept();
  });
  sheet.DoModal();
  sheet.RemoveAllPages();
  EXPECT_EQ(rule.m_nFolder, 0);
}

TEST_F(MailAssistantTest, ARuleMadeHereFilesMailAndOneWithNoKindsNever) {
  f.doc.m_assistRules.clear();
  Run(
      [](CPropMailAssist& page) {
        // Clears every kind but still picks the folder, so only the missing kinds can keep this
        // rule from filing anything.
        AnswerRuleSheet(QStringLiteral("never"), 1, true, 0x1830);
        page.OnAdd();
        const QString never = page.List()->model()->index(0, 0).data().toString();
        EXPECT_TRUE(never.endsWith(QStringLiteral("はありません）"))) << never.toStdString();
        AnswerRuleSheet(QStringLiteral("invoice"), 1, true);
        page.OnAdd();
        const QString invoice = page.List()->model()->index(1, 0).data().toString();
        EXPECT_TRUE(invoice.startsWith(QStringLiteral("FILED"))) << invoice.toStdString();
      },
      true);
  ASSERT_EQ(f.doc.m_assistRules.size(), 2u);
  EXPECT_EQ(f.doc.m_assistRules[0]->m_dwKinds, 0u);
  EXPECT_EQ(f.doc.m_assistRules[1]->m_nFolder, f.doc.GetPlaceLinkNumber(folder_));

  CItemArray* received = f.doc.OpenPlaceListAt(kReceived);
  ASSERT_NE(received, nullptr);
  // "never mind" fits the title of the rule without kinds, "invoice 12" that of the working rule,
  // and "other" neither.
  for (const char* title : {"never mind", "invoice 12", "other"}) {
    const int i = qvtest::AppendWithBody(*received, received->GetCount() + 100, "body\r\n", KIND_RECEIVED_MAIL);
    received->SetTitle(i, title);
    received->SetUserID(i, "ABC01234");
  }
  // The list is given back before the rules run, so the sort does not meet it still held here.
  f.doc.ReleasePlaceList(received);
  f.doc.SortReceivedMail(FALSE);

  CItemArray* filed = f.doc.OpenPlaceListAt(folder_);
  ASSERT_NE(filed, nullptr);
  std::vector<std::string> titles;
  // Starts at 1: entry 0 is not counted as a filed mail.
  for (int i = 1; i < filed->GetCount(); ++i) titles.push_back(filed->GetTitle(i));
  f.doc.ReleasePlaceList(filed);
  EXPECT_EQ(titles, (std::vector<std::string>{"invoice 12"}));
}

}  // namespace
