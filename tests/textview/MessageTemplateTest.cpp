// Message templates applied to compositions of a first-run store: whose
// fields a reply, a comment and a new post take, what applying twice and
// editing the template leave, the send template against its golden rows,
// and the composition caches handing out real compositions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Cp932.h"
#include "platform/File.h"
#include "platform/FileTime.h"
#include "platform/StringTable.h"
#include "store/NifDoc.h"
#include "support/TempDir.h"
#include "textview/ComposeStore.h"
#include "textview/core/ComDoc.h"
#include "textview/core/MessageTemplate.h"

namespace {

using qvtest::Paragraphs;
using qvtest::ReadFileBytes;
using qvtest::Sjis;
using qvtest::WriteFileBytes;
using Lines = std::vector<std::string>;

// Each test gets a store of its own, because the fixture is built anew for it. Tests can therefore
// change links, templates and files freely.
class MessageTemplate : public ::testing::Test {
 protected:
  // A post of kind -14 in the received-mail list below parent (0: the head).
  int AddPost(int parent) {
    const int index =
        s.received->AddItemDefaults(parent, s.f.doc.NewComposedNumber(), 0, "", "post", KIND_POST_TO_SEND, 0);
    s.received->SetTemplate(index, 5);  // the first run's comment template
    return index;
  }
  qvtest::ComposeStore s;
};

TEST_F(MessageTemplate, AReplyTakesTheAnsweredMailAndItsDestination) {
  // The request names the outgoing reply. Its extra value leads to the shortcut in the received
  // list, and the shortcut's parent is the answered mail, which gives name, title and time. The ID
  // comes from the reply entry instead, and the mail's number 1234 is not taken over.
  const CTemplateFields fields = CollectTemplateFields(s.f.doc, s.ReplyRequest(), 2);
  EXPECT_EQ(fields.m_strTheirName, Sjis("山田"));
  EXPECT_EQ(fields.m_strTheirTitle, "hello");
  EXPECT_EQ(qv::CompareFileTime(fields.m_timeTheirs, s.received->GetAt(s.mail)->m_time), 0);
  EXPECT_EQ(fields.m_strTheirID, "DEST0001") << "their ID is the destination, not the sender";
  EXPECT_EQ(fields.m_nTheirNumber, 0);
  EXPECT_EQ(fields.m_strMyName, "Taro");
  EXPECT_EQ(fields.m_strMyID, "XYZ98765");
  EXPECT_EQ(fields.m_strTitle, "Re: hello");

  CComDoc* doc = s.Composition(s.outgoing, s.reply);
  ASSERT_NE(doc, nullptr);
  // Rows 0 and 1 are the header, row 2 is the still empty body, and the blank row and the
  // signature after it are the footer.
  EXPECT_EQ(ApplyMessageTemplate(s.f.doc, s.ReplyRequest(), *doc), 2) << "the body starts at the split row";
  EXPECT_EQ(Paragraphs(*doc), (Lines{Sjis("山田さん、Taroです。"), Sjis("1996/12/31の「hello」へのお返事です。"), "",
                                     "", Sjis("Taro（XYZ98765）")}));
  EXPECT_EQ(doc->GetTemplateBlock().templateNumber, qvtest::ComposeStore::kReplyTemplate);
  EXPECT_FALSE(doc->IsModified()) << "attaching is no edit";

  // A shortcut that is gone, or whose parent is the head: no answered mail.
  s.outgoing->SetExtra(s.reply, 999999);
  EXPECT_TRUE(CollectTemplateFields(s.f.doc, s.ReplyRequest(), 2).m_strTheirName.empty());
  s.outgoing->SetExtra(s.reply, s.received->GetUniqueId(s.mail));
  EXPECT_TRUE(CollectTemplateFields(s.f.doc, s.ReplyRequest(), 2).m_strTheirName.empty())
      << "a top-level entry's parent is the head";
}

TEST_F(MessageTemplate, ACommentTakesItsParentAndANewPostNothing) {
  // The post hangs directly below the mail, so its parent is the answered message and no shortcut
  // is involved. Here the ID is the sender's and the number is filled in, unlike in a reply.
  const CTemplateFields comment = CollectTemplateFields(s.f.doc, s.Request(s.received, AddPost(s.mail)), 2);
  EXPECT_EQ(comment.m_strTheirName, Sjis("山田"));
  EXPECT_EQ(comment.m_strTheirID, "ABC01234");
  EXPECT_EQ(comment.m_strTheirTitle, "hello");
  EXPECT_EQ(comment.m_nTheirNumber, 1234);
  EXPECT_EQ(qv::CompareFileTime(comment.m_timeTheirs, s.received->GetAt(s.mail)->m_time), 0);

  const int post = AddPost(0);
  const CTemplateFields fresh = CollectTemplateFields(s.f.doc, s.Request(s.received, post), 2);
  EXPECT_TRUE(fresh.m_strTheirName.empty()) << "the head record is no message";
  EXPECT_TRUE(fresh.m_strTheirTitle.empty());
  EXPECT_EQ(fresh.m_nTheirNumber, 0);
  CComDoc* doc = s.Composition(s.received, post);
  ASSERT_NE(doc, nullptr);
  // The template is applied even though there is no parent message. The number then shows as 0 and
  // the title as nothing, which gives the odd row below.
  ApplyMessageTemplate(s.f.doc, s.Request(s.received, post), *doc);
  EXPECT_EQ(doc->GetParagraphText(1), Sjis("#0「」へのｺﾒﾝﾄです。"));
}

TEST_F(MessageTemplate, ApplyingTwiceLeavesOneHeaderAndOneFooter) {
  CComDoc* doc = s.Composition(s.outgoing, s.reply);
  TextPosition p;
  // The body goes in before the template, so the header has to be inserted above text that is
  // already there.
  doc->InsertText(p, "the body", 0, 0);
  ApplyMessageTemplate(s.f.doc, s.ReplyRequest(), *doc);
  const Lines once = Paragraphs(*doc);
  // The second call has to take out the block of the first one before it inserts its own, or the
  // header and footer would double.
  ApplyMessageTemplate(s.f.doc, s.ReplyRequest(), *doc);
  EXPECT_EQ(Paragraphs(*doc), once);
  // The header count is the index of the first body paragraph, since paragraphs count from 0.
  EXPECT_EQ(doc->GetParagraphText(doc->GetTemplateHeaderCount()), "the body");

  // No template: the old one goes and none comes.
  s.outgoing->SetTemplate(s.reply, 0);
  EXPECT_EQ(ApplyMessageTemplate(s.f.doc, s.ReplyRequest(), *doc), 0);
  EXPECT_EQ(Paragraphs(*doc), Lines{"the body"});
  s.outgoing->SetTemplate(s.reply, 77);
  EXPECT_EQ(ApplyMessageTemplate(s.f.doc, s.ReplyRequest(), *doc), 0) << "a number without a template item";
  EXPECT_FALSE(doc->HasTemplateBlock());

  // A template applied to itself is refused.
  CItemArray* templates = s.f.doc.OpenTemplateList();
  const int index = templates->FindByNumber(qvtest::ComposeStore::kReplyTemplate);
  // The template item now names its own number as its template. Applying it would insert the
  // document into itself, so the call must return 0 and leave the paragraphs alone.
  templates->SetTemplate(index, qvtest::ComposeStore::kReplyTemplate);
  auto* self = static_cast<CComDoc*>(s.f.doc.OpenComposedDoc(qvtest::ComposeStore::kReplyTemplate, KIND_TEMPLATE));
  const Lines before = Paragraphs(*self);
  EXPECT_EQ(ApplyMessageTemplate(s.f.doc, s.Request(templates, index), *self), 0);
  EXPECT_EQ(Paragraphs(*self), before);
  s.f.doc.ReleasePlaceList(templates);
}

// A composition remembers how many rows it took from its template. Saving and detaching go by
// those counts, so later changes to the template must not shift the border between template rows
// and body.
TEST_F(MessageTemplate, EditingTheAttachedTemplateChangesNothingTheCompositionSaves) {
  CComDoc* doc = s.Composition(s.outgoing, s.reply);
  TextPosition p;
  doc->InsertText(p, "line one\r\nline two", 0, 0);
  ApplyMessageTemplate(s.f.doc, s.ReplyRequest(), *doc);
  auto* tmpl = static_cast<CComDoc*>(s.f.doc.OpenComposedDoc(qvtest::ComposeStore::kReplyTemplate, KIND_TEMPLATE));
  TextPosition t;
  // Two rows are added at the top of the template after it was attached. If the save counted the
  // template's rows as they are now, it would cut the composition in the wrong place.
  tmpl->InsertText(t, "new first\r\nnew second\r\n", 0, 0);
  ASSERT_TRUE(doc->DoFileSave());
  // The file holds the body without header or footer, with line feeds between lines and none at
  // the end.
  EXPECT_EQ(ReadFileBytes(s.CompositionPath(s.outgoing->GetNumber(s.reply))), "line one\nline two");
  // The template is deleted before the detach, which therefore has to work from what the
  // composition itself holds.
  s.f.doc.DeleteComposedDoc(qvtest::ComposeStore::kReplyTemplate, KIND_TEMPLATE);
  doc->DetachTemplate();
  EXPECT_EQ(Paragraphs(*doc), (Lines{"line one", "line two"})) << "the counts inserted, not the template's now";
}

TEST_F(MessageTemplate, EveryFieldOfAnUploadWithItsFile) {
  // A sparse file above 2 GB, named first of two attachment lines.
  const std::string file = s.f.dir.file("data.bin");
  {
    qv::File out;
    ASSERT_TRUE(out.Open(file, qv::File::modeCreate | qv::File::modeWrite));
    // The size lies above 2147483647, so a signed 32-bit size would turn negative; the template
    // row must show 3000000000.
    out.SetLength(3000000000ULL);
  }
  CItemArray* templates = s.f.doc.OpenTemplateList();
  // The split row 99 is far beyond the 18 rows written below. It is limited to 17, which keeps the
  // last row as the footer.
  const int number = templates->GetNumber(s.f.doc.AddTemplateItem("all", 99, FALSE));
  s.f.doc.ReleasePlaceList(templates);
  std::string text;
  // Each row is a field's index, an equals sign and the field's name between 0x01 and 0x02. The
  // names come from consecutive string IDs, so the order of the strings decides which row shows
  // which field.
  for (int i = 0; i < TEMPLATE_FIELD_COUNT; ++i)
    text += (i ? "\n" : "") + std::to_string(i) + "=\x01" +
            qv::LoadString(IDS_FIELD_NAME_FIRST + static_cast<UINT>(i)) + "\x02";
  char name[32];
  std::snprintf(name, sizeof name, "~T%06d.MSG", number);
  // The template's text is written straight to its file, which has to happen before applying opens
  // the template.
  WriteFileBytes(s.f.UserFile(name), text);

  // The upload is added at the top level, so there is no answered message: rows 2 to 6 stay blank
  // and row 7 shows 0.
  const int upload = s.outgoing->AddItemDefaults(0, s.f.doc.NewComposedNumber(), 0, "", "up", KIND_UPLOAD, 0);
  s.outgoing->SetTemplate(upload, number);
  s.outgoing->SetUserID(upload, "SEARCHKEY");
  // The path field holds one attachment per line. Rows 11 to 14 and 16 use the first one: full
  // path, name, upper-case name, the name padded to eight characters before the dot, and size.
  s.outgoing->SetFilePath(upload, file + "\n/other/second.txt");
  s.outgoing->SetTime(upload, qvtest::LocalTime(1997, 3, 4, 5, 6, 7));
  CComDoc* doc = s.Composition(s.outgoing, upload);
  EXPECT_EQ(ApplyMessageTemplate(s.f.doc, s.Request(s.outgoing, upload), *doc), 17)
      << "a split row past the template's rows leaves its last line as the footer";
  // The hour has no leading zero, while the month and day do. The blank row between 16 and 17 is
  // the empty body, with 17 header rows above it.
  const Lines expected = {"0=1997/03/04",
                          "1=5:06:07",
                          "2=",
                          "3=",
                          "4=",
                          "5=",
                          "6=",
                          "7=0",
                          "8=Taro",
                          "9=XYZ98765",
                          "10=up",
                          "11=" + file,
                          "12=data.bin",
                          "13=DATA.BIN",
                          "14=DATA    .BIN",
                          "15=SEARCHKEY",
                          "16=3000000000",
                          "",
                          "17=1.03"};
  EXPECT_EQ(Paragraphs(*doc), expected);
}

TEST_F(MessageTemplate, TheSendTemplateFramesTheBodyAsTheGoldenRows) {
  const int number = s.outgoing->GetNumber(s.reply);
  // The body is put on disk before the composition is opened, so opening it has to load these two
  // lines.
  WriteFileBytes(s.CompositionPath(number), "first body line\nsecond body line");
  s.f.doc.m_pSendComposition = s.f.doc.OpenComposedDoc(number, KIND_MAIL_TO_SEND);
  ASSERT_NE(s.f.doc.m_pSendComposition, nullptr);
  EXPECT_EQ(s.f.doc.ApplySendTemplate(s.ReplyRequest()), 2);
  std::string rows;
  // Rows are CP932, while the golden file is compared as UTF-8 with a line feed after each row,
  // the last one included.
  for (const std::string& row : s.f.doc.m_pSendComposition->GetRowSnapshot()) rows += qv::Cp932ToUtf8(row) + "\n";
  const char* source = std::getenv("QUORVEL_SOURCE_DIR");
  // A fatal check, since building a string from a null pointer is undefined.
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(rows, ReadFileBytes(std::string(source) + "/tests/data/compose/reply-send.rows"));

  // The document's save writes a changed composition, and only its body.
  auto* doc = static_cast<CComDoc*>(s.f.doc.m_pSendComposition);
  // Two header rows come first, so row 2 at column 0 is the start of the first body line.
  TextPosition p{0, 2};
  doc->InsertChar(p, '>', 0, 2);
  // Saving the store must also write the changed composition and clear its modified state. The
  // file gains the inserted mark but none of the template's rows.
  ASSERT_TRUE(s.f.doc.OnSaveDocument(s.f.UserFile("ABC12345.NIF")));
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(ReadFileBytes(s.CompositionPath(number)), ">first body line\nsecond body line");

  // Deleting the composition leaves no send composition behind.
  s.f.doc.DeleteComposedDoc(number, KIND_MAIL_TO_SEND);
  EXPECT_EQ(s.f.doc.m_pSendComposition, nullptr);
  EXPECT_EQ(s.f.doc.ApplySendTemplate(s.ReplyRequest()), 0);
  EXPECT_FALSE(qv::File::Exists(s.CompositionPath(number)));
}

}  // namespace
