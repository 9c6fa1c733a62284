// The enclosure list, the browser's mail-folder, export and attachment
// commands and the query results, in a real browser frame offscreen over a
// small real store: received mail, mail folders, downloaded files on disk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "BrowserFixture.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "platform/UiChannel.h"
#include "platform/Win32Types.h"
#include "shell/core/EnclosureFiles.h"
#include "shell/core/Placement.h"
#include "shell/core/QueryResults.h"
#include "shell/gui/BrowserViews.h"
#include "shell/gui/EnclosureView.h"
#include "shell/gui/QtUiChannel.h"
#include "shell/gui/QueryFrame.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"
#include "textview/gui/MsgView.h"

namespace {

// Fills one store list with hand-made mail entries, opens a real browser frame on one of them, and
// runs commands against it. Results are checked in three places: the list's records, the files on
// disk, and the boxes and file requests that ui_ recorded. Entries go in through Add, then Open
// selects one and lets the panes settle; answers and file choices must be set in ui_ before the
// command that asks for them. Tests of the plain functions for modes, names and renaming need
// neither store nor frame. The message handler answers 0 to everything, as no test here depends on
// a message.
class NoMessages final : public qv::UiMessageHandler {
 public:
  explicit NoMessages(CNifDoc&) {}
  intptr_t OnMessage(const qv::Message&) override { return 0; }
};

// Index of the place that gets the entries. Open selects the same index, so a change made through
// the frame can be read back through list_.
constexpr int kReceived = 2;
// One complete block from begin to end. Two copies in a row must therefore show as two enclosures,
// and each is far below 1 KB.
const std::string kUu = "begin 644 a.txt\r\n#86)C\r\n`\r\nend\r\n";

// Every stat failure counts as absent, not just a missing file.
bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Holds one reference to the list from constructor to destructor, so list_ stays usable while
// frames open, change places and close.
class EnclosuresTest : public qvtest::BrowserFixture<NoMessages> {
 protected:
  // The path ends in a slash because the tests build file names by plain concatenation. The folder
  // must exist before File writes into it.
  EnclosuresTest() : files_(dir_.path() + "/down/") {
    qv::File::CreateFolder(files_);
    list_ = doc_.OpenOrCreatePlaceListAt(kReceived);
  }
  ~EnclosuresTest() override {
    // The frames close before the list reference is given back, so no pane still shows the list
    // when it is released.
    CloseBrowsers();
    if (list_) doc_.ReleasePlaceList(list_);
  }
  // Appends an entry and returns its index. The body goes to the data file first, because the new
  // record needs its offset; an entry without a body keeps offset 0 and size 0.
  int Add(int kind, const std::string& title, const std::string& body = "", const std::string& paths = "",
          DWORD flags = 0, int parent = 0) {
    int offset = 0, size = 0;
    if (!body.empty()) {
      EXPECT_EQ(list_->OpenDataFile(), 0);
      // The position is taken before the write, as it must be the start of the body and not its
      // end.
      offset = list_->GetDataPosition();
      size = list_->WriteDataString(body);
      list_->CloseDataFile();
    }
    const int index =
        list_->AddItem(parent, ++number_, offset, "ABC01234", title.c_str(), kind, body.empty() ? 0 : 1,
                       FILETIME{0x10000000u + static_cast<DWORD>(number_), 0x01D00000u}, "", "name", 0, 0);
    // The size is not among the arguments of AddItem, so it is put on the stored item afterwards.
    list_->GetAt(index)->m_nSize = size;
    if (!paths.empty()) list_->SetFilePath(index, paths);
    if (flags) list_->SetFlagBits(index, flags, flags);
    return index;
  }
  std::string File(const std::string& name, const std::string& bytes = "x") {
    qvtest::WriteFileBytes(files_ + name, bytes);
    return files_ + name;
  }
  // A fatal failure in here returns only from Open, not from the test. Callers that need the pane
  // therefore check View() again themselves.
  void Open(int entry) {
    CBrowserState state;
    state.m_nLastPlace = kReceived;
    OpenBrowser(state);
    if (HasFatalFailure()) return;
    sub_ = dynamic_cast<CSubView*>(frame_->GetSubjectView());
    ASSERT_NE(sub_, nullptr);
    ASSERT_TRUE(frame_->SelectPlaceAndEntry(kReceived, entry));
    // Lets work posted by the selection finish, so the test looks at settled panes.
    QApplication::processEvents();
  }
  // Fetched anew on each call, because a selection or a delete can replace or remove the pane.
  // Null means that no enclosure pane is there; do not keep the pointer across such steps.
  CEnclosureView* View() const { return dynamic_cast<CEnclosureView*>(frame_->GetEnclosureView()); }
  // The recorded texts are CP932 while the literals here are UTF-8, hence the conversion. The list
  // grows over the whole test, so compare sizes before and after, or look at the last one.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : ui_.boxes()) out.push_back(gui::FromCp932(b.text).toStdString());
    return out;
  }

