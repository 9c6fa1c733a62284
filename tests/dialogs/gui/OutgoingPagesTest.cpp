// The outgoing-item, attachment, file, detail and advanced pages in the real
// properties window, offscreen, on a first-run store: what each control
// writes into the shown entry, the file choices and message boxes answered
// by the recording UI, attachments opened through a recording opener.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "StandInPanes.h"
#include "dialogs/gui/AttachmentPages.h"
#include "dialogs/gui/ModelessPropSheet.h"
#include "dialogs/gui/OutgoingPages.h"
#include "platform/FrameMessages.h"
#include "platform/LaunchedFiles.h"
#include "platform/StringTable.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/MyChildFrame.h"
#include "store/DocFixture.h"
#include "store/DownloadedFile.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/PathNames.h"
#include "support/RecordingOpener.h"

namespace fs = std::filesystem;

namespace {

// Made on first use and shared by the tests, as Qt allows one application object per process. It
// is not deleted, and its arguments are static because Qt keeps referring to them.
QApplication& App() {
  static int argc = 1;
  static char name[] = "dialogs_item_pages_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

constexpr int kReceived = 2;
constexpr int kOutgoing = 3;
// The messages for an attachment that would run and for one whose data cannot be decoded.
constexpr UINT kIdsRunnable = 50160;
constexpr UINT kIdsBroken = 1148;

// A MIME mail with six Base 64 attachments: a text, a shell script, an ELF
// program, a desktop launcher, a broken one and one named to climb out of
// the folder.
const std::string kMimeBody =
    "Subject: x\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
    "--B\r\nContent-Type: text/plain\r\n\r\nsee the files\r\n"
    "--B\r\nContent-Type: application/octet-stream; name=\"a.txt\"\r\nContent-Transfer-Encoding: "
    "base64\r\n\r\naGVsbG8K\r\n"
    "--B\r\nContent-Type: application/octet-stream; name=\"run.sh\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "IyEvYmluL3NoCmVjaG8gaGkK\r\n"
    "--B\r\nContent-Type: application/octet-stream; name=\"prog\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "f0VMRgIBAQAAAAAAAAAAAA==\r\n"
    "--B\r\nContent-Type: application/octet-stream; name=\"app.desktop\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "W0Rlc2t0b3AgRW50cnldClR5cGU9QXBwbGljYXRpb24KRXhlYz1zaAo=\r\n"
    "--B\r\nContent-Type: application/octet-stream; name=\"cut.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "aGVs*bG8K\r\n"
    "--B\r\nContent-Type: application/octet-stream; name=\"../../etc/pa\x01ss\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\naGVsbG8K\r\n"
    "--B--\r\n";

// Typing that QTest's key table cannot spell (kanji): one key event a character.
void Type(QWidget* widget, const QString& text) {
  // The key code is 0, so the edit can go by the text of the event alone. No key release is sent,
  // because a line edit inserts on the press.
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
  }
}

// The stream is a temporary that closes at the end of the statement, so the file has its full size
// when the function returns.
void WriteBytes(const std::string& path, size_t n) { std::ofstream(path, std::ios::binary) << std::string(n, 'x'); }

// The received mail's main page belongs to another family: a bare stand-in.
class MainStandIn final : public CPropertyItemPage {
 public:
  MainStandIn() : CPropertyItemPage(20579) {}
  const gui::HelpIdPair* GetHelpIds() const override {
    static const gui::HelpIdPair table[] = {{0, 0}};
    return table;
  }
};

// Each test gets a new document, owner window and properties frame. Show, Received, NewMail and
// Browse prepare what the sheet displays, and the tests then compare control, list entry and
// notification counts.
class ItemPagesTest : public ::testing::Test {
 protected:
  // The application object has to exist before the first widget, and the page makers before the
  // frame with its sheet. An ASSERT that fails here keeps the test body from running with null
  // pointers.
  void SetUp() override {
    App();
    f_ = std::make_unique<qvtest::DocFixture>();
    f_->doc.DeleteContents();
    f_->doc.SetFirstRunDefaults("secret12");
    f_->doc.m_bOpenProperties.fill(FALSE);
    RegisterOutgoingPages();
    RegisterAttachmentPages();
    CModelessPropSheet::RegisterPage(PropPage::MailReceived, [] { return new MainStandIn; });
    RegisterPropertiesWindow([this] { return &f_->doc; });
    owner_ = std::make_unique<QWidget>();
    owner_->resize(400, 300);
    owner_->show();
    frame_ = CPropertyFrame::Create(owner_.get(), 0);
    ASSERT_NE(frame_, nullptr);
    frame_->show();
    sheet_ = frame_->findChild<CModelessPropSheet*>();
    ASSERT_NE(sheet_, nullptr);
    // Ends with a slash, so the tests append file names directly.
    base_ = f_->dir.path() + "/files/";
    fs::create_directories(base_);
  }
  // The option is static and would carry over into the next test, so it is reset here. The windows
  // go next, then the lists they show, and the document that lent those lists last.
  void TearDown() override {
    CModelessPropSheet::SetAdvancedOptions(false);
    owner_.reset();
    browser_.reset();
    for (CItemArray* list : held_) f_->doc.ReleasePlaceList(list);
    f_.reset();
  }

