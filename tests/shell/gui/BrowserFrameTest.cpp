// The browser frame offscreen with stand-in panes on a first-run store: the
// four layouts and their sizes, zoom, the enclosure pane in each layout,
// loading entries (display modes, read marks, the composition) and history.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QSplitter>
#include <QTest>

#include <map>
#include <memory>

#include "ShowBrowser.h"
#include "StandInPanes.h"
#include "platform/File.h"
#include "shell/core/Placement.h"
#include "shell/gui/MessagePaneFrame.h"
#include "shell/gui/SplitterFrame.h"
#include "store/ComposedDocument.h"
#include "store/Item.h"
#include "store/ItemRecord.h"
#include "store/NifDoc.h"
#include "support/TempDir.h"
#include "textview/core/ComDoc.h"
#include "textview/gui/BrowserLauncher.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char arg0[] = "browser_frame_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class StandInComposition final : public ComposedDocument {
 public:
  void OpenFromFile(const std::string&) override {}
  int GetRowCount() const override { return 7; }
  std::string GetExpandedRowText(int row) const override { return "row " + std::to_string(row); }
  int ApplyMessageTemplate(CNifDoc&, const CItemRecord& request) override {
    handle = request.m_szText;
    return 3;
  }
  std::string handle;
};

// A MIME mail: a Base 64 ISO-2022-JP text part ("日本語") and a Base 64 attachment.
const std::string kMimeBody =
    "Subject: x\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
    "--B\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "GyRCRnxLXDhsGyhC\r\n"
    "--B\r\nContent-Type: image/gif; name=\"p.gif\"\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lG\r\n--B--\r\n";
const std::string kUuBody = "see the file\r\nbegin 644 pic.gif\r\nM86)C\r\n`\r\nend\r\n";

class BrowserFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
  BrowserFrameTest() : folder_(dir_.path() + "/ABC12345/") {
    qv::File::CreateFolder(folder_);
    doc_.SetUserFolder(folder_);
    doc_.DeleteContents();
    doc_.SetFirstRunDefaults("secret12");
    doc_.SetComposedDocumentFactory([] { return std::make_unique<StandInComposition>(); });
    BuildList();
    place_ = {"FTEST", 6, &list_, QString::fromUtf8("会議室")};
    factory_.places = [this](int index) { return index == kTreeIndex ? &place_ : nullptr; };
    window_.resize(900, 700);
    mdi_ = new QMdiArea(&window_);
    window_.setCentralWidget(mdi_);
    window_.show();
    CMyChildFrame::ResetChildState();
  }
  ~BrowserFrameTest() override {
    for (QMdiSubWindow* w : mdi_->subWindowList()) delete w;
    list_.CloseDataFile();
  }

  int Append(int kind, const std::string& body, DWORD flags = 0, const std::string& path = "") {
    const int offset = list_.GetDataPosition();
    const int size = body.empty() ? 0 : list_.WriteDataString(body);
    CItem item(0, -1, ++number_, offset, "ABC01234", "title", kind, body.empty() ? 0 : 1, FILETIME{}, "", "name", 0, 0,
               0);
    item.m_nSize = size;
    CItemRecord rec;
    rec.m_nIndex = 0;
    rec.m_pItem = &item;
    rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_KIND |
                   ITEM_FIELD_ID | ITEM_FIELD_TITLE | ITEM_FIELD_NAME;
    const int index = list_.AppendItem(&rec);
    if (flags) list_.SetFlagBits(index, flags, flags);
    if (!path.empty()) list_.SetFilePath(index, path);
    return index;
  }
  void BuildList() {
    placeItem_.m_nKind = KIND_CONFERENCE;
    placeItem_.SetId("FTEST");
    list_.Load(folder_ + "FTEST.IDX", &placeItem_);
    list_.AddItemDefaults(-1, 0, 0, "FTEST.MA0", "test", KIND_SUBFOLDER, 0);
    ASSERT_EQ(list_.OpenDataFile(), 0);
    plain_ = Append(-17, "hello\r\nworld\r\n");
    uuencoded_ = Append(-17, kUuBody, ITEM_HAS_UUENCODE);
    empty_ = Append(-17, "");
    composed_ = Append(-23, "", 0, "a.txt");
    mime_ = Append(-17, kMimeBody, ITEM_HAS_MIME, "B");
    // An index entry whose body lies past the end of the body file.
    pastEnd_ = Append(-17, "x\r\n");
    list_.SetBodyOffset(pastEnd_, 1 << 20);
  }

  // A browser of a layout, shown in the MDI area.
  CSplitterFrame* Open(int layout, bool zoomed = false, int first = -1, int second = -1) {
    CBrowserState state = CSplitterFrame::ClassState(&doc_);
    state.m_nLayout = layout;
    state.m_nFirstSize = first;
    state.m_nSecondSize = second;
    state.m_bZoomed = zoomed ? 1 : 0;
    CSplitterFrame::SetClassState(&doc_, state);
    bool created = false;
    CSplitterFrame* frame = qvtest::ShowBrowser(mdi_, &doc_, factory_, &created);
    EXPECT_TRUE(created);
    return frame;
  }
  static std::pair<int, int> Sizes(const CSplitterFrame* f) {
    int a = 0, b = 0;
    f->GetPaneSizes(&a, &b);
    return {a, b};
  }
  static QRect At(const CSplitterFrame* f, QWidget* pane) {
    return QRect(pane->mapTo(f->widget(), QPoint(0, 0)), pane->size());
  }

  static constexpr int kTreeIndex = 4;
  qvtest::TempDir dir_;
  std::string folder_;
  CNifDoc doc_;
  CItem placeItem_;
  CItemArray list_;
  int number_ = 0;
  int plain_ = 0, uuencoded_ = 0, empty_ = 0, composed_ = 0, pastEnd_ = 0, mime_ = 0;
  standin::Place place_;
  standin::Factory factory_;
  QMainWindow window_;
  QMdiArea* mdi_ = nullptr;
};