  std::string files_;
  CSubView* sub_ = nullptr;
  CItemArray* list_ = nullptr;
  int number_ = 0;
};

// The kind alone is not enough for -17: without flags its enclosures are decoded from the body,
// while either content flag turns the same kind into a downloaded file.
TEST(EnclosureFilesTest, ModesNamesAndPaths) {
  struct Case {
    int kind;
    DWORD flags;
    EnclosureMode mode;
  } cases[] = {
      {-17, 0, EnclosureMode::decoded},
      {-17, CONTENT_BINARY, EnclosureMode::downloaded},
      {-17, CONTENT_JPEG, EnclosureMode::downloaded},
      {-8, 0, EnclosureMode::downloaded},
      {-6, 0, EnclosureMode::composing},
      {-19, 0, EnclosureMode::composing},
      {-22, 0, EnclosureMode::sentBinary},
      {-24, 0, EnclosureMode::decoded},
  };
  for (const Case& c : cases) EXPECT_EQ(EnclosureModeOf(c.kind, c.flags), c.mode) << c.kind;
  // The empty middle line stays as an element of its own, so the position of a path in the list
  // matches its line.
  EXPECT_EQ(SplitFilePaths("a\n\nb"), (std::vector<std::string>{"a", "", "b"})) << "a last line without \\n counts";
  // A line break is as bad as a slash here, since paths are stored one to a line and a break would
  // split one into two.
  for (const char* bad : {"", ".", "..", "a/b", "x\ny"}) EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  EXPECT_TRUE(IsPlainFileName("new name.txt"));
  // (4096 bytes of Base 64 - 2 per CR) x 3 / 4096.
  EXPECT_EQ(EstimateEnclosureKB(std::string(4096, 'A'), 2), 3);
}

// The result is an errno value, 0 for success. The refused first call must leave both files alone,
// which the later move of a to c proves by still finding the old bytes.
TEST(EnclosureFilesTest, RenameNeverReplaces) {
  qvtest::TempDir dir;
  qvtest::WriteFileBytes(dir.file("a"), "old");
  qvtest::WriteFileBytes(dir.file("b"), "other");
  EXPECT_EQ(RenameNoReplace(dir.file("a"), dir.file("b")), EEXIST);
  EXPECT_EQ(qvtest::ReadFileBytes(dir.file("b")), "other");
  EXPECT_EQ(RenameNoReplace(dir.file("a"), dir.file("c")), 0);
  EXPECT_FALSE(Exists(dir.file("a")));
  EXPECT_EQ(qvtest::ReadFileBytes(dir.file("c")), "old");
}