  // Opens the list anew on each call and notes it each time, so TearDown releases a list as often
  // as it was opened here.
  CItemArray* List(int tree) {
    CItemArray* list = f_->doc.OpenPlaceListAt(tree);
    held_.push_back(list);
    return list;
  }
  // Sends the sheet the same kind of request as a window would. The default of no caller suits
  // entries that no browser window displays.
  void Show(int tree, int index, QWidget* caller = nullptr) {
    CItemArray* list = List(tree);
    CItemRecord request;
    request.m_pList = list;
    request.m_pItem = list->GetAt(index);
    request.m_nIndex = index;
    request.m_nMode = 1;
    sheet_->ShowItemProperties(&request, caller);
  }
  // Finds the page of a kind and brings it to the front.
  template <class P>
  P* Activate(PropPage kind) {
    // Null when the sheet lacks the page or the page has another type. EXPECT does not stop the
    // test, so callers assert the result before they use it.
    auto* page = dynamic_cast<P*>(sheet_->PageOf(kind));
    EXPECT_NE(page, nullptr);
    if (page) {
      EXPECT_TRUE(sheet_->SetActivePage(page));
    }
    return page;
  }
  template <class W>
  static W* Control(CPropertyItemPage* page, int id) {
    // Gives null when the control with this number is of another type.
    return dynamic_cast<W*>(page->Control(id));
  }
  // Posted messages are counted on delivery, so the queue is emptied first. The count runs on
  // through the test and is meant to be compared with an earlier reading.
  int Posted(UINT code) {
    f_->channel.ProcessPending();
    return f_->router.count(code);
  }
  // Reserves an outgoing mail and returns its index. The file path is left as the document made it
  // unless files are given.
  int NewMail(bool binary, const std::string& files = {}) {
    CNifDoc::NewMailRequest mail;
    mail.binary = binary ? TRUE : FALSE;
    const int index = f_->doc.ReserveNewMail(mail);
    if (!files.empty()) {
      CItemArray* list = List(kOutgoing);
      list->SetFilePath(index, files);
    }
    return index;
  }
  // A received mail with a body, flags and file path.
  int Received(const std::string& body, DWORD flags, const std::string& path) {
    // What the path means depends on the flags the caller gives: the boundary for a MIME mail, the
    // saved file for a binary one and empty for a plain one.
    CItemArray* list = List(kReceived);
    const int index = qvtest::AppendWithBody(*list, 90 + list->GetCount(), body, KIND_RECEIVED_MAIL);
    if (flags) list->SetFlagBits(index, flags, flags);
    list->SetFilePath(index, path);
    return index;
  }
  // The browser frame with stand-in panes showing the received mail.
  QWidget* Browse(int index) {
    // The place and the factory are members because the frame refers to them after this function
    // has returned. TearDown destroys the frame while both still exist.
    browser_ = std::make_unique<QMdiArea>();
    place_ = {"MAIL", 9, List(kReceived), QStringLiteral("受信")};
    factory_.places = [this](int tree) { return tree == kReceived ? &place_ : nullptr; };
    CMyChildFrame::ResetChildState();
    auto* frame = new CSplitterFrame(&f_->doc, factory_, 600);
    // The panes are made in OnCreateClient, so it has to succeed before they are asked for. The
    // place is then selected before the entry within it.
    EXPECT_TRUE(frame->OnCreateClient());
    browser_->addSubWindow(frame);
    dynamic_cast<PlacePaneApi*>(frame->GetPlaceView())->SelectPlace(kReceived);
    dynamic_cast<SubjectPaneApi*>(frame->GetSubjectView())->SelectEntry(index);
    return frame;
  }
  // Reads the first three columns as displayed text, so the tests compare what a user would see.
  static std::vector<QStringList> Rows(const AttachmentListPage& page) {
    std::vector<QStringList> rows;
    auto* model = page.List()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
      QStringList row;
      for (int c = 0; c < 3; ++c) row << model->index(r, c).data().toString();
      rows.push_back(row);
    }
    return rows;
  }