TEST_F(BrowserFrameTest, LayoutsPutThePanesWhereTheTableSays) {
  for (int layout = 0; layout < 4; ++layout) {
    CSplitterFrame* f = Open(layout);
    SCOPED_TRACE(layout);
    const QRect place = At(f, f->GetPlaceView());
    const QRect subject = At(f, f->GetSubjectView());
    const QRect message = At(f, f->GetMessageView());
    const std::pair<int, int> defaults[] = {{140, 200}, {140, 100}, {100, 100}, {120, 140}};
    EXPECT_EQ(Sizes(f), defaults[layout]);
    EXPECT_EQ(f->OuterSplitter()->frameShape(), QFrame::NoFrame);
    switch (layout) {
      case 0:  // place | subject over message
        EXPECT_EQ(place.width(), 140);
        EXPECT_LT(place.right(), subject.left());
        EXPECT_EQ(subject.left(), message.left());
        EXPECT_LT(subject.bottom(), message.top());
        EXPECT_GT(place.height(), subject.height() + message.height());
        break;
      case 1:  // place over subject | message
        EXPECT_EQ(place.left(), subject.left());
        EXPECT_LT(place.bottom(), subject.top());
        EXPECT_EQ(place.height(), 100);
        EXPECT_LT(place.right(), message.left());
        break;
      case 2:  // place over subject over message
        EXPECT_EQ(place.height(), 100);
        EXPECT_EQ(subject.height(), 100);
        EXPECT_LT(place.bottom(), subject.top());
        EXPECT_LT(subject.bottom(), message.top());
        EXPECT_EQ(place.width(), message.width());
        break;
      default:  // place | subject over message
        EXPECT_EQ(place.width(), 140);
        EXPECT_EQ(place.top(), subject.top());
        EXPECT_LT(place.right(), subject.left());
        EXPECT_LT(subject.bottom(), message.top());
        EXPECT_GT(message.width(), place.width() + subject.width());
        break;
    }
    // The inner splitters carry a frame.
    for (QSplitter* s : f->OuterSplitter()->findChildren<QSplitter*>()) EXPECT_NE(s->frameShape(), QFrame::NoFrame);
    delete f;
  }
  // A class-wide layout outside 0-3 builds layout 0.
  CSplitterFrame* f = Open(7);
  EXPECT_EQ(f->Layout(), 0);
  EXPECT_EQ(f->OuterSplitter()->orientation(), Qt::Horizontal);
}