TEST_F(EnclosuresTest, ListShowsTheModesTextsAndIconsWithoutWritingFiles) {
  qvtest::TempDir tmp;
  // Points temporary files at an empty folder of the test's own, so that any file written while
  // listing can be found there. As an object it also unsets the variable when an ASSERT leaves the
  // test early.
  struct TmpDir {
    explicit TmpDir(const std::string& path) { setenv("TMPDIR", path.c_str(), 1); }
    ~TmpDir() { unsetenv("TMPDIR"); }
  } tmpdir(tmp.path());
  // 3000 bytes show as 2KB: 3000 / 1024 is 2.9, cut and not rounded.
  const std::string a = File("a.txt", std::string(3000, 'x'));
  const int decoded = Add(KIND_RECEIVED_MAIL, "uu", "text\r\n" + kUu + kUu, "", ITEM_HAS_UUENCODE);
  // The second line break after gone.bin ends an empty third path, which is why three rows are
  // expected, the last without text.
  const int down = Add(KIND_RECEIVED_MAIL, "bin", "", a + "\n" + files_ + "gone.bin\n\n", CONTENT_BINARY);
  // Here the last path has no line break and still counts. Its file does not exist, so its size
  // shows as 0KB instead of dropping the row.
  const int mail = Add(KIND_MAIL_TO_SEND, "out", "", a + "\n" + files_ + "gone.bin");
  Open(decoded);
  ASSERT_EQ(frame_->Enclosures().size(), 2u) << frame_->GetCurrentIndex() << " " << frame_->GetLineCount();
  ASSERT_NE(View(), nullptr);
  struct Case {
    int entry;
    EnclosureMode mode;
    std::vector<QString> texts;
  } cases[] = {
      {decoded, EnclosureMode::decoded, {"a.txt (0KB)", "a.txt (0KB)"}},
      {down, EnclosureMode::downloaded, {"a.txt", "gone.bin", ""}},
      {mail, EnclosureMode::composing, {"a.txt (2KB)", "gone.bin (0KB)"}},
  };
  // Moves one frame through the three modes, so the pane also has to change its rows and mode from
  // one entry to the next.
  for (const Case& c : cases) {
    ASSERT_TRUE(frame_->SelectPlaceAndEntry(kReceived, c.entry));
    QApplication::processEvents();
    CEnclosureView* view = View();
    ASSERT_NE(view, nullptr) << c.entry;
    EXPECT_EQ(view->Mode(), c.mode) << c.entry;
    ASSERT_EQ(view->Count(), static_cast<int>(c.texts.size())) << c.entry;
    for (int i = 0; i < view->Count(); ++i) {
      EXPECT_EQ(view->ItemText(i), c.texts[static_cast<size_t>(i)]) << c.entry;
      // An icon is required even for the missing file and for the empty path.
      EXPECT_FALSE(view->ItemIcon(i).isNull()) << c.entry << " " << i;
    }
    EXPECT_EQ(view->Selected(), 0);
  }
  // Folders may be created; only a regular file counts as a failure.
  for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.path()))
    if (e.is_regular_file()) ADD_FAILURE() << "written: " << e.path();
}

TEST_F(EnclosuresTest, DeleteAsksForTheFileAndKeepsTheNewLastSelected) {
  const std::string a = File("a.bin"), b = File("b.bin"), c = File("c.bin");
  // Three paths, each ended by a line break, give rows 0 to 2. Each delete below must take out
  // exactly one line and keep the others in order.
  const int down = Add(KIND_RECEIVED_MAIL, "bin", "", a + "\n" + b + "\n" + c + "\n", CONTENT_BINARY);
  Open(down);
  ASSERT_NE(View(), nullptr);
  View()->Select(2);
  // The answer decides about the file only: with no, the path still leaves the entry. Just cancel
  // keeps both.
  ui_.SetAnswer(IDNO);
  View()->Delete();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "ﾌｧｲﾙ本体も削除しますか?");
  EXPECT_TRUE(Exists(c)) << "no: the file stays";
  EXPECT_EQ(list_->GetFilePath(down), a + "\n" + b + "\n");
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(View()->Count(), 2);
  // Row 2 was deleted out of three, so the selection falls back to row 1, the last that remains.
  EXPECT_EQ(View()->Selected(), 1) << "the new last one";
  ui_.SetAnswer(IDCANCEL);
  View()->Delete();
  EXPECT_EQ(list_->GetFilePath(down), a + "\n" + b + "\n") << "cancel changes nothing";
  ui_.SetAnswer(IDYES);
  // Selects the first row on purpose, so that removal from the front of the path list is tested as
  // well as from its end.
  View()->Select(0);
  View()->Delete();
  EXPECT_FALSE(Exists(a)) << "yes: the file goes too";
  EXPECT_EQ(list_->GetFilePath(down), b + "\n");
  // The last one: the pane goes with its list.
  View()->Delete();
  EXPECT_EQ(list_->GetFilePath(down), "");
  EXPECT_EQ(frame_->GetEnclosureView(), nullptr);
  // The yes set earlier is still in force for this last delete, so the file goes too.
  EXPECT_FALSE(Exists(b));
}