  std::unique_ptr<qvtest::DocFixture> f_;
  std::unique_ptr<QWidget> owner_;
  std::unique_ptr<QMdiArea> browser_;
  standin::Factory factory_;
  standin::Place place_;
  CPropertyFrame* frame_ = nullptr;
  CModelessPropSheet* sheet_ = nullptr;
  std::vector<CItemArray*> held_;
  std::string base_;
};

TEST_F(ItemPagesTest, MailPageTakesAddressesTemplatesAndAtMostFortyBytes) {
  std::vector<TemplateChoice> templates;
  ASSERT_TRUE(LoadTemplateChoices(&templates));
  // Choice 0 is no template, so two entries are needed for the last one to be a real template.
  ASSERT_GE(templates.size(), 2u);
  const int last = static_cast<int>(templates.size()) - 1;
  {
    // A template keeps its title in the user ID field. It is renamed and its list released before
    // the mail is shown, so the page works with the new title.
    CItemArray* list = f_->doc.OpenTemplateList();
    list->SetUserID(last, "Weekly report");
    f_->doc.ReleaseTemplateList(list);
  }
  const int index = NewMail(false);
  CItemArray* list = List(kOutgoing);
  // Cleared so that the addresses inserted below stand alone in the field.
  list->SetUserID(index, "");
  Show(kOutgoing, index);
  ASSERT_EQ(sheet_->MainPage(), PropPage::Write);
  auto* page = dynamic_cast<CPropWrite*>(sheet_->PageOf(PropPage::Write));
  ASSERT_NE(page, nullptr);

  // The first address goes into an empty field as it is, and the second is joined with a comma:
  // "", then "ID1", then "ID1,ID2".
  sheet_->InsertAddress("ID1");
  sheet_->InsertAddress("ID2");
  EXPECT_EQ(list->GetUserID(index), "ID1,ID2");
  EXPECT_EQ(Control<QLineEdit>(page, outgoing_ids::kDestinations)->text(), QStringLiteral("ID1,ID2"));

  // Read before the choice, because the template is expected to post exactly one more edit
  // message.
  const int contentBefore = Posted(WM_ENTRY_CONTENT_EDITED);
  page->TemplateCombo()->setCurrentIndex(last);
  // The entry stores the template's own number and not its position in the combo box.
  EXPECT_EQ(list->GetAt(index)->m_nTemplate, templates[last].number);
  EXPECT_EQ(list->GetTitle(index), "Weekly report");
  EXPECT_EQ(page->TitleEdit()->text(), QStringLiteral("Weekly report"));
  EXPECT_EQ(Posted(WM_ENTRY_CONTENT_EDITED), contentBefore + 1);

  QLineEdit* title = page->TitleEdit();
  title->setFocus();
  title->selectAll();
  // Typing replaces the selected title. Of 41 letters at one byte each, 40 fit.
  QTest::keyClicks(title, QString(41, QLatin1Char('a')));
  EXPECT_EQ(title->text(), QString(40, QLatin1Char('a'))) << "a 41st byte cannot be typed";
  EXPECT_EQ(list->GetTitle(index), std::string(40, 'a'));
  // This flag marks the title as the user's own, and the template choice at the end of the test
  // must respect it.
  EXPECT_TRUE(list->GetFlags(index) & ITEM_RENAMED);
  title->selectAll();
  // Each of these characters takes two bytes in the store, so 21 of them would need 42 bytes and
  // the last is refused.
  Type(title, QString(21, QChar(0x6F22)));
  EXPECT_EQ(title->text().size(), 20) << "forty bytes are twenty kanji";
  EXPECT_EQ(list->GetTitle(index).size(), 40u);

  page->TemplateCombo()->setCurrentIndex(0);
  EXPECT_EQ(list->GetTitle(index).size(), 40u) << "a typed title survives a template choice";
  EXPECT_EQ(list->GetAt(index)->m_nTemplate, 0);
}

