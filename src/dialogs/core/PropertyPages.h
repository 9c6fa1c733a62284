// Which pages the properties window shows for a selection: the key of the
// request, the page set of the key (main page, reservation page, the pages
// that follow) and the frame's title. Pure functions; no window here.
#pragma once

#include <string>
#include <vector>

#include "platform/Win32Types.h"

struct CItemRecord;

// Every page class of the properties window.
enum class PropPage {
  None,
  Mes,
  Folder,
  Forum,
  ForumMes,
  ForumLib,
  File,
  Write,
  HP,
  MailRead,
  MailWrite,
  ReservePlace,
  ReserveSub,
  ForumAnn,
  ForumBbs,
  ForumMesMain,
  ForumLibMain,
  FolderSub,
  Sent,
  WriteMes,
  Root,
  Term,
  EventLog,
  Template,
  MailReceived,
  PlaceTemplate,
  MailFuzai,
  ForwardMail,
  PlaceBill3M,
  ReserveForumMes,
  PlaceAnNew,
  SendBinMail,
  BinMailSent,
  UploadFile,
  HpSep,
  FavorRoot,
  Shortcut,
  SubjectShortcut,
  MailFolder,
  MailSDL,
  SubjectSDL,
  TemplateMes,
  WriteEnclosure,
  ReadEnclosure,
  FileDown,
  MailReceivedDetail,
  PlaceClipMain,
  PlaceClip,
  Advanced,
};

// The key of a request: the item's kind for mode 1, else 256 + mode.
int PropertyKeyOf(const CItemRecord& request);
int PropertyKeyOf(int mode, int itemKind);

struct PropertyQuery {
  int key = 256;
  int placeNumber = 0;    // the owning place's number (its list file's extension)
  int placeKind = 0;      // the owning place's kind
  DWORD contentBits = 0;  // the item's content bits
  bool advanced = false;  // the advanced-options flag
  PropPage shownMain = PropPage::None;
  bool shownReservePage = false;
};

struct PropertyPageSet {
  PropPage main = PropPage::None;
  UINT captionWord = 0;         // string id of the caption word; 0 for none
  int reservation = 0;          // 0 none, 1 place, 2 entry
  std::vector<PropPage> pages;  // in order, main first
  bool rebuild = false;         // the sheet must be built again
};

// The page set of a query. A key without a row gives CPropNone.
PropertyPageSet SelectPropertyPages(const PropertyQuery& query);

// Whether the main page writes mark its list changed (entries of place lists).
bool PropertyKeyMarksList(int key);

// "%sのﾌﾟﾛﾊﾟﾃｨ" with the caption word, "ﾌﾟﾛﾊﾟﾃｨ" without one (CP932 bytes).
std::string PropertyFrameTitle(UINT captionWord);
std::string PropertyFrameTitle(const std::string& captionWord);
