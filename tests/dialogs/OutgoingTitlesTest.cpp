// The title rules of the outgoing pages on hand-made facts, and the facts
// gathered from a first-run store (a reply's original, a comment's parent).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/core/OutgoingTitles.h"
#include "platform/StringTable.h"
#include "store/DocFixture.h"
#include "store/Item.h"
#include "store/ReserveTexts.h"

using qvtest::Sjis;

namespace {

// A position in this list is not a template number: position 2 holds number 9. Position 0 is the
// entry for no template, position 1 a template without a message title and position 2 one with
// such a title, so the three cover each way a choice can go.
const std::vector<TemplateChoice> kTemplates = {
    {0, "templates", ""},
    {7, "plain", ""},
    {9, "report", "Weekly report"},
};

// One row gives the page and its facts, then the expected outcome. The title is compared only if
// titleSet is true, and the template number only if a choice was made.
struct TitleCase {
  const char* what;
  OutgoingPage page;
  TitleFacts facts;
  int choice;  // -1: the automatic title alone
  bool titleSet;
  std::string title;
  // Bits that must be set and bits that must be clear in the result. A bit named in neither is not
  // checked.
  DWORD flagsOn, flagsOff;
  bool autoBox;
  int templateNumber;
};

// Facts of an item without a parent. With found left false the title is empty, as when the
// original is gone or there never was one.
TitleFacts Facts(DWORD flags, bool found = false, std::string original = {}) {
  TitleFacts f;
  f.flags = flags;
  f.originalFound = found;
  f.originalTitle = std::move(original);
  return f;
}

// Facts of a comment. The folded reply title and the unfolded one are kept apart because the
// automatic title takes the first and checking the box takes the second; made tells whether the
// automatic title leaves the box checked.
TitleFacts Comment(std::string folded, int made, std::string unfolded) {
  TitleFacts f;
  f.hasParent = true;
  f.parentReplyTitle = std::move(folded);
  f.parentReplyMade = made;
  f.parentUnfoldedTitle = std::move(unfolded);
  return f;
}

// Two sources compete for the title: the automatic rule and the template's message title. A
// template title wins over an automatic one, but ITEM_RENAMED guards a typed title against both,
// and the template number is still recorded. ITEM_OPTION follows the source on the mail pages: on
// for an automatic title, off for a template's. An upload leaves the bit as it found it.
TEST(OutgoingTitles, AutomaticTitlesAndTemplateChoices) {
  const std::string newMail = qv::LoadString(IDS_NEW_MAIL_TITLE);
  const std::string newPost = qv::LoadString(IDS_NEW_POST_TITLE);
  const std::string newFile = qv::LoadString(IDS_NEW_UPLOAD_TITLE);
  const TitleCase cases[] = {
      {"a reply mail gets the answered message's reply title", OutgoingPage::Write, Facts(0, true, "RE:hello"), -1,
       true, "RE:hello", ITEM_OPTION, 0, false, 0},
      {"a template with a message title replaces the automatic one", OutgoingPage::Write,
       Facts(ITEM_OPTION, true, "RE:hello"), 2, true, "Weekly report", 0, ITEM_OPTION, false, 9},
      {"a typed title survives a later template choice", OutgoingPage::Write, Facts(ITEM_RENAMED, true, "RE:hello"), 2,
       false, "", ITEM_RENAMED, 0, false, 9},
      {"(none) for a mail that answers nothing gives the new-mail title", OutgoingPage::Write, Facts(0), 0, true,
       newMail, ITEM_OPTION, 0, false, 0},
      {"a template without a message title runs the automatic title", OutgoingPage::Write, Facts(0, true, "RE:x"), 1,
       true, "RE:x", ITEM_OPTION, 0, false, 7},
      {"a forward whose original is gone gets an empty title, box checked", OutgoingPage::ForwardMail, Facts(0), -1,
       true, "", ITEM_OPTION, 0, true, 0},
      {"a forward's template title unchecks the box", OutgoingPage::ForwardMail, Facts(ITEM_OPTION, true, "FW:x"), 2,
       true, "Weekly report", 0, ITEM_OPTION, false, 9},
      {"a comment on a numbered reply is folded and leaves the box unchecked", OutgoingPage::WriteMes,
       Comment("RE:topic", 0, "RE:RE^12:topic"), -1, true, "RE:topic", 0, ITEM_OPTION, false, 0},
      {"a comment with a made reply title checks the box", OutgoingPage::WriteMes, Comment("RE:topic", 1, "RE:topic"),
       -1, true, "RE:topic", ITEM_OPTION, 0, true, 0},
      {"a post that comments on nothing gets the new-post title", OutgoingPage::WriteMes, Facts(ITEM_OPTION), -1, true,
       newPost, 0, ITEM_OPTION, false, 0},
      {"an upload's automatic title leaves the option bit alone", OutgoingPage::UploadFile, Facts(ITEM_OPTION), 0, true,
       newFile, ITEM_OPTION, 0, false, 0},
      {"an upload's template title keeps the option bit", OutgoingPage::UploadFile, Facts(ITEM_OPTION), 2, true,
       "Weekly report", ITEM_OPTION, 0, false, 9},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Here -1 stands for a page without a template choice; 0 is a real choice, the entry for no
    // template, and goes through ApplyTemplateChoice.
    const TitleOutcome out = c.choice < 0 ? AutomaticTitle(c.page, c.facts)
                                          : ApplyTemplateChoice(c.page, c.facts, kTemplates, true, c.choice);
    EXPECT_TRUE(out.applied);
    EXPECT_EQ(out.titleSet, c.titleSet);
    if (c.titleSet) {
      EXPECT_EQ(out.title, c.title);
    }
    // The two edited marks are independent: the entry counts as edited when its title was set, the
    // content when a template was chosen. A typed title with template 9 therefore marks only the
    // content.
    EXPECT_EQ(out.entryEdited, c.titleSet);
    EXPECT_EQ(out.flags & c.flagsOn, c.flagsOn);
    EXPECT_EQ(out.flags & c.flagsOff, 0u);
    EXPECT_EQ(out.autoBox, c.autoBox);
    EXPECT_EQ(out.templateSet, c.choice >= 0);
    EXPECT_EQ(out.contentEdited, c.choice >= 0);
    if (c.choice >= 0) {
      EXPECT_EQ(out.templateNumber, c.templateNumber);
    }
  }
}

// In both cases applied is false, which tells the caller to leave the item alone. The list has
// three entries, so position 3 is the first one past its end.
TEST(OutgoingTitles, ChoicesThatChangeNothing) {
  const TitleFacts facts = Facts(ITEM_OPTION, true, "RE:x");
  EXPECT_FALSE(ApplyTemplateChoice(OutgoingPage::Write, facts, kTemplates, false, 2).applied)
      << "the template list cannot be had";
  EXPECT_FALSE(ApplyTemplateChoice(OutgoingPage::Write, facts, kTemplates, true, 3).applied) << "past the list";
}

TEST(OutgoingTitles, TitlesAreCutAtFortyBytesOnAWholeCharacter) {
  // 39 ASCII bytes and a kanji: the pair would end at byte 41.
  std::vector<TemplateChoice> templates = kTemplates;
  // The kanji takes two bytes in Shift JIS. A plain cut at 40 would keep its first byte alone, so
  // the whole character goes and 39 bytes remain.
  templates[2].messageTitle = std::string(39, 'a') + Sjis("漢");
  const TitleOutcome out = ApplyTemplateChoice(OutgoingPage::Write, Facts(0), templates, true, 2);
  EXPECT_EQ(out.title, std::string(39, 'a'));
}

// Unchecking the box hands the title to the user: ITEM_RENAMED goes on, ITEM_OPTION goes off and
// the text stays. Checking it makes a new title and sets both bits.
TEST(OutgoingTitles, AutoTitleBoxOfForwardAndPost) {
  const TitleOutcome off = AutoTitleBox(OutgoingPage::ForwardMail, Facts(ITEM_OPTION, true, "FW:x"), false);
  // Masking with both bits and comparing with one proves in a single step that the other is clear.
  EXPECT_EQ(off.flags & (ITEM_OPTION | ITEM_RENAMED), ITEM_RENAMED);
  EXPECT_FALSE(off.titleSet);
  const TitleOutcome on = AutoTitleBox(OutgoingPage::WriteMes, Comment("RE:t", 0, "RE:RE^3:t"), true);
  EXPECT_EQ(on.title, "RE:RE^3:t") << "checking the box makes the unfolded reply title";
  EXPECT_EQ(on.flags & (ITEM_OPTION | ITEM_RENAMED), ITEM_OPTION | ITEM_RENAMED);
  EXPECT_TRUE(on.autoBox);
}

// Lookups between stored values and combo positions. A value without an entry of its own gives
// position 0, so a combo always has something to select.
TEST(OutgoingTitles, ComboPositionsAndTypeBits) {
  EXPECT_EQ(TemplateComboIndex(kTemplates, 9), 2);
  EXPECT_EQ(TemplateComboIndex(kTemplates, 0), 0);
  EXPECT_EQ(TemplateComboIndex(kTemplates, 42), 0) << "a number not found";
  EXPECT_EQ(TemplateNumberOfIndex(kTemplates, 1), 7);
  EXPECT_EQ(TemplateNumberOfIndex(kTemplates, 0), 0);

  CItem mail;
  mail.m_dwFlags = CONTENT_BINARY | ITEM_OPTION;
  // Only the bits within the mask are replaced, which is why ITEM_OPTION survives the change of
  // type.
  mail.SetFlagBits(BinaryMailTypeBits(1), kContentTypeMask);
  EXPECT_EQ(mail.m_dwFlags, CONTENT_NAPLPS | ITEM_OPTION) << "NAPLPS sets its bit and clears binary";
  EXPECT_EQ(BinaryMailTypeIndex(mail.m_dwFlags), 1);
  // Each of the four positions must come back from its own bits, so no two upload types may share
  // a pattern.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(UploadTypeIndex(UploadTypeBits(i)), i);

  EXPECT_EQ(ConversionIndex(ITEM_CONVERSION_BASE64), 2);
  EXPECT_EQ(ConversionIndex(0x200000), 0) << "a value the combo does not offer";
  EXPECT_EQ(ConversionBits(1), ITEM_CONVERSION_NONE);
  EXPECT_FALSE(ConversionSelectable(ITEM_HAS_MIME));
  EXPECT_FALSE(ConversionSelectable(ITEM_HAS_UUENCODE));
  EXPECT_TRUE(ConversionSelectable(ITEM_CONVERSION_NONE));

  EXPECT_EQ(TrimFolderSeparator("/home/u/up/"), "/home/u/up");
  EXPECT_EQ(TrimFolderSeparator("/"), "/") << "the root keeps its separator";
  EXPECT_EQ(TrimFolderSeparator(""), "");
}

// Checks that the facts read from a store are the ones the title rules expect. The reply finds its
// original through the request's place and entry, the comment finds its parent in the outgoing
// list itself.
TEST(OutgoingTitles, FactsOfAReplyAndOfACommentFromTheStore) {
  qvtest::DocFixture f;
  f.doc.DeleteContents();
  f.doc.SetFirstRunDefaults("secret12");
  f.doc.m_bOpenProperties.fill(FALSE);
  // The welcome mail (received mail, entry 1) is answered.
  CNifDoc::ReplyMailRequest request;
  request.sourceTreeIndex = 2;
  request.sourceIndex = 1;
  const int reply = f.doc.ReserveReplyMail(request);
  ASSERT_GT(reply, 0);
  // A list opened with OpenPlaceListAt is handed back with ReleasePlaceList once it is no longer
  // used; the expected title is copied into a string before that.
  CItemArray* received = f.doc.OpenPlaceListAt(2);
  std::string expected;
  // The expected text is made by the store from the same entry, so the test does not depend on the
  // wording of the welcome mail.
  received->MakeReplyTitle(&expected, 1, FALSE);
  f.doc.ReleasePlaceList(received);
  CItemArray* outgoing = f.doc.OpenPlaceListAt(3);
  TitleFacts facts = GatherTitleFacts(&f.doc, *outgoing, reply);
  EXPECT_TRUE(facts.originalFound);
  EXPECT_EQ(facts.originalTitle, expected);
  EXPECT_EQ(AutomaticTitle(OutgoingPage::Write, facts).title, expected);

  // A comment under a message titled with a numbered reply prefix.
  const int message = outgoing->AddItemDefaults(0, 5, 0, "", "RE^12:topic", KIND_MESSAGE, 0);
  const int comment = outgoing->AddItemDefaults(message, 0, 0, "", "c", KIND_POST_TO_SEND, 0);
  const int post = outgoing->AddItemDefaults(0, 0, 0, "", "p", KIND_POST_TO_SEND, 0);
  facts = GatherTitleFacts(&f.doc, *outgoing, comment);
  EXPECT_TRUE(facts.hasParent);
  EXPECT_EQ(facts.parentReplyTitle, "RE:topic");
  // Folding "RE^12:topic" to "RE:topic" counts as not made, and this 0 is what leaves the
  // automatic-title box unchecked below.
  EXPECT_EQ(facts.parentReplyMade, 0);
  EXPECT_FALSE(AutomaticTitle(OutgoingPage::WriteMes, facts).autoBox);
  EXPECT_FALSE(GatherTitleFacts(&f.doc, *outgoing, post).hasParent) << "a post under the place is no comment";
  f.doc.ReleasePlaceList(outgoing);
}

}  // namespace