TEST_F(ItemPagesTest, BinaryMailFileChoiceAndType) {
  const int index = NewMail(true);
  CItemArray* list = List(kOutgoing);
  Show(kOutgoing, index);
  ASSERT_EQ(sheet_->MainPage(), PropPage::SendBinMail);
  auto* page = sheet_->PageOf(PropPage::SendBinMail);
  f_->doc.m_strUpPath = base_ + "start/";
  // The file is not created: the page stores the chosen path without needing the file to exist.
  const std::string chosen = base_ + "up/file.bin";
  // The answer is queued before the click, because the click asks for it at once.
  f_->ui.ScriptFileChoice(qv::FileChoice{chosen, 0});
  Control<QPushButton>(page, outgoing_ids::kChooseFile)->click();
  const auto requests = f_->ui.fileRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, qv::LoadString(1079));
  EXPECT_EQ(requests[0].firstFolder, base_ + "start") << "the folder without its trailing separator";
  EXPECT_TRUE(requests[0].hideReadOnly);
  EXPECT_EQ(list->GetFilePath(index), chosen);
  // The folder of the chosen file is remembered for next time, with its trailing slash.
  EXPECT_EQ(f_->doc.m_strUpPath, base_ + "up/");
  EXPECT_EQ(Control<QLineEdit>(page, outgoing_ids::kFile)->text(), QString::fromStdString(chosen));

  // An empty answer plays the part of Cancel.
  f_->ui.ScriptFileChoice(std::nullopt);
  Control<QPushButton>(page, outgoing_ids::kChooseFile)->click();
  EXPECT_EQ(list->GetFilePath(index), chosen) << "a cancelled choice changes nothing";

  Control<QComboBox>(page, outgoing_ids::kType)->setCurrentIndex(1);
  // The mask covers both type bits, so this also proves that the binary bit was cleared and not
  // just the other one set.
  EXPECT_EQ(list->GetFlags(index) & (CONTENT_BINARY | CONTENT_NAPLPS), CONTENT_NAPLPS);
}

TEST_F(ItemPagesTest, ComposedAttachmentsAreAddedAndRemoved) {
  // The two sizes lie on either side of a step in the third column: 45 bytes show 5 there and 46
  // bytes show 6.
  WriteBytes(base_ + "a45", 45);
  WriteBytes(base_ + "b46", 46);
  // No final separator and an empty part: shown without the empty part.
  const int index = NewMail(false, base_ + "a45\n\n" + base_ + "missing");
  CItemArray* list = List(kOutgoing);
  Show(kOutgoing, index);
  auto* page = Activate<CPropWriteEnclosure>(PropPage::WriteEnclosure);
  ASSERT_NE(page, nullptr);
  auto rows = Rows(*page);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (QStringList{QString::fromStdString(base_ + "a45"), "0KB", "5"}));
  // A path whose file is missing stays in the list with zeros, so the user can still see and
  // remove it.
  EXPECT_EQ(rows[1], (QStringList{QString::fromStdString(base_ + "missing"), "0KB", "0"}));
  EXPECT_FALSE(Control<QPushButton>(page, attachment_ids::kDelete)->isEnabled());

  f_->doc.m_strAddEnclosurePath = base_;
  f_->ui.ScriptFileChoice(qv::FileChoice{base_ + "b46", 0});
  Control<QPushButton>(page, attachment_ids::kAdd)->click();
  EXPECT_EQ(f_->ui.fileRequests().back().title, qv::LoadString(1104));
  // Adding works on the stored string and not on the rows. The empty part therefore survives, the
  // path ending in "missing" gets a line feed, and the new path follows with its own.
  EXPECT_EQ(list->GetFilePath(index), base_ + "a45\n\n" + base_ + "missing\n" + base_ + "b46\n")
      << "the last path gets its separator back before the new one";
  rows = Rows(*page);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][2], "6");
  EXPECT_EQ(page->SelectedRow(), 2);
  EXPECT_EQ(f_->doc.m_strAddEnclosurePath, base_);

  // The added row 2 is still selected, so this call removes it.
  page->OnDelete();
  EXPECT_EQ(page->SelectedRow(), 1) << "the row before the removed last one";
  // Removing row 0 of two leaves one row. The second call has no selection step before it, so the
  // first must leave that row selected.
  page->SelectRow(0);
  page->OnDelete();
  page->OnDelete();
  // With the last row gone the string is empty, so the empty part was dropped as well.
  EXPECT_EQ(list->GetFilePath(index), "");
  EXPECT_EQ(page->SelectedRow(), -1);
  EXPECT_FALSE(Control<QPushButton>(page, attachment_ids::kDelete)->isEnabled());
}