TEST_F(BrowserFrameTest, AFrameOpenedMaximisedKeepsTheTreeSizes) {
  auto* f = new CSplitterFrame(&doc_, factory_, 600);
  ASSERT_TRUE(f->OnCreateClient());
  mdi_->addSubWindow(f);
  f->ActivateFrame(SW_SHOWMAXIMIZED);
  QApplication::processEvents();
  EXPECT_EQ(Sizes(f), std::pair(140, 200));
  // Growing the window grows the message pane only.
  window_.resize(1000, 800);
  QApplication::processEvents();
  EXPECT_EQ(Sizes(f), std::pair(140, 200));
}

TEST_F(BrowserFrameTest, ZoomHidesTheTreesAndComesBack) {
  for (int layout = 0; layout < 4; ++layout) {
    SCOPED_TRACE(layout);
    CSplitterFrame* f = Open(layout, false, 150, 120);
    EXPECT_EQ(Sizes(f), std::pair(150, 120));
    f->OnCommand(CSplitterFrame::kCmdZoom);
    EXPECT_EQ(Sizes(f), std::pair(0, 0));
    gui::CmdUI ui;
    ui.id = CSplitterFrame::kCmdZoom;
    f->OnUpdateCommand(ui);
    EXPECT_TRUE(ui.checked);
    f->OnZoom();
    EXPECT_EQ(Sizes(f), std::pair(150, 120));
    // A tree narrower than 21 pixels is not saved: un-zoom gives the earlier sizes.
    QSplitter* outer = f->OuterSplitter();
    QList<int> sizes = outer->sizes();
    sizes[1] += sizes[0] - 15;
    sizes[0] = 15;
    outer->setSizes(sizes);
    EXPECT_EQ(Sizes(f).first, 15);
    f->OnZoom();
    EXPECT_EQ(Sizes(f), std::pair(0, 0));
    f->OnZoom();
    EXPECT_EQ(Sizes(f), std::pair(150, 120));
    delete f;
  }
  // A frame opened while zoomed starts zoomed and un-zooms to the stored sizes.
  CSplitterFrame* f = Open(1, true, 160, 90);
  EXPECT_TRUE(f->IsZoomed());
  f->OnZoom();
  EXPECT_EQ(Sizes(f), std::pair(160, 90));
}

TEST_F(BrowserFrameTest, EnclosurePaneInEachLayout) {
  CSplitterFrame* frames[] = {Open(0), Open(1), Open(2), Open(3)};
  for (CSplitterFrame* f : frames) {
    SCOPED_TRACE(f->Layout());
    QWidget* message = f->GetMessageView();
    QSplitter* parent = qobject_cast<QSplitter*>(message->parentWidget());
    ASSERT_NE(parent, nullptr);
    const int position = parent->indexOf(message);
    ASSERT_TRUE(f->GetPlaceView() && dynamic_cast<PlacePaneApi*>(f->GetPlaceView())->SelectPlace(kTreeIndex));
    auto* subject = dynamic_cast<SubjectPaneApi*>(f->GetSubjectView());
    standin::MessagePane* pane = standin::MessageOf(*f);

    // A composed entry with an attachment list: the composition is detached
    // for the new pane and attached again, the pane reset to line 0.
    ASSERT_TRUE(subject->SelectEntry(composed_));
    EXPECT_EQ(f->GetDisplayMode(), 2);
    ASSERT_NE(f->GetEnclosureView(), nullptr);
    ASSERT_NE(f->EnclosureSplitter(), nullptr);
    EXPECT_EQ(parent->widget(position), f->EnclosureSplitter());
    EXPECT_EQ(message->parentWidget(), f->EnclosureSplitter());
    EXPECT_EQ(f->GetMessageView(), message);
    EXPECT_EQ(pane->composition, f->GetComposition());
    EXPECT_GE(pane->detaches, 1);
    EXPECT_GE(pane->attaches, 2);
    // The message pane keeps its old height less 74 pixels.
    EXPECT_EQ(f->EnclosureSplitter()->sizes().value(0), f->EnclosureSplitter()->height() - 74);

    // A plain entry: the pane goes and the message pane is back in its place.
    const int resets = pane->resets;
    ASSERT_TRUE(subject->SelectEntry(plain_));
    EXPECT_EQ(f->GetEnclosureView(), nullptr);
    EXPECT_EQ(parent->widget(position), message);
    EXPECT_GT(pane->resets, resets);
    EXPECT_EQ(pane->lastLine, 0);

    // An uuencoded mail shows its enclosure; the pane command works only then.
    ASSERT_TRUE(subject->SelectEntry(uuencoded_));
    ASSERT_EQ(f->Enclosures().size(), 1u);
    ASSERT_NE(f->GetEnclosureView(), nullptr);
    f->OnCommand(CSplitterFrame::kCmdEnclosurePane);
    EXPECT_EQ(f->GetActivePaneCode(), kEnclosurePane);
    ASSERT_TRUE(subject->SelectEntry(plain_));
    EXPECT_EQ(f->GetActivePaneCode(), kSubjectPane);  // the list it had went
    gui::CmdUI ui;
    ui.id = CSplitterFrame::kCmdEnclosurePane;
    f->OnUpdateCommand(ui);
    EXPECT_FALSE(ui.enabled);
  }
}

