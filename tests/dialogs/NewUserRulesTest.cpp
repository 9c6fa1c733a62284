// The new-user wizard's decisions and the password change's whole sequence,
// headless, with scripted dialogs and message answers.
#include "dialogs/core/NewUserRules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/core/PasswordChange.h"
#include "platform/StringTable.h"
#include "store/DocFixture.h"

namespace {

using qvdialogs::NewUserField;
using qvdialogs::NewUserPage;

// The checks stop at the first refusal: an empty field, then the form of the ID, then an existing
// folder, then differing passwords. The expected focus shows which field the user is sent back to;
// the empty-field refusal names none.
TEST(NewUserIdPage, RefusalsComeInOrderWithTheirFocus) {
  struct Case {
    const char* id;
    const char* password;
    const char* confirmation;
    bool exists;
    UINT message;  // 0: accepted
    NewUserField focus;
    const char* fault;
  };
  // Some rows carry two faults at once to pin the order. ABC12345 with an empty confirmation and
  // an existing folder must give 1138 and not 1086; with "pw" against "px" and an existing folder
  // it must give 1086 and not 1036.
  const Case cases[] = {
      {"", "pw", "pw", false, 1138, NewUserField::none, "an empty ID"},
      {"ABC12345", "pw", "", true, 1138, NewUserField::none, "empty comes before everything else"},
      {"ABC1234", "pw", "pw", false, 1066, NewUserField::userId, "7 characters"},
      {"ABC123456", "pw", "pw", false, 1066, NewUserField::userId, "9 characters"},
      {"ABC1234D", "pw", "pw", false, 1066, NewUserField::userId, "a letter among the digits"},
      {"abc12345", "pw", "pw", false, 1066, NewUserField::userId, "lower case is the edit's to raise"},
      {"ABC12345", "pw", "px", true, 1086, NewUserField::userId, "existing folder before the mismatch"},
      {"ABC12345", "pw", "PW", false, 1036, NewUserField::password, "passwords are case-sensitive"},
      {"ABC12345", "pw", "pw", false, 0, NewUserField::none, "accepted"},
  };
  for (const Case& c : cases) {
    const auto got = qvdialogs::CheckNewUserIdPage(c.id, c.password, c.confirmation, c.exists);
    // An accepted page returns no message at all, which value_or turns into the 0 used in the
    // table.
    EXPECT_EQ(got.message.value_or(0), c.message) << c.fault;
    EXPECT_EQ(got.focus, c.focus) << c.fault;
  }
}

// The data-folder page sits at position 1 on the first run and moves each later page by one, so
// the forum list is at 5 there and at 4 otherwise. Code that uses the position must take it from
// forumListIndex.
TEST(NewUserPages, DataFolderOnlyOnTheFirstRunAndTheListIndexFollows) {
  const auto first = qvdialogs::MakeNewUserPageOrder(true);
  const auto later = qvdialogs::MakeNewUserPageOrder(false);
  EXPECT_EQ(first.forumListIndex, 5);
  EXPECT_EQ(later.forumListIndex, 4);
  EXPECT_EQ(first.pages[1], NewUserPage::dataFolder);
  EXPECT_EQ(first.pages.size(), later.pages.size() + 1);
  for (const auto& order : {first, later}) {
    EXPECT_EQ(order.pages[static_cast<size_t>(order.forumListIndex)], NewUserPage::forumList);
    // The reservation page is never the last one: Next, not Finish, inserts the forum.
    EXPECT_EQ(order.pages.back(), NewUserPage::finish);
  }
  // Asking for another forum leads back to the list page, so the two pages form a loop that is
  // left only with false.
  EXPECT_EQ(qvdialogs::AddForumNext(true), NewUserPage::forumList);
  EXPECT_EQ(qvdialogs::AddForumNext(false), NewUserPage::finish);
}

// Runs ChangeServicePassword against a real document, with the two dialogs replaced by callbacks
// and the message boxes recorded by the fixture. The old password is held twice, in app and in the
// document, and the tests check that both change together or not at all.
class PasswordChangeTest : public ::testing::Test {
 protected:
  void SetUp() override { fx.doc.m_strPassword = "old-pw1"; }
  // The callbacks are installed outside this object and capture its address, so they must be taken
  // out before the fixture is destroyed.
  void TearDown() override { qvdialogs::SetPasswordChangeDialogs({}); }

  // The dialogs answer as scripted; nullopt cancels.
  void Script(std::optional<qvdialogs::PasswordChangeInput> change, std::optional<std::string> confirm) {
    // The scripted answers are captured by value because the parameters of Script are gone by the
    // time the dialogs run; this is captured for the run counters.
    qvdialogs::SetPasswordChangeDialogs({[this, change](qvdialogs::PasswordChangeInput& in) {
                                           ++changeRuns;
                                           // A cancelled dialog returns false and leaves the input
                                           // untouched.
                                           if (change) in = *change;
                                           return change.has_value();
                                         },
                                         [this, confirm](std::string& text) {
                                           ++confirmRuns;
                                           if (confirm) text = *confirm;
                                           return confirm.has_value();
                                         }});
  }
  qvdialogs::PasswordChangeResult Run() {
    // The target refers to the fixture's own members, so the effects of a run can be read from
    // app, fx.doc and reserved afterwards. The buffer is passed with its size, as a plain pointer
    // would not carry it.
    qvdialogs::PasswordChangeTarget target{app, fx.doc, reserved, sizeof reserved};
    return qvdialogs::ChangeServicePassword(target);
  }
  std::vector<UINT> Types() const {
    std::vector<UINT> types;
    for (const auto& box : fx.ui.boxes()) types.push_back(box.type);
    return types;
  }