TEST_F(EnclosuresTest, RenameReportsEachCaseAndKeepsThePath) {
  const std::string a = File("a.bin", "A");
  File("taken.bin", "T");
  const int down = Add(KIND_RECEIVED_MAIL, "bin", "", a + "\n", CONTENT_BINARY);
  Open(down);
  ASSERT_NE(View(), nullptr);
  // A null box marks the one case that should succeed. The others must each add exactly one box
  // and leave the stored path alone.
  struct Case {
    const char* name;
    const char* box;
    bool renamed;
  } cases[] = {
      {"a/b", "ﾌｧｲﾙ名が変更できませんでした", false},
      {"..", "ﾌｧｲﾙ名が変更できませんでした", false},
      {"", "ﾌｧｲﾙ名が変更できませんでした", false},
      {"taken.bin", "は既に存在します。", false},
      {"new.bin", nullptr, true},
  };
  for (const Case& c : cases) {
    const size_t before = Boxes().size();
    const std::string old = list_->GetFilePath(down);
    // Called directly with row 0, which skips the label editor; the editor's own way is tested
    // further down.
    View()->FinishRename(0, QString::fromUtf8(c.name));
    if (c.box) {
      ASSERT_EQ(Boxes().size(), before + 1) << c.name;
      // Looks for a part of the text only, as the box may carry more around it, such as a file
      // name.
      EXPECT_NE(Boxes().back().find(c.box), std::string::npos) << c.name << ": " << Boxes().back();
    }
    EXPECT_EQ(list_->GetFilePath(down) != old, c.renamed) << c.name;
  }
  EXPECT_EQ(list_->GetFilePath(down), files_ + "new.bin");
  // F2 and the label's editor, ended with Enter.
  ASSERT_NE(View(), nullptr);
  View()->setFocus();
  QTest::keyClick(View(), Qt::Key_F2);
  // The line edit is a child of the view only while a label is being edited, so finding it proves
  // that F2 started the editor.
  auto* editor = View()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("typed.bin"));
  QTest::keyClick(editor, Qt::Key_Return);
  // Several rounds, because handling one event can post the next, and the rename is finished only
  // after the editor has closed.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(list_->GetFilePath(down), files_ + "typed.bin");
  // Puts the file back under the name that the next checks and the removal below use.
  ASSERT_EQ(RenameNoReplace(files_ + "typed.bin", files_ + "new.bin"), 0);
  EXPECT_EQ(qvtest::ReadFileBytes(files_ + "taken.bin"), "T");
  EXPECT_EQ(qvtest::ReadFileBytes(files_ + "new.bin"), "A");
  // The old file gone: 1108 when the new one exists, 1106 when neither does.
  std::filesystem::remove(files_ + "new.bin");
  ui_.SetAnswer(IDYES);
  // The old name is gone and the new one exists, so the user is asked; the result is true because
  // of the yes set above. With neither file there, as in the next call, it is false.
  EXPECT_TRUE(frame_->RenameDownloadedFile(files_ + "new.bin", files_ + "taken.bin"));
  EXPECT_NE(Boxes().back().find("ここでﾀﾞｳﾝﾛｰﾄﾞしたﾌｧｲﾙと見なしますか?"), std::string::npos);
  EXPECT_FALSE(frame_->RenameDownloadedFile(files_ + "none1", files_ + "none2"));
  EXPECT_NE(Boxes().back().find("が見つかりません。"), std::string::npos);
}