TEST_F(ItemPagesTest, ReadAttachmentsOpenOnlyWhatDoesNotRun) {
  // Decoded attachments go through this object, whose folder lies inside the test's own temporary
  // folder. It is a local, so it is uninstalled at the end of the test.
  qv::LaunchedFiles launched(f_->dir.path() + "/private");
  qv::InstallLaunchedFiles(&launched);
  qvtest::RecordingOpener opener;
  const int index = Received(kMimeBody, ITEM_HAS_MIME, "B");
  QWidget* browser = Browse(index);
  Show(kReceived, index, browser);
  ASSERT_NE(sheet_->PageOf(PropPage::MailReceivedDetail), nullptr);
  EXPECT_GE(sheet_->GetPageIndex(sheet_->PageOf(PropPage::MailReceivedDetail)), 0);
  auto* page = Activate<CPropReadEnclosure>(PropPage::ReadEnclosure);
  ASSERT_NE(page, nullptr);
  const auto rows = Rows(*page);
  // The body has seven parts, but the first is the mail text without a file name and gets no row.
  ASSERT_EQ(rows.size(), 6u) << rows[0].join(',').toStdString();
  EXPECT_EQ(rows[0][0], QStringLiteral("a.txt"));
  // The stored name has slashes and a control character in it, and neither may reach the displayed
  // name.
  EXPECT_FALSE(rows[5][0].contains(QLatin1Char('/'))) << rows[5][0].toStdString();
  EXPECT_FALSE(rows[5][0].contains(QChar(1))) << "the safe name is shown";
  auto* open = Control<QPushButton>(page, attachment_ids::kOpen);
  EXPECT_FALSE(open->isEnabled()) << "nothing selected";

  page->SelectRow(0);
  ASSERT_TRUE(open->isEnabled());
  open->click();
  EXPECT_EQ(opener.opened().size(), 1u) << "a text is opened";
  // Rows 1 to 3 are the script, the program and the launcher. Each must raise one message, while
  // the opened count stays at the one text from before.
  for (int row : {1, 2, 3}) {
    SCOPED_TRACE(rows[static_cast<size_t>(row)][0].toStdString());
    const size_t boxes = f_->ui.boxes().size();
    page->SelectRow(row);
    open->click();
    EXPECT_EQ(opener.opened().size(), 1u) << "a file that would run is not opened";
    ASSERT_EQ(f_->ui.boxes().size(), boxes + 1);
    EXPECT_EQ(f_->ui.boxes().back().text, qv::LoadString(kIdsRunnable));
  }

  // This attachment has an asterisk in its data, which is outside the Base 64 alphabet. Decoding
  // has to fail before the target is created, even though a file name was chosen.
  page->SelectRow(4);
  const std::string target = base_ + "cut.bin";
  f_->ui.ScriptFileChoice(qv::FileChoice{target, 0});
  Control<QPushButton>(page, attachment_ids::kSave)->click();
  EXPECT_EQ(f_->ui.boxes().back().text, qv::LoadString(kIdsBroken));
  EXPECT_FALSE(fs::exists(target)) << "nothing written";
  // The installed pointer must not outlive the local object it points to.
  qv::InstallLaunchedFiles(nullptr);
}

