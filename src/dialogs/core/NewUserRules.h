// What the new-user wizard decides without a window: the refusals of the
// user-ID page in their order, the pages of the wizard and where the
// add-forums page goes next. It neither shows a message nor touches a file.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/Win32Types.h"

namespace qvdialogs {

inline constexpr UINT IDS_FILL_ALL_EDITS = 1138;
inline constexpr UINT IDS_BAD_USER_ID = 1066;
inline constexpr UINT IDS_USER_FOLDER_EXISTS = 1086;
inline constexpr UINT IDS_WRONG_PASSWORD = 1036;

// The edit a refusal puts the focus on.
enum class NewUserField { none, userId, password };

struct NewUserIdCheck {
  std::optional<UINT> message;  // none: the page is left
  NewUserField focus = NewUserField::none;
};

// The user-ID page's Next, on the three edits' bytes; folderExists tells
// whether anything (a folder, a file, a link) has the user folder's name.
NewUserIdCheck CheckNewUserIdPage(std::string_view id, std::string_view password, std::string_view confirmation,
                                  bool folderExists);

enum class NewUserPage { welcome, dataFolder, userId, handleName, addForums, forumList, forumReserve, finish };

struct NewUserPageOrder {
  std::vector<NewUserPage> pages;
  int forumListIndex = 0;  // the list page's index, which the reservation page is given
};

// The data-folder page is there on the first run only.
NewUserPageOrder MakeNewUserPageOrder(bool firstRun);

// The add-forums page's Next: the forum list when the box is checked, else the closing page.
NewUserPage AddForumNext(bool checked);

}  // namespace qvdialogs