TEST_F(EnclosuresTest, ExportRefusesStoreFilesAndReportsFailures) {
  const int m1 = Add(KIND_RECEIVED_MAIL, "one", "body one\r\n");
  // Marked but without a body, so that an export of the marked entries has nothing to write.
  const int m2 = Add(KIND_RECEIVED_MAIL, "two", "");
  list_->SetMark(m2);
  Open(m1);
  const std::string bodyFile = list_->GetDataFilePath();
  // Kept as the reference for the whole test: neither a refused nor a plain export may change the
  // body file, and a plain export must equal it byte for byte.
  const std::string before = qvtest::ReadFileBytes(bodyFile);
  ASSERT_FALSE(before.empty());
  // Onto the place's own body file, by another name: refused, unchanged.
  const std::string alias = dir_.path() + "/alias";
  // A hard link is the same file under a different path. Comparing path strings would miss it, and
  // the export would then overwrite the mail bodies it is reading.
  ASSERT_EQ(link(bodyFile.c_str(), alias.c_str()), 0);
  ui_.ScriptFileChoice(qv::FileChoice{alias, 0});
  frame_->OnExport(false);
  EXPECT_EQ(qvtest::ReadFileBytes(bodyFile), before);
  EXPECT_EQ(ui_.fileRequests().back().title, qv::LoadString(1091));
  // A plain export copies the body file.
  ui_.ScriptFileChoice(qv::FileChoice{dir_.file("all.txt"), 0});
  frame_->OnExport(false);
  EXPECT_EQ(qvtest::ReadFileBytes(dir_.file("all.txt")), before);
  // Only the folder is remembered, with its slash and without the file name.
  EXPECT_EQ(doc_.m_strExportPath, dir_.path() + "/");
  // Marked entries without bodies: an empty file.
  ui_.ScriptFileChoice(qv::FileChoice{dir_.file("marked.txt"), 0});
  frame_->OnExport(true);
  EXPECT_TRUE(Exists(dir_.file("marked.txt")));
  EXPECT_EQ(qvtest::ReadFileBytes(dir_.file("marked.txt")), "");
  // A target that cannot be made, or a write that fails: 1032 in the event
  // log, and the earlier file stays as it was.
  const std::string failed = qv::LoadString(1032).substr(3);
  // Round 0 aims at a folder that does not exist, so the target cannot be opened. Round 1 aims at
  // the good export from before and fails the first write, which tests that a half-done export
  // does not destroy it.
  for (int fault = 0; fault < 2; ++fault) {
    const int events = doc_.GetEventCount();
    const std::string target = fault == 0 ? dir_.path() + "/missing/x.txt" : dir_.file("all.txt");
    if (fault == 1) qv::FileFaults::FailNthWrite(1);
    ui_.ScriptFileChoice(qv::FileChoice{target, 0});
    frame_->OnExport(false);
    // Disarmed before the checks, since a failing ASSERT leaves the test at once and would pass
    // the fault on to whatever writes next.
    qv::FileFaults::Reset();
    ASSERT_EQ(doc_.GetEventCount(), events + 1) << fault;
    // The count read before the export is the index of the event it adds: with 5 events, the new
    // one is at index 5.
    EXPECT_NE(doc_.GetEvent(events)->m_strText.find(failed), std::string::npos) << fault;
  }
  EXPECT_EQ(qvtest::ReadFileBytes(dir_.file("all.txt")), before);
  // A folder that cannot be written (not for root, who may write anywhere).
  if (geteuid() != 0) {
    const std::string ro = dir_.path() + "/ro";
    qv::File::CreateFolder(ro);
    // Read and enter without write, so creating the file fails although the folder exists.
    chmod(ro.c_str(), 0500);
    const int events = doc_.GetEventCount();
    ui_.ScriptFileChoice(qv::FileChoice{ro + "/x.txt", 0});
    frame_->OnExport(false);
    ASSERT_EQ(doc_.GetEventCount(), events + 1);
    EXPECT_NE(doc_.GetEvent(events)->m_strText.find(qv::LoadString(1032).substr(3)), std::string::npos);
    chmod(ro.c_str(), 0700);
  }
}