TEST_F(ItemPagesTest, DetailPageFollowsTheMailsParts) {
  // Both mails exist before the first is shown, so the test can switch between them with the
  // detail page in front.
  const int mime = Received(kMimeBody, ITEM_HAS_MIME, "B");
  const int plain = Received("hello\r\n", 0, "");
  Show(kReceived, mime);
  auto* page = Activate<CPropMailReceivedDetail>(PropPage::MailReceivedDetail);
  ASSERT_NE(page, nullptr);
  auto* combo = Control<QComboBox>(page, attachment_ids::kConversion);
  EXPECT_FALSE(combo->isEnabled()) << "a mail with MIME parts";

  // The page is not activated again: the sheet has to refresh the same page object for the new
  // entry.
  Show(kReceived, plain);
  EXPECT_TRUE(combo->isEnabled()) << "re-applied for the next mail while active";
  // Read before the change, so that exactly one redisplay can be attributed to it.
  const int redisplays = f_->view.count(HINT_ENTRY_REDISPLAY);
  combo->setCurrentIndex(2);
  // The conversion is a field of several bits, so it is masked out before it is compared. The
  // third choice stands for Base 64.
  EXPECT_EQ(List(kReceived)->GetFlags(plain) & ITEM_CONVERSION, ITEM_CONVERSION_BASE64);
  EXPECT_EQ(f_->view.count(HINT_ENTRY_REDISPLAY), redisplays + 1);
}

TEST_F(ItemPagesTest, DownloadedFileRenameAndDelete) {
  const std::string target = base_ + "target.lzh";
  const std::string link = base_ + "link.lzh";
  const std::string other = base_ + "other.lzh";
  WriteBytes(target, 10);
  WriteBytes(other, 3);
  // The entry points to a link and not to the file itself, so that deleting can be seen to act on
  // the link alone.
  fs::create_symlink(target, link);
  const int index = Received("x\r\n", CONTENT_BINARY, link);
  CItemArray* list = List(kReceived);
  QWidget* browser = Browse(index);
  Show(kReceived, index, browser);
  auto* page = Activate<CPropFileDown>(PropPage::FileDown);
  ASSERT_NE(page, nullptr);
  auto* edit = Control<QLineEdit>(page, attachment_ids::kFileName);
  auto* change = Control<QPushButton>(page, attachment_ids::kChange);
  // Nothing has been edited, so there is no new name to apply.
  EXPECT_FALSE(change->isEnabled());

  // A rename onto an existing file: the frame's message, the old path kept.
  edit->selectAll();
  QTest::keyClicks(edit, QString::fromStdString(other));
  EXPECT_TRUE(change->isEnabled());
  // While an edited name waits to be applied, the path shown is not the entry's path, and Delete
  // is blocked.
  EXPECT_FALSE(Control<QPushButton>(page, attachment_ids::kDelete)->isEnabled());
  change->click();
  // Compares just the first four bytes of the message, so the remainder of the text may differ
  // from the string table.
  EXPECT_EQ(f_->ui.boxes().back().text.find(qv::LoadString(IDS_FILE_EXISTS).substr(0, 4)), 0u);
  EXPECT_EQ(list->GetFilePath(index), link);
  // After a refused rename the edit shows the stored path again and not the rejected name.
  EXPECT_EQ(edit->text(), QString::fromStdString(link));

  // Deleting asks first. This test covers three answers: Cancel changes nothing, Yes clears the
  // path and removes the file, and No clears the path but keeps the file.
  f_->ui.SetAnswer(IDCANCEL);
  page->OnDelete();
  EXPECT_EQ(list->GetFilePath(index), link) << "Cancel stops";

  f_->ui.SetAnswer(IDYES);
  // Both counts are read after the earlier steps, so they measure this deletion alone.
  const int downloaded = f_->view.count(HINT_ENTRY_DOWNLOADED);
  const int images = f_->view.count(HINT_ENTRY_IMAGES);
  page->OnDelete();
  EXPECT_EQ(list->GetFilePath(index), "");
  EXPECT_EQ(f_->view.count(HINT_ENTRY_DOWNLOADED), downloaded + 1) << "the browser frame is told";
  EXPECT_EQ(f_->view.count(HINT_ENTRY_IMAGES), images + 1);
  // symlink_status looks at the link itself, where a plain existence test would follow it to the
  // target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "the link is removed";
  EXPECT_TRUE(fs::exists(target)) << "its target is not";

  // The entry lost its path in the deletion, so it gets a new one and is shown again before the
  // last answer is tried.
  list->SetFilePath(index, target);
  Show(kReceived, index);
  f_->ui.SetAnswer(IDNO);
  page->OnDelete();
  EXPECT_EQ(list->GetFilePath(index), "");
  EXPECT_TRUE(fs::exists(target)) << "No keeps the file";
}

