// The table through which the patrol driver reaches every step it does not
// own: connecting and logging in, and the host areas the walk hands its
// places to. Each entry is the area's member once that area exists and a
// step that does nothing and answers 0 until then; a test puts recording or
// code-setting steps into a copy. The driver calls nothing else, so adding an
// area only changes Defaults(). The session knows nothing of the table: the
// code that builds a session picks the table and hands it to the driver.
#pragma once

#include <functional>

#include "platform/Win32Types.h"

class CPatrolSession;
struct CItemRecord;

struct CPatrolSteps {
  using Plain = std::function<int(CPatrolSession&)>;
  using Place = std::function<int(CPatrolSession&, CItemRecord*)>;
  using PlaceFlag = std::function<int(CPatrolSession&, CItemRecord*, BOOL)>;
  using PlaceBits = std::function<int(CPatrolSession&, CItemRecord*, DWORD)>;
  using Clip = std::function<int(CPatrolSession&, CItemRecord* category, BOOL, CItemRecord* service)>;

  // The table of the areas that exist now.
  static CPatrolSteps Defaults();

  // Connecting and the log-in.
  Plain Connect;
  Plain Login;
  // Mail.
  Place SendReservedMail;
  PlaceFlag ReadMailList;      // read-all; non-zero: new mail
  PlaceBits ReadReservedMail;  // action bits; non-zero: new mail
  Place ReadSentLog;
  Place CancelSentMail;
  Plain NotifyNewMailFetched;
  // Forums.
  Place ReadConferenceRooms;
  Place ReadLibraryList;
  PlaceBits SearchLibrary;  // the library's action bits
  Place DoLibraryTransfers;
  Place ReadNoticeTitles;
  Place ReadReservedNotices;
  Place ReadBoardTitles;
  Place ReadReservedBoardArticles;
  // Home parties.
  Place ReadHomeParty;
  Place PostHomeParty;  // non-zero: something was posted
  // Usage statement, clipping, weekly notices.
  Place ReadUsageStatement;
  Place ReadClipCategories;          // non-zero: the category list was read to its end
  Clip ReadClipTitles;               // read-all
  Clip ReadClipArticles;             // delete-after-read
  PlaceFlag ReadWeeklyNoticeTitles;  // read-all; non-zero: the list was read to its end
  Place ReadWeeklyNotices;
  // Password change, forum list, navigation.
  Plain ChangePassword;
  Place FetchForumList;
  Place GoToPlace;  // 0 there, -20 unreachable, or the result code
};
