/*
 * Decides the wizard's refusals and page order from plain values, keeping no state between calls.
 */
#include "dialogs/core/NewUserRules.h"

#include "store/Syntax.h"

namespace qvdialogs {

NewUserIdCheck CheckNewUserIdPage(std::string_view id, std::string_view password, std::string_view confirmation,
                                  bool folderExists) {
  // The tests run in order and the first failure is reported: with a bad ID and differing
  // passwords the user sees the ID message.
  if (id.empty() || password.empty() || confirmation.empty()) return {IDS_FILL_ALL_EDITS, NewUserField::none};
  if (!IsValidUserID(id)) return {IDS_BAD_USER_ID, NewUserField::userId};
  if (folderExists) return {IDS_USER_FOLDER_EXISTS, NewUserField::userId};
  if (password != confirmation) return {IDS_WRONG_PASSWORD, NewUserField::password};
  return {};
}

NewUserPageOrder MakeNewUserPageOrder(bool firstRun) {
  NewUserPageOrder order;
  order.pages.push_back(NewUserPage::welcome);
  if (firstRun) order.pages.push_back(NewUserPage::dataFolder);
  for (NewUserPage page : {NewUserPage::userId, NewUserPage::handleName, NewUserPage::addForums}) {
    order.pages.push_back(page);
  }
  // Taken before the list page is added, the size is that page's index: 5 on the first run, 4
  // otherwise.
  order.forumListIndex = static_cast<int>(order.pages.size());
  for (NewUserPage page : {NewUserPage::forumList, NewUserPage::forumReserve, NewUserPage::finish}) {
    order.pages.push_back(page);
  }
  return order;
}

NewUserPage AddForumNext(bool checked) { return checked ? NewUserPage::forumList : NewUserPage::finish; }

}  // namespace qvdialogs