  qvtest::DocFixture fx;
  std::string app = "old-pw1";
  // An empty string here means that no change is reserved.
  char reserved[26] = {};
  int changeRuns = 0;
  int confirmRuns = 0;
};

// The host still knows the old password until the reserved change is carried out, so a reservation
// fills only the buffer. Replacing app or the document's password now would make the next log-in
// fail.
TEST_F(PasswordChangeTest, ReservedChangeKeepsTheOldPasswordForTheNextLogIn) {
  Script(qvdialogs::PasswordChangeInput{"old-pw1", "new-pw2", false}, "new-pw2");
  EXPECT_EQ(Run(), qvdialogs::PasswordChangeResult::reserved);
  EXPECT_STREQ(reserved, "new-pw2");
  EXPECT_EQ(app, "old-pw1");
  EXPECT_EQ(fx.doc.m_strPassword, "old-pw1");
  ASSERT_EQ(fx.ui.boxes().size(), 1u);
  EXPECT_EQ(fx.ui.boxes()[0].text, qv::LoadString(18302));
  EXPECT_EQ(fx.ui.boxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
}

// With the third input field true, the new password goes straight into both copies, nothing is
// reserved and no box is shown.
TEST_F(PasswordChangeTest, AlreadyChangedTakesTheNewPasswordAtOnce) {
  Script(qvdialogs::PasswordChangeInput{"old-pw1", "new-pw2", true}, "new-pw2");
  EXPECT_EQ(Run(), qvdialogs::PasswordChangeResult::changed);
  EXPECT_EQ(app, "new-pw2");
  EXPECT_EQ(fx.doc.m_strPassword, "new-pw2");
  EXPECT_STREQ(reserved, "");
  EXPECT_TRUE(fx.ui.boxes().empty());
}

TEST_F(PasswordChangeTest, RefusalsAndCancelsChangeNothing) {
  struct Case {
    const char* pending;  // a change reserved before
    int answer;           // to 18303
    std::optional<qvdialogs::PasswordChangeInput> change;
    std::optional<std::string> confirm;
    qvdialogs::PasswordChangeResult result;
    const char* reservedAfter;
    int changeRuns;
    const char* fault;
  };
  using R = qvdialogs::PasswordChangeResult;
  // The first two rows start with a pending change and so meet question 18303: No keeps "pend-1#",
  // Yes clears it before the first dialog opens, and it stays cleared even when that dialog is
  // then cancelled. The other rows start with nothing pending and are not asked.
  const Case cases[] = {
      {"pend-1#", IDNO, qvdialogs::PasswordChangeInput{"old-pw1", "x", false}, "x", R::cancelled, "pend-1#", 0,
       "keeping the reserved change ends the command"},
      {"pend-1#", IDYES, std::nullopt, std::nullopt, R::cancelled, "", 1,
       "giving up the reserved change and cancelling leaves nothing reserved"},
      {"", IDOK, qvdialogs::PasswordChangeInput{"OLD-PW1", "new-pw2", true}, "new-pw2", R::refused, "", 1,
       "the current password is compared case-sensitively"},
      {"", IDOK, qvdialogs::PasswordChangeInput{"old-pw1", "new-pw2", true}, "new-pw3", R::refused, "", 1,
       "a wrong confirmation"},
      {"", IDOK, qvdialogs::PasswordChangeInput{"old-pw1", "new-pw2", false}, std::nullopt, R::cancelled, "", 1,
       "cancelling the confirmation"},
  };
  for (const Case& c : cases) {
    std::memset(reserved, 0, sizeof reserved);
    std::strcpy(reserved, c.pending);
    // The cases share one fixture, so the counter starts again for each. A count of 0 in the first
    // case proves that the command ended before its dialog was opened.
    changeRuns = 0;
    fx.ui.SetAnswer(c.answer);
    Script(c.change, c.confirm);
    EXPECT_EQ(Run(), c.result) << c.fault;
    EXPECT_STREQ(reserved, c.reservedAfter) << c.fault;
    EXPECT_EQ(changeRuns, c.changeRuns) << c.fault;
    EXPECT_EQ(app, "old-pw1") << c.fault;
    EXPECT_EQ(fx.doc.m_strPassword, "old-pw1") << c.fault;
  }
  // Both refusals say 1036 with the exclamation icon; the first box asks Yes/No.
  const auto boxes = fx.ui.boxes();
  // The boxes add up over all the cases: one question for each of the first two, one refusal for
  // each of the next two, and none for the cancelled confirmation, which makes 4.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, qv::LoadString(18303));
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
  EXPECT_EQ(boxes[2].text, qv::LoadString(1036));
  EXPECT_EQ(boxes[3].text, qv::LoadString(1036));
}

}  // namespace
