// Composition files on a temporary user folder: what opens from which bytes,
// what a save writes, and what a failed open or save leaves on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/StringTable.h"
#include "store/NifDoc.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"
#include "textview/TextviewTestSupport.h"

namespace {

using qvtest::Paragraphs;
using qvtest::ReadFileBytes;
using qvtest::Sjis;
using qvtest::WriteFileBytes;
using Lines = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder and no
// recorded message boxes.
class ComDocFile : public ::testing::Test {
 protected:
  // Only names the file. Nothing exists there until a test writes or saves it, which the test for
  // a missing file relies on.
  std::string Path() const { return dir.file("~C000001.MSG"); }
  qvtest::ScopedEditorSettings settings;
  qvtest::TempDir dir;
  qvtest::RecordingUi ui;
};

TEST_F(ComDocFile, BytesOpenAsParagraphsAndSaveBack) {
  const std::string pair = Sjis("あ");
  const std::string tag = "\x01" + Sjis("題名") + "\x02";
  struct Row {
    const char* fault;
    std::string bytes;
    Lines paragraphs;
    std::string saved;  // what a save writes back
  };
  // A paragraph holds at most 3,999 bytes, so 5,000 bytes split into 3,999 and 1,001. Pairs and
  // tags are not cut: after 3,998 bytes only the lead byte would fit, so the pair moves on whole,
  // and a six-byte tag after 3,995 bytes would reach 4,001. A save writes LF between paragraphs,
  // so these long lines come back with a line end the input did not have, and CR and NUL do not
  // come back at all.
  const Row rows[] = {
      {"one line without a line end", "abc", {"abc"}, "abc"},
      {"the text after the last LF is the last paragraph", "abc\n", {"abc", ""}, "abc\n"},
      {"CR LF files open like LF files", "a\r\nb\r\n\r\nc", {"a", "b", "", "c"}, "a\nb\n\nc"},
      {"a CR anywhere is ignored", "a\rb\n\r", {"ab", ""}, "ab\n"},
      {"a NUL becomes a blank", std::string("a\0b", 3), {"a b"}, "a b"},
      {"an empty file is one empty paragraph", "", {""}, ""},
      {"a 5,000-byte line continues in the next paragraph",
       std::string(5000, 'x'),
       {std::string(3999, 'x'), std::string(1001, 'x')},
       std::string(3999, 'x') + "\n" + std::string(1001, 'x')},
      {"a pair across byte 3,999 goes whole into the next paragraph",
       std::string(3998, 'y') + pair + std::string(1000, 'y'),
       {std::string(3998, 'y'), pair + std::string(1000, 'y')},
       std::string(3998, 'y') + "\n" + pair + std::string(1000, 'y')},
      {"a tag across byte 3,999 goes whole into the next paragraph",
       std::string(3995, 'z') + tag + "q",
       {std::string(3995, 'z'), tag + "q"},
       std::string(3995, 'z') + "\n" + tag + "q"},
      {"bytes that are not Shift-JIS and a lead byte at the end stay",
       "\xff\xa0\x80\x81",
       {"\xff\xa0\x80\x81"},
       "\xff\xa0\x80\x81"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    WriteFileBytes(Path(), r.bytes);
    CComDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path()));
    EXPECT_EQ(Paragraphs(doc), r.paragraphs);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.CanUndo());
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.OnSaveDocument(Path()));
    // An empty expected text stands for no file, not for a file of length zero.
    if (r.saved.empty()) {
      EXPECT_FALSE(qv::File::Exists(Path())) << "an empty composition deletes its file";
    } else {
      EXPECT_EQ(ReadFileBytes(Path()), r.saved);
    }
  }
  EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(ComDocFile, AMissingFileIsEmptyAndASaveWritesOnlyTheBodyPrivately) {
  CComDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Path())) << "a missing file opens";
  EXPECT_EQ(Paragraphs(doc), Lines{""});
  EXPECT_EQ(doc.GetPathName(), Path());
  TextPosition p;
  doc.InsertText(p, "body one\r\nbody two", 0, 0);
  CComDoc tmpl;
  tmpl.SetLines({"header", "footer"});
  CTemplateFields fields;
  // The template's first paragraph goes above the body and the rest below it, which gives one
  // header, two body and one footer paragraph, four in all.
  fields.m_nSplitRow = 1;
  doc.AttachTemplate(&tmpl, &fields);
  ASSERT_EQ(doc.GetParagraphCount(), 4);
  ASSERT_TRUE(doc.DoFileSave());
  EXPECT_EQ(ReadFileBytes(Path()), "body one\nbody two") << "header and footer never reach the file";
  struct stat st {};
  ASSERT_EQ(stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(doc.IsModified());
  // A composition whose body is one empty line deletes its file, template or not.
  doc.DetachTemplate();
  doc.SetLines({""});
  doc.AttachTemplate(&tmpl, &fields);
  ASSERT_TRUE(doc.OnSaveDocument(Path()));
  EXPECT_FALSE(qv::File::Exists(Path()));
}