TEST_F(ItemPagesTest, AdvancedRangeStaysInsideTheBodyFile) {
  // Set before the entry is shown, because the advanced page is offered only with this option.
  // TearDown switches it off again.
  CModelessPropSheet::SetAdvancedOptions(true);
  const int index = Received("hello world\r\n", 0, "");
  CItemArray* list = List(kReceived);
  const int offset = list->GetAt(index)->m_nOffset;
  // The size of the file that holds the mail bodies is the upper limit for offset plus size.
  const int64_t fileSize = static_cast<int64_t>(fs::file_size(list->GetDataFilePath()));
  Show(kReceived, index);
  auto* page = Activate<CPropAdvanced>(PropPage::Advanced);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Control<QLineEdit>(page, attachment_ids::kBodyFile)->text(),
            QString::fromStdString(list->GetDataFilePath()));
  auto* offsetEdit = Control<QLineEdit>(page, attachment_ids::kOffset);
  auto* sizeEdit = Control<QLineEdit>(page, attachment_ids::kSize);
  // Text that is no number gets its own message, and the other four fail the range test. The last
  // one shows that an offset past the end is refused even with a size of 0.
  struct Case {
    const char* offset;
    const char* size;
    UINT message;
  } refused[] = {
      {"abc", "5", 65153}, {"-1", "5", 65152}, {"0", "-3", 65152}, {"0", "999999", 65152}, {"999999", "0", 65152},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.offset) + " " + c.size);
    offsetEdit->setText(QString::fromLatin1(c.offset));
    sizeEdit->setText(QString::fromLatin1(c.size));
    const size_t boxes = f_->ui.boxes().size();
    page->OnConfirm();
    ASSERT_EQ(f_->ui.boxes().size(), boxes + 1);
    const std::string text = qv::LoadString(c.message);
    // The shown text has values filled in, so just the part after the last placeholder is
    // compared. The 2 skips the percent sign and its letter: "at %d bytes" leaves " bytes".
    // Without a percent sign the sum wraps to 1 and the text from its second byte on is compared.
    const std::string tail = text.substr(text.find_last_of('%') + 2);
    EXPECT_EQ(f_->ui.boxes().back().text.substr(f_->ui.boxes().back().text.size() - tail.size()), tail);
    EXPECT_EQ(list->GetAt(index)->m_nOffset, offset) << "nothing changes";
  }
  // Offset plus size is exactly the file size, the largest range allowed. In a file of 100 bytes
  // this would be offset 95 and size 5.
  offsetEdit->setText(QString::number(fileSize - 5));
  sizeEdit->setText(QStringLiteral("5"));
  const int redisplays = f_->view.count(HINT_ENTRY_REDISPLAY);
  page->OnConfirm();
  EXPECT_EQ(list->GetAt(index)->m_nOffset, fileSize - 5);
  EXPECT_EQ(list->GetSize(index), 5);
  EXPECT_EQ(f_->view.count(HINT_ENTRY_REDISPLAY), redisplays + 1);
}

TEST_F(ItemPagesTest, TemplatePageFields) {
  // Place 4 is the list of templates, and entry 1 is the one shown.
  CItemArray* list = List(4);
  ASSERT_GE(list->GetCount(), 2);
  Show(4, 1);
  ASSERT_EQ(sheet_->MainPage(), PropPage::Template);
  auto* page = sheet_->PageOf(PropPage::Template);
  auto* line = Control<QLineEdit>(page, outgoing_ids::kInsertLine);
  const int extra = list->GetExtra(1);
  // The old number is selected, so an accepted letter would replace it. A refused one leaves text
  // and entry as they were.
  line->selectAll();
  QTest::keyClicks(line, QStringLiteral("x"));
  EXPECT_EQ(list->GetExtra(1), extra) << "a letter cannot be typed";
  line->selectAll();
  QTest::keyClicks(line, QStringLiteral("12"));
  EXPECT_EQ(list->GetExtra(1), 12);
  line->selectAll();
  // Deletes the selected text and leaves the edit empty. Empty is not read as 0, so the entry
  // keeps 12.
  QTest::keyClick(line, Qt::Key_Delete);
  EXPECT_EQ(list->GetExtra(1), 12) << "an empty edit changes nothing";
  Control<QCheckBox>(page, outgoing_ids::kQuote)->click();
  EXPECT_NE(list->GetFlags(1) & TEMPLATE_QUOTE, 0u);
}

}  // namespace