TEST_F(EnclosuresTest, AttachmentsAppendAndDeleteMarkedSkipsShortcuts) {
  const int mail = Add(KIND_MAIL_TO_SEND, "out");
  Open(mail);
  // The choices are used up in order, one for each command below.
  ui_.ScriptFileChoice(qv::FileChoice{"/p1", 0});
  ui_.ScriptFileChoice(qv::FileChoice{"/p2", 0});
  ui_.ScriptFileChoice(qv::FileChoice{"/bad\nname", 0});
  frame_->OnCommand(CSplitterFrame::kCmdAddAttachment);
  frame_->OnCommand(CSplitterFrame::kCmdAddAttachment);
  frame_->OnCommand(CSplitterFrame::kCmdAddAttachment);
  // A new path goes behind the old ones with its own line break. A path holding a break would read
  // back as two, so the third is refused.
  EXPECT_EQ(list_->GetFilePath(mail), "/p1\n/p2\n");
  EXPECT_EQ(ui_.boxes().size(), 1u) << "the path with a line break is refused";
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(View()->Count(), 2);

  const int m1 = Add(KIND_RECEIVED_MAIL, "m1", "a\r\n");
  const int shortcut = Add(KIND_MESSAGE_SHORTCUT, "sc");
  const int m2 = Add(KIND_RECEIVED_MAIL, "m2", "b\r\n");
  for (int i : {m1, shortcut, m2}) list_->SetMark(i);
  // Unique ids are taken before the delete, because indexes shift: once m1 is gone, the shortcut
  // moves up by one.
  const int shortcutId = list_->GetUniqueId(shortcut);
  const int ids[] = {list_->GetUniqueId(m1), list_->GetUniqueId(m2)};
  const int count = list_->GetCount();
  ui_.SetAnswer(IDYES);
  frame_->OnDeleteMarked();
  ASSERT_NE(list_->FindByUniqueId(shortcutId), -1) << "the marked shortcut stays";
  for (int id : ids) EXPECT_EQ(list_->FindByUniqueId(id), -1);
  EXPECT_EQ(list_->GetCount(), count - 2);
  // One marked entry is left, so the place must still say that it has marks.
  EXPECT_TRUE(list_->m_pPlace->GetFlags() & PLACE_HAS_MARKED);
}

