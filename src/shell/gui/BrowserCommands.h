// The command and message ids of the browser frame's own commands.
#pragma once

#include "platform/Win32Types.h"

namespace browsercmd {

// Reservations.
inline constexpr UINT kComment = 32785;
// The ids of this group also stand in kButtons of ToolBarTable.cpp, except kReplyBinaryMail, so
// changing one here alone would cut its button off from the command.
inline constexpr UINT kPost = 32872;
inline constexpr UINT kNewMail = 32786;
inline constexpr UINT kReplyMail = 32988;
inline constexpr UINT kNewBinaryMail = 32915;
inline constexpr UINT kReplyBinaryMail = 33010;
inline constexpr UINT kForward = 32883;
inline constexpr UINT kNewTemplate = 32844;
inline constexpr UINT kItemProperties = 32829;
// Walks.
inline constexpr UINT kNext = 32822;
// In each next and prev pair the next id is lower by one, while kButtons lists prev first: 32823
// at index 56, 32822 at 57.
inline constexpr UINT kPrev = 32823;
// Has no backward partner, unlike the other walks in this group.
inline constexpr UINT kNextUnread = 32824;
inline constexpr UINT kNextNew = 32887;
inline constexpr UINT kPrevNew = 32888;
inline constexpr UINT kNextMarked = 32913;
inline constexpr UINT kPrevMarked = 32914;
inline constexpr UINT kNextComposing = 32941;
inline constexpr UINT kPrevComposing = 32942;
inline constexpr UINT kNextReserved = 32946;
inline constexpr UINT kPrevReserved = 32947;
// Reading keys.
inline constexpr UINT kSpace = 32886;
// Neither this, kSpace nor kZ has a button in kButtons; kRootPlace does, at index 44.
inline constexpr UINT kShiftSpace = 32922;
inline constexpr UINT kZ = 33011;
inline constexpr UINT kRootPlace = 32909;
// Find.
inline constexpr UINT kFind = 57636;
inline constexpr UINT kFindNext = 57640;
inline constexpr UINT kFindPrev = 32982;
inline constexpr UINT kMark = 32912;
// The subject tree's display options.
inline constexpr UINT kSortRegistration = 32890;
// The ids do not follow the sort keys: kSortDate is 32891, right after kSortRegistration, yet its
// key is 5. Use SubjectSortKey rather than subtracting ids.
inline constexpr UINT kSortNumber = 32994;
inline constexpr UINT kSortTitle = 32892;
inline constexpr UINT kSortId = 32893;
inline constexpr UINT kSortHandle = 32894;
inline constexpr UINT kSortDate = 32891;
// Not a key of its own: SubjectSortKey gives 0 for it, the same as for kSortRegistration.
inline constexpr UINT kSortReverse = 32895;
inline constexpr UINT kShowHandle = 32896;
inline constexpr UINT kShowNumber = 32897;
inline constexpr UINT kShowDate = 32898;
inline constexpr UINT kShowSize = 32950;
inline constexpr UINT kShowRefCount = 32951;
inline constexpr UINT kCommentTree = 32899;
// The place tree's display options.
inline constexpr UINT kPlaceRegistration = 32902;
// The seven ids of this group run from 32900 to 32906 without a gap, directly after kCommentTree
// at 32899, and none is in kButtons.
inline constexpr UINT kPlaceTitle = 32903;
inline constexpr UINT kPlaceId = 32904;
inline constexpr UINT kPlaceNumbersFirst = 32905;
inline constexpr UINT kPlaceMailFirst = 32906;
inline constexpr UINT kPlaceShowNumber = 32900;
inline constexpr UINT kPlaceShowId = 32901;
// The rest.
inline constexpr UINT kJump = 32963;
// Of this group only kQuery has a button in kButtons, at index 32.
inline constexpr UINT kDownload = 32984;
inline constexpr UINT kImport = 32985;
inline constexpr UINT kFavorite = 32917;
inline constexpr UINT kAddressBook = 32939;
inline constexpr UINT kQuery = 32996;
inline constexpr UINT kGoToOrigin = 32937;
inline constexpr UINT kFollowLink = 32989;

// The subject sort key of a sort command (0-5).
constexpr int SubjectSortKey(UINT id) {
  // The keys match the button order in kButtons, where the six sort commands stand at 76 to 81:
  // kSortTitle is at 78 and gives 2. kSortRegistration takes the default.
  switch (id) {
    case kSortNumber: return 1;
    case kSortTitle: return 2;
    case kSortId: return 3;
    case kSortHandle: return 4;
    case kSortDate: return 5;
    default: return 0;
  }
}

// Where new items are shown: the outgoing-mail place and the templates.
inline constexpr int kOutgoingMailPlace = 3;
inline constexpr int kTemplatePlace = 4;

// Messages and events.
inline constexpr UINT kIdsNotFound = 1042;
inline constexpr UINT kIdsNoUnreadBelow = 1055;
inline constexpr UINT kIdsNoneBelow = 1056;
inline constexpr UINT kIdsNoneAbove = 1057;
inline constexpr UINT kIdsAskNextPlace = 1060;
inline constexpr UINT kIdsAskUnreadPlace = 1070;
inline constexpr UINT kIdsNoNewBelow = 1072;
inline constexpr UINT kIdsAskNewPlace = 1073;
inline constexpr UINT kIdsNoNewAbove = 1074;
inline constexpr UINT kIdsAskMarkedPlace = 1077;
inline constexpr UINT kIdsNoUnreadAnywhere = 1085;
inline constexpr UINT kIdsAskComposingPlace = 1087;
inline constexpr UINT kIdsJumpSheet = 1098;
inline constexpr UINT kIdsNumberNotFound = 1099;
inline constexpr UINT kIdsDownloadSheet = 1113;
inline constexpr UINT kIdsDownloadTitle = 69200;
inline constexpr UINT kIdsNotWholeNumber = 69201;

}  // namespace browsercmd