TEST_F(BrowserFrameTest, LoadingEntries) {
  CSplitterFrame* f = Open(0);
  EXPECT_EQ(f->GetDisplayMode(), 0);
  EXPECT_EQ(f->GetLine(0), "");
  ASSERT_TRUE(dynamic_cast<PlacePaneApi*>(f->GetPlaceView())->SelectPlace(kTreeIndex));
  EXPECT_EQ(f->windowTitle(), QString::fromUtf8("会議室"));
  auto* subject = dynamic_cast<SubjectPaneApi*>(f->GetSubjectView());

  ASSERT_FALSE(list_.IsRead(plain_));
  ASSERT_TRUE(subject->SelectEntry(plain_));
  EXPECT_EQ(f->GetDisplayMode(), 1);
  EXPECT_EQ(f->GetLineCount(), 2);
  EXPECT_EQ(f->GetLine(1), "world");
  EXPECT_TRUE(list_.IsRead(plain_));

  // The entry's file path is the MIME boundary.
  ASSERT_TRUE(subject->SelectEntry(mime_));
  EXPECT_EQ(f->GetLineCount(), 2);
  EXPECT_EQ(f->GetLine(1), "\x93\xfa\x96\x7b\x8c\xea");
  ASSERT_EQ(f->Enclosures().size(), 1u);
  EXPECT_EQ(f->Enclosures()[0]->m_strName, "p.gif");
  EXPECT_NE(f->GetEnclosureView(), nullptr);

  // A body the file does not hold: an empty text.
  ASSERT_TRUE(subject->SelectEntry(pastEnd_));
  EXPECT_EQ(f->GetDisplayMode(), 1);
  EXPECT_EQ(f->GetLineCount(), 0);

  // No body and not composed: nothing shown, still unread.
  ASSERT_TRUE(subject->SelectEntry(empty_));
  EXPECT_EQ(f->GetDisplayMode(), 0);
  EXPECT_EQ(f->GetLineCount(), 0);
  EXPECT_FALSE(list_.IsRead(empty_));

  // A composed entry: the prepared composition with the place's handle name,
  // the pane at the template's caret line; leaving it stores its row count.
  ASSERT_TRUE(subject->SelectEntry(composed_));
  ASSERT_EQ(f->GetDisplayMode(), 2);
  auto* composition = dynamic_cast<StandInComposition*>(f->GetComposition());
  ASSERT_NE(composition, nullptr);
  std::string handle;
  doc_.GetHandleName(&handle, kTreeIndex);
  EXPECT_EQ(composition->handle, handle.substr(0, 39));
  EXPECT_EQ(standin::MessageOf(*f)->lastLine, 3);
  EXPECT_EQ(f->GetLine(2), "row 2");
  ASSERT_TRUE(subject->SelectEntry(plain_));
  EXPECT_EQ(f->GetComposition(), nullptr);
  EXPECT_EQ(list_.GetLineCount(composed_), 7);

  // History through the frame: back and forward over what was shown.
  EXPECT_EQ(f->History().Back().size(), 6u);
  gui::CmdUI back;
  back.id = CSplitterFrame::kCmdBack;
  f->OnUpdateCommand(back);
  EXPECT_TRUE(back.enabled);
  ASSERT_TRUE(f->GoBack());
  EXPECT_EQ(f->GetCurrentIndex(), composed_);
  ASSERT_TRUE(f->GoForward());
  EXPECT_EQ(f->GetCurrentIndex(), plain_);
  EXPECT_EQ(f->History().Back().size(), 6u);
}