TEST_F(EnclosuresTest, MoveMenuFollowsTheFoldersAndMovesBack) {
  CItemArray& tree = doc_.GetPlaceTree();
  const int user = tree.AddItem(1, 0, 0, "", "user folder", KIND_FOLDER, 0, FILETIME{}, "", "", 0, 0);
  const int top = Add(KIND_RECEIVED_MAIL, "top", "a\r\n");
  const int reply = Add(KIND_RECEIVED_MAIL, "reply", "", "", 0, top);  // a comment: moves with its mail
  Open(reply);
  QMenu menu;
  // The new folder in the tree has no mail folders yet, so its submenu must be there but empty.
  frame_->FillMoveMenu(&menu);
  int submenus = 0;
  for (QAction* a : menu.actions())
    if (a->menu()) {
      ++submenus;
      EXPECT_TRUE(a->menu()->actions().isEmpty()) << "a user folder without mail folders";
    }
  EXPECT_GE(submenus, 1);
  const int folder = doc_.InsertMailFolder(user);
  ASSERT_GE(folder, 0);
  frame_->FillMoveMenu(&menu);
  // FolderIds gives the place for each move command by position, so entry 0 is the target of
  // kCmdMoveFirst below.
  ASSERT_EQ(frame_->FolderIds().size(), 1u);
  EXPECT_EQ(frame_->FolderIds()[0], folder);
  EXPECT_FALSE(frame_->IsMovingAllowed()) << "a comment reply";
  for (QAction* a : menu.actions()) EXPECT_FALSE(a->isEnabled());

  ASSERT_TRUE(frame_->SelectPlaceAndEntry(kReceived, top));
  QApplication::processEvents();
  ASSERT_TRUE(frame_->IsMovingAllowed());
  frame_->FillMoveMenu(&menu);
  const int count = list_->GetCount();
  frame_->OnCommand(CSplitterFrame::kCmdMoveFirst);
  QApplication::processEvents();
  CItemArray* target = doc_.OpenOrCreatePlaceListAt(folder);
  ASSERT_NE(target, nullptr);
  // Three and not two, because entry 0 is the folder's own record; the mail and its reply follow
  // it, and entry 1 is the mail selected for the way back.
  EXPECT_EQ(target->GetCount(), 3) << "the mail with its reply";
  // Pairs with the open above; each opened list needs its own release.
  doc_.ReleasePlaceList(target);
  EXPECT_EQ(list_->GetCount(), count - 2);
  // And back to received mail from the folder.
  ASSERT_TRUE(frame_->SelectPlaceAndEntry(folder, 1));
  QApplication::processEvents();
  ASSERT_TRUE(frame_->IsMovingAllowed());
  frame_->OnCommand(CSplitterFrame::kCmdBackToReceived);
  QApplication::processEvents();
  EXPECT_EQ(list_->GetCount(), count);
}

TEST_F(EnclosuresTest, QueryRowsForGoneHitsSortAndStep) {
  const int m1 = Add(KIND_RECEIVED_MAIL, "Beta", "a\r\n");
  const int m2 = Add(KIND_RECEIVED_MAIL, "alpha", "b\r\n");
  const int gone = doc_.InsertMailFolder(1);
  const int placeId = doc_.GetPlaceUniqueId(kReceived);
  // Hits are stored as pairs of unique ids, place first. The middle one gets its place id before
  // that folder is deleted, so it points at nothing when the rows are built.
  doc_.m_queryResults = {
      {placeId, list_->GetUniqueId(m1)}, {doc_.GetPlaceUniqueId(gone), 12345}, {placeId, list_->GetUniqueId(m2)}};
  doc_.DeletePlace(gone);
  // A hit that cannot be found keeps its row instead of being dropped, so rows and hits stay in
  // step.
  const std::vector<CQueryResultRow> rows = BuildQueryRows(doc_);
  ASSERT_EQ(rows.size(), 3u);
  for (int c : {0, 1, 3, 4}) EXPECT_EQ(QueryRowText(rows[1], c), "-") << c;
  EXPECT_NE(QueryRowText(rows[1], 2), "") << "the current time";
  // The result is an order of row numbers, not the rows themselves; the row of the gone hit, 1,
  // comes first.
  EXPECT_EQ(SortQueryRows(rows, 3).front(), 1) << "no number first";
  EXPECT_EQ(SortQueryRows(rows, 0), (std::vector<int>{1, 2, 0})) << "'-' < 'alpha' < 'Beta', case folded";
  // Column -1 means no sorting: the rows stay in the order of the hits.
  EXPECT_EQ(SortQueryRows(rows, -1), (std::vector<int>{0, 1, 2}));
  EXPECT_NE(QueryResultsTitle("w", 3).find("\"w\""), std::string::npos);
  // The extra text in the title starts at exactly 1000 hits, so both sides of that limit are
  // tested.
  EXPECT_EQ(QueryResultsTitle("w", 999).find(qv::LoadString(69401)), std::string::npos);
  EXPECT_NE(QueryResultsTitle("w", 1000).find(qv::LoadString(69401)), std::string::npos);

  CQueryResultList list(&doc_, &images_);
  ASSERT_EQ(list.Model().rowCount(), 3);
  EXPECT_FALSE(list.HasPrev());
  EXPECT_TRUE(list.HasNext());
  list.Step(false);
  EXPECT_EQ(list.SelectedRow(), -1) << "previous without a selection does nothing";
  list.setCurrentIndex(list.Model().index(1, 0));
  list.Jump();  // the gone hit: nothing happens
  EXPECT_EQ(list.Model().RowAt(1)->image, 0);
  list.clearSelection();
  // Without a selection, a step forward starts at row 0. The three steps that follow go to 1, to
  // 2, and then stay at 2.
  list.Step(true);
  EXPECT_EQ(list.SelectedRow(), 0);
  list.Step(true);
  list.Step(true);
  list.Step(true);
  EXPECT_EQ(list.SelectedRow(), 2) << "the last stays";
  EXPECT_FALSE(list.HasNext());
  EXPECT_TRUE(list.HasPrev());
  list.SortBy(3);
  EXPECT_EQ(list.Model().index(0, 3).data().toString(), QStringLiteral("-"));
  // HitAt leads from a shown row back to the position in the query results, which sorting does not
  // change.
  EXPECT_EQ(list.Model().HitAt(list.SelectedRow()), 2) << "the selection follows its hit";
  // A jump to a read entry takes its image again.
  list.setCurrentIndex(list.Model().index(list.SelectedRow(), 0));
  // A row keeps the image it was built with. It is read before MarkRead, so the check at the end
  // can prove that the icon really changed.
  const int imageBefore = list.Model().RowAt(list.SelectedRow())->image;
  list_->MarkRead(m2);
  list.Jump();
  EXPECT_EQ(list.Model().RowAt(list.SelectedRow())->image, list_->GetIconIndex(m2, FALSE, FALSE));
  EXPECT_NE(imageBefore, list_->GetIconIndex(m2, FALSE, FALSE));
  doc_.m_queryResults.clear();
  // The model is a copy, so clearing the results shows only after a refill.
  list.Refill();
  EXPECT_EQ(list.Model().rowCount(), 0);
}

}  // namespace