namespace {

TEST_F(ItemPagesTest, ReplyForwardAndUploadPages) {
  // A reply whose title was never typed gets its original's reply title back
  // from "(none)".
  CNifDoc::ReplyMailRequest request;
  request.sourceTreeIndex = kReceived;
  request.sourceIndex = 1;
  const int reply = f_->doc.ReserveReplyMail(request);
  ASSERT_GT(reply, 0);
  CItemArray* outgoing = List(kOutgoing);
  std::string replyTitle;
  // The expected title is made from the same original, entry 1 of the received mail, so the test
  // does not depend on its wording.
  List(kReceived)->MakeReplyTitle(&replyTitle, 1, FALSE);
  outgoing->SetTitle(reply, "something else");
  // The value comes before the mask, so 0 with ITEM_RENAMED clears that one bit. The title then no
  // longer counts as typed and may be replaced.
  outgoing->SetFlagBits(reply, 0, ITEM_RENAMED);
  Show(kOutgoing, reply);
  auto* write = dynamic_cast<CPropWrite*>(sheet_->PageOf(PropPage::Write));
  ASSERT_NE(write, nullptr);
  // The combo box signals changes only, so it is moved to a template first. Choosing 0 afterwards
  // is then a real change that brings the reply title back.
  write->TemplateCombo()->setCurrentIndex(1);
  write->TemplateCombo()->setCurrentIndex(0);
  EXPECT_EQ(outgoing->GetTitle(reply), replyTitle);
  EXPECT_TRUE(outgoing->GetFlags(reply) & ITEM_OPTION);

  // A forward: unchecking 192 makes the title the user's, checking it again
  // makes the forward title and locks the edit.
  const int forward = f_->doc.ReserveForwardMail(kReceived, 1);
  ASSERT_GT(forward, 0);
  std::string forwardTitle;
  List(kReceived)->MakeForwardTitle(&forwardTitle, 1);
  Show(kOutgoing, forward);
  auto* page = dynamic_cast<CPropForwardMail*>(sheet_->PageOf(PropPage::ForwardMail));
  ASSERT_NE(page, nullptr);
  auto* box = Control<QCheckBox>(page, outgoing_ids::kAutoTitle);
  // Brings the box to unchecked from either starting state, so the click further down is certain
  // to check it.
  if (box->isChecked()) box->click();
  EXPECT_FALSE(page->TitleEdit()->isReadOnly());
  // The mask covers both bits: the automatic title is off and the title counts as the user's own.
  EXPECT_EQ(outgoing->GetFlags(forward) & (ITEM_OPTION | ITEM_RENAMED), ITEM_RENAMED);
  box->click();
  EXPECT_TRUE(page->TitleEdit()->isReadOnly());
  EXPECT_EQ(outgoing->GetTitle(forward), forwardTitle);
  EXPECT_TRUE(outgoing->GetFlags(forward) & ITEM_OPTION);

  // An upload in a library: its type and search keys.
  CItemArray& tree = f_->doc.GetPlaceTree();
  // The new library's index in the place tree is what opens its list and what Show is given.
  const int library = tree.AddItemDefaults(0, 2, 0, "FABC", "LIB", KIND_LIBRARY, 0);
  CItemArray* files = f_->doc.OpenOrCreatePlaceListAt(library);
  // This list was not opened through List, so it is noted by hand for TearDown to release.
  held_.push_back(files);
  int chosen = 0;
  const int upload = f_->doc.ReservePost(files, 0, library, &chosen);
  ASSERT_GT(upload, 0);
  ASSERT_EQ(files->GetKind(upload), KIND_UPLOAD);
  Show(library, upload);
  ASSERT_EQ(sheet_->MainPage(), PropPage::UploadFile);
  auto* uploadPage = sheet_->PageOf(PropPage::UploadFile);
  Control<QComboBox>(uploadPage, outgoing_ids::kType)->setCurrentIndex(3);
  // The content type takes up several bits, so the whole field is masked before it is compared
  // with the fourth choice.
  EXPECT_EQ(files->GetFlags(upload) & kContentTypeMask, CONTENT_JPEG);
  auto* keys = Control<QLineEdit>(uploadPage, outgoing_ids::kSearchKeys);
  keys->selectAll();
  QTest::keyClicks(keys, QStringLiteral("MAP"));
  // An upload keeps its search keys in the user ID field of its entry.
  EXPECT_EQ(files->GetUserID(upload), "MAP");
}

}  // namespace