TEST_F(BrowserFrameTest, FrameStateGoesToTheClassWideValues) {
  CSplitterFrame* f = Open(2, false, 110, 90);
  ASSERT_TRUE(f->SelectPlaceAndEntry(kTreeIndex, uuencoded_));
  f->ActivatePane(kMessagePane);
  dynamic_cast<standin::SubjectPane*>(f->GetSubjectView())->sortKey = 5;
  f->OnZoom();
  f->SaveFrameState();
  const CBrowserState s = CSplitterFrame::ClassState(&doc_);
  EXPECT_EQ(s.m_nLayout, 2);
  EXPECT_EQ(std::pair(s.m_nFirstSize, s.m_nSecondSize), std::pair(110, 90));
  EXPECT_EQ(s.m_bZoomed, 1);
  EXPECT_EQ(s.m_nLastPlace, kTreeIndex);
  EXPECT_EQ(s.m_nLastEntry, uuencoded_);
  EXPECT_EQ(s.m_nActivePane, kMessagePane);
  EXPECT_EQ(s.m_nSubjectSortKey, 5);  // the tree's own option
  // The document's defaults hold the same look.
  EXPECT_EQ(doc_.m_dwBrowserDefaults[0], 2u);
  EXPECT_EQ(doc_.m_dwBrowserDefaults[17], 1u);
  // A pane that cannot be made fails the frame.
  factory_.failMessage = true;
  CSplitterFrame broken(&doc_, factory_, 300);
  EXPECT_FALSE(broken.OnCreateClient());
}

}  // namespace

namespace {

TEST_F(BrowserFrameTest, WhichEntriesOfferTheEnclosureList) {
  struct Case {
    const char* why;
    int kind;
    DWORD flags;
    const char* path;
    bool offered;
  } cases[] = {
      {"a binary mail with its file", -17, CONTENT_BINARY, "f.bin", true},
      {"a JPEG mail without a file", -17, CONTENT_JPEG, "", false},
      {"a text mail with a path", -17, 0, "f.bin", false},
      {"a library file entry", -8, 0, "lib.lzh", true},
      {"an outgoing item with attachments", -22, 0, "a.txt", true},
      {"a message", -3, 0, "x", false},
  };
  CSplitterFrame* f = Open(1);
  for (const Case& c : cases) {
    const int index = Append(c.kind, "", c.flags, c.path);
    ASSERT_TRUE(f->SelectPlaceAndEntry(kTreeIndex, index)) << c.why;
    EXPECT_EQ(f->HasEnclosures(), c.offered) << c.why;
    EXPECT_EQ(f->GetEnclosureView() != nullptr, c.offered) << c.why;
  }
}

}  // namespace

namespace {

TEST_F(BrowserFrameTest, ComposeModeClampsInTheComposition) {
  doc_.SetComposedDocumentFactory([] { return std::make_unique<CComDoc>(); });
  CSplitterFrame* f = Open(0);
  ASSERT_TRUE(f->SelectPlaceAndEntry(kTreeIndex, composed_));
  ASSERT_EQ(f->GetDisplayMode(), 2);
  auto* composition = dynamic_cast<CComDoc*>(f->GetComposition());
  ASSERT_NE(composition, nullptr);
  int column = -1, line = -1;
  TextPosition position;
  f->ClampPosition(&column, &line, 500, 500, &position);
  EXPECT_EQ(line, composition->GetRowCount() - 1);
  EXPECT_EQ(f->GetLine(line).size(), static_cast<size_t>(column));
}

}  // namespace