namespace {

// The pictures for scripts/screenshots (written only when QUORVEL_SHOTS_DIR
// is set): a browser on a MIME mail with three attachments, and the query
// results window with 20 hits.
TEST_F(EnclosuresTest, PicturesOfTheEnclosureListAndTheQueryResults) {
  std::string body =
      "Subject: pictures\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
      "--B\r\nContent-Type: text/plain\r\n\r\nThree files attached.\r\n";
  for (const char* name : {"report.pdf", "photo.jpg", "notes.txt"}) {
    // Each part carries 76 Base64 characters, which is 76 / 4 x 3 = 57 bytes.
    body += std::string("--B\r\nContent-Type: application/octet-stream; name=\"") + name +
            "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + std::string(76, 'Q') + "\r\n";
  }
  body += "--B--\r\n";
  // For this MIME entry the path argument holds the boundary, the same B that the body's header
  // names.
  const int mime = Add(KIND_RECEIVED_MAIL, "pictures", body, "B", ITEM_HAS_MIME);
  for (int i = 0; i < 20; ++i) {
    const int e = Add(KIND_RECEIVED_MAIL, "hit " + std::to_string(i), "text\r\n");
    doc_.m_queryResults.push_back({doc_.GetPlaceUniqueId(kReceived), list_->GetUniqueId(e)});
  }
  Open(mime);
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(View()->Count(), 3);
  CQueryFrame results(&doc_, &images_, &window_);
  results.setWindowTitle(gui::FromCp932(QueryResultsTitle("hit", 20)));
  results.resize(700, 360);
  results.show();
  QApplication::processEvents();
  EXPECT_EQ(results.List()->Model().rowCount(), 20);
  // Without the variable the test still builds both windows and checks their counts; it just saves
  // nothing.
  if (const char* shots = std::getenv("QUORVEL_SHOTS_DIR")) {
    frame_->grab().save(QString::fromUtf8(shots) + QStringLiteral("/enclosure-list.png"));
    results.grab().save(QString::fromUtf8(shots) + QStringLiteral("/query-results.png"));
  }
  doc_.m_queryResults.clear();
}

}  // namespace