// Runs work in a child whose files may not grow past limit bytes; its exit code.
int WithFileSizeLimit(rlim_t limit, const std::function<int()>& work) {
  // The limit is set in a child because it lowers the hard limit too, which an ordinary process
  // cannot raise again.
  const pid_t pid = fork();
  if (pid == 0) {
    // By default this signal would end the child at the limit. Ignored, it lets the write fail
    // with an error that the save has to handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit rl{limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    // _exit skips destructors and exit handlers, so the child does not tear down the fixture and
    // delete the folder the parent still uses.
    _exit(work());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that died from a signal gives -1, which none of the callback's own codes can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs work in a child killed at its k-th file point; false when the work
// finished before reaching it.
bool KilledAtPoint(int k, const std::function<void()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    int hits = 0;
    // Set in the child only, so the parent's file operations never meet the callback.
    qv::FileFaults::AtPoints([&hits, k](const char*) {
      // SIGKILL cannot be caught, so no cleanup code runs, just as in a sudden crash.
      if (++hits == k) raise(SIGKILL);
    });
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST_F(ComDocFile, AFailedSaveKeepsTheOldFileAndTheModifiedText) {
  const std::string old = "old line one\nold line two";
  const std::string big(200000, 'n');
  // Inserts at the very start, so the old content stays behind the new text: "new " gives "new old
  // line one" and so on.
  auto editedDoc = [&](CComDoc& doc, const std::string& text) {
    doc.OnOpenDocument(Path());
    TextPosition p;
    doc.InsertText(p, text, 0, 0);
  };

  WriteFileBytes(Path(), old);
  // The 200,000-byte text cannot fit in 4,096 bytes. Exit code 0 means the save claimed success, 3
  // that it failed with the text still modified, and 4 that it failed and lost the modified flag.
  const int code = WithFileSizeLimit(4096, [&] {
    CComDoc doc;
    editedDoc(doc, big);
    return doc.OnSaveDocument(Path()) ? 0 : (doc.IsModified() ? 3 : 4);
  });
  EXPECT_EQ(code, 3) << "a full disk fails the save, and the text stays modified";
  EXPECT_EQ(ReadFileBytes(Path()), old);

  {
    CComDoc doc;
    editedDoc(doc, big);
    qv::FileFaults::FailNthWrite(1);
    EXPECT_FALSE(doc.OnSaveDocument(Path()));
    // Clears the injected failure before the checks below and the later saves.
    qv::FileFaults::Reset();
    EXPECT_TRUE(doc.IsModified());
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.boxes().back().text, CNifDoc::FormatString(50402, Path())) << "the failed-to-save message";
    EXPECT_EQ(ReadFileBytes(Path()), old);
  }

  int killedAt = 0;
  // Kills the save at its first point, then its second, and so on, until a child finishes before
  // reaching point k. After each kill the file must hold one complete text, the old or the new,
  // never a mixture or a part.
  for (int k = 1; k < 20; ++k) {
    if (!KilledAtPoint(k, [&] {
          CComDoc doc;
          editedDoc(doc, "new ");
          doc.OnSaveDocument(Path());
        }))
      break;
    killedAt = k;
    const std::string left = ReadFileBytes(Path());
    EXPECT_TRUE(left == old || left == "new " + old) << "killed at point " << k;
  }
  // Without this, a save that passes no point at all would leave the loop at k = 1 with nothing
  // checked.
  EXPECT_GT(killedAt, 0) << "the save passes named points";
}

TEST_F(ComDocFile, AFailedOpenNeverDeletesOrOverwritesTheFile) {
  const std::string bytes = "precious\ntext";
  WriteFileBytes(Path(), bytes);
  CComDoc doc;
  qv::FileFaults::FailNthRead(1);
  EXPECT_FALSE(doc.OnOpenDocument(Path()));
  qv::FileFaults::Reset();
  EXPECT_EQ(Paragraphs(doc), Lines{""}) << "nothing of the file stays";
  EXPECT_TRUE(doc.OpenFailed());
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, CNifDoc::FormatString(50400, Path()));

  // The last pane goes and the user document is saved: the file stays.
  { qvtest::RecordingPane pane(&doc); }
  doc.SaveIfModified();
  // The document is one empty paragraph here, which would normally delete the file. After a failed
  // open the save reports success and leaves the file alone.
  EXPECT_TRUE(doc.OnSaveDocument(Path()));
  EXPECT_EQ(ReadFileBytes(Path()), bytes);

  // Edited and saved: the unreadable file is kept beside the new one.
  TextPosition p;
  doc.InsertChar(p, 'n', 0, 0);
  ASSERT_TRUE(doc.DoFileSave());
  // The edit makes the save a real one: the unreadable original moves to the .bad name before its
  // bytes could be lost, and the failed-open state ends.
  EXPECT_EQ(ReadFileBytes(Path()), "n");
  EXPECT_EQ(ReadFileBytes(Path() + ".bad"), bytes);
  EXPECT_FALSE(doc.OpenFailed());

  // A folder at the path fails to open and to save.
  const std::string folder = dir.file("~C000002.MSG");
  ASSERT_TRUE(qv::File::CreateFolder(folder));
  CComDoc other;
  EXPECT_FALSE(other.OnOpenDocument(folder));
  TextPosition q;
  other.InsertChar(q, 'x', 0, 0);
  EXPECT_FALSE(other.DoFileSave());
  EXPECT_TRUE(qv::File::IsDirectory(folder));
  EXPECT_TRUE(other.IsModified());
}

TEST_F(ComDocFile, TooManyRowsFailTheOpen) {
  WriteFileBytes(Path(), "1\n2\n3\n4\n5");
  CComDoc doc;
  // Five lines need at least five rows, so the load exceeds the limit of three; the file must then
  // survive a later SaveIfModified.
  doc.SetRowLimit(3);
  EXPECT_FALSE(doc.OnOpenDocument(Path()));
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, qv::LoadString(1037));
  EXPECT_EQ(Paragraphs(doc), Lines{""});
  doc.SaveIfModified();
  EXPECT_EQ(ReadFileBytes(Path()), "1\n2\n3\n4\n5");
}

TEST_F(ComDocFile, ALastPaneSavesAChangedTextWithoutItsTemplate) {
  WriteFileBytes(Path(), "body");
  CComDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Path()));
  CComDoc tmpl;
  tmpl.SetLines({"H", "F"});
  CTemplateFields fields;
  fields.m_nSplitRow = 1;
  {
    qvtest::RecordingPane one(&doc);
    qvtest::RecordingPane two(&doc);
    doc.AttachTemplate(&tmpl, &fields);
    // Paragraph 1 is the body, as the header "H" takes paragraph 0; offset 4 is the end of "body".
    TextPosition p{4, 1};
    doc.InsertChar(p, '!', 4, 1);
  }
  // Both panes are gone by now. Losing the last one removed the template and saved, so the text is
  // the body alone and no longer modified.
  EXPECT_FALSE(doc.HasTemplateBlock());
  EXPECT_EQ(Paragraphs(doc), Lines{"body!"});
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(ReadFileBytes(Path()), "body!");
}

}  // namespace