// The real message pane in the frame: a stored message's lines, a click on
// its URL starting the browser, its keys moving through the frame's lines
// and its pane commands reaching the frame.
TEST_F(BrowserFrameTest, TheMessagePaneShowsAndFollowsTheLoadedEntry) {
  static const bool statics = [] {
    CTextView::InitStatics();
    CMsgView::InitStatics();
    return true;
  }();
  (void)statics;
  struct Launcher final : UrlLauncher {
    std::vector<std::string> urls;
    bool StartDetached(const std::string&, const std::vector<std::string>& arguments) override {
      urls.insert(urls.end(), arguments.begin(), arguments.end());
      return true;
    }
    bool OpenWithSystem(const std::string& url) override {
      urls.push_back(url);
      return true;
    }
  } launcher;
  SetUrlLauncher(&launcher);
  doc_.m_strWebPath = "browser %1";
  const int links = Append(-17, "first\r\nsee http://ex.jp/r now\r\n");
  factory_.makeMessage = [](CSplitterFrame& frame) { return MakeMessagePane(frame); };
  CSplitterFrame* f = Open(0);
  auto* pane = dynamic_cast<CMsgView*>(f->GetMessageView());
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->Mode(), 0);
  ASSERT_TRUE(f->SelectPlaceAndEntry(kTreeIndex, links));
  EXPECT_EQ(pane->Mode(), 1);
  EXPECT_EQ(pane->GetLine(1), "see http://ex.jp/r now");
  // A composition whose template became text: the entry has none any more.
  list_.SetTemplate(links, 5);
  SplitterMsgPaneFrame(*f).ClearItemTemplate();
  EXPECT_EQ(list_.GetAt(links)->m_nTemplate, 0);
  const CTextView::Shared& s = CTextView::Statics();
  const QPoint url((8 + 1) * s.cellWidth + 2, s.lineHeight + s.lineHeight / 2);
  QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, url);
  EXPECT_EQ(launcher.urls, (std::vector<std::string>{"http://ex.jp/r"}));
  EXPECT_EQ(pane->GetCaretCell().line, 1);
  QTest::keyClick(pane, Qt::Key_Up);
  EXPECT_EQ(pane->GetCaretCell().line, 0);
  pane->OnCommand(ID_PREV_PANE);
  EXPECT_EQ(f->GetActivePaneCode(), kSubjectPane);
  // A redisplay hint for the shown entry reloads it (the caret goes back to
  // the top); one for another entry or place does nothing.
  CItem* placeRecord = doc_.GetPlaceItem(kTreeIndex);
  ASSERT_NE(placeRecord, nullptr);
  pane->SetCaret({3, 1});
  pane->OnHint(HINT_ENTRY_REDISPLAY, CEntryHint{placeRecord, plain_, TRUE});
  pane->OnHint(HINT_ENTRY_REDISPLAY, CEntryHint{doc_.GetPlaceItem(kTreeIndex + 1), links, TRUE});
  EXPECT_EQ(pane->GetCaretCell(), (qvtext::TextPos{3, 1}));
  pane->OnHint(HINT_ENTRY_REDISPLAY, CEntryHint{placeRecord, links, TRUE});
  EXPECT_EQ(pane->GetCaretCell(), (qvtext::TextPos{0, 0}));
  EXPECT_EQ(pane->GetLine(1), "see http://ex.jp/r now");
  // A composition whose template became text: the entry has none any more.
  list_.SetTemplate(links, 5);
  SplitterMsgPaneFrame(*f).ClearItemTemplate();
  EXPECT_EQ(list_.GetAt(links)->m_nTemplate, 0);
  // Another entry: the pane shows what the frame loaded.
  ASSERT_TRUE(f->SelectPlaceAndEntry(kTreeIndex, empty_));
  EXPECT_EQ(pane->Mode(), 0);
  SetUrlLauncher(nullptr);
}
