// Every text the host sends that is not fixture data: prompts, fixed phrases
// the client looks for, and the host's own wording (menus, error lines). Kept
// here in UTF-8 and converted to CP932 once, so that a self-test can check all
// of the host's own wording against the prompts the client waits for.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace nifsim {

enum class Text {
  // Prompts.
  PromptTop,
  PromptForum,
  PromptQuestion,
  PromptLib,
  PromptMail,
  PromptHp,
  PromptCcsN,
  PromptCcsP,
  PromptPatioN,
  PromptPatioP,
  PromptMore,
  PromptNext,
  PromptTsuzuki,
  PromptAction,
  // Fixed phrases.
  PasswordError,
  DoubleLogin,
  Crowded,
  LastLogout,
  NoticesNew,
  LogoutHead,
  Thanks,
  EnterService,
  JoinLast,
  JoinDone,
  ReadOnly,
  NoInformation,
  PasswordAsk,
  Agreement,
  WrongPassword,
  PatioNotSet,
  HpNotSet,
  PasswordChanged,
  TitleLine,
  ForumEntryHead,
  ListEndMaru,
  FileNameAsk,
  MailListKey,
  MailForwarded,
  MailNoSuchNumber,
  // The host's own wording.
  Welcome,
  ServiceSelection,
  UserIdPrompt,
  PasswordPrompt,
  NetLogin,
  NetPassword,
  HostName,
  NetPrompt,
  FenicsPrompt,
  Disconnected,
  MailCount,
  MailUnread,
  TopMenu,
  GateMenuHead,
  GateMenuTail,
  ServiceTop,
  UnknownCommand,
  LineTooLong,
  ConnectTime,
  ForumMenu,
  GuestMenu,
  NoSuchForum,
  JoinName,
  JoinConfirm,
  JoinRegister,
  RoomListHeader,
  LibraryListHeader,
  RoomText,
  LibraryText,
  NoLibraries,
  NoSuchLibrary,
  NoSuchRoom,
  PatioMenu,
  OwnerQuestion,
  NoPatio,
  AgreementText,
  HpMenu,
  NoHomeParty,
  BillMenu,
  ClipMenu,
  ClipCategoryText,
  ClipDelete,
  NoSuchCategory,
  CurrentPasswordAsk,
  NewPasswordAsk,
  NewPasswordAgain,
  PasswordRefused,
  PasswordNotChanged,
  ForumListHeader,
  InfoCount,
  EntryChoice,
  Keisai,
  NoSuchFile,
  ModemOk,
  ModemError,
  ModemConnect,
  ModemNoCarrier,
  StatementHead,
  StatementSelect,
  NoticesHeader,
  NoticesMore,
  NoticesEnd,
  // Inside a conference room.
  TitleHeader,
  ReadPointerOutOfRange,
  ReadPointerSet,
  MarkedReadHead,
  DeleteAsk,
  DeleteConfirm,
  NoSuchMessage,
  CannotDelete,
  PostAttribute,
  PostEntry,
  Posted,
  PostRefused,
  TitleRefused,
  ReadRefused,
  MailListHead,
  MailSubject,
  MailDeleteAsk,
  MailAfterDownload,
  // Announcements, the bulletin board and home-party messages.
  PromptBbs,
  AnnHeader,
  AnnMenu,
  ArticleChoice,
  BoardHeader,
  BoardError,
  BoardRefusal,
  HpReadHead,
  HpComSubject,
  HpComConfirm,
  HpComText,
  HpTooLong,
  HpDelConfirm,
  HpBadNumber,
  // A library's files.
  FileListHeader,
  FileSearchHead,
  FileSearchKeyAsk,
  FileListFooter,
  FileProcessAsk,
  DataHeader,
  DownloadChoice,
  UploadNameAsk,
  UploadConfirm,
  UploadKeyAsk,
  UploadDescription,
  UploadItemAsk,
  ClipNewsHead,
  ClipNoNews,
  ClipTitleHeader,
  ClipDeleteConfirm,
  RealtimeStatusHead,
  // Sending mail, the sent-mail log and cancelling.
  MailComText,
  MailToAsk,
  MailSubjectAsk,
  MailSendAsk,
  MailSent,
  MailOddAsk,
  MailEditAsk,
  MailAbsence,
  SentLogHeader,
  SentLogCompactAsk,
  SentLogCompactConfirm,
  CancelHeader,
  CancelTextAsk,
  CancelConfirm,
  CancelDone,
  CancelNextId,
};

struct HostTextInfo {
  Text id;
  const char* name;
  const char* utf8;
  bool own;  // the host's own wording, free to change as long as it keeps out of the client's prompts
};

class HostText {
 public:
  // The CP932 form of a text (converted on first use; throws if a text has no CP932 form).
  static const std::string& Get(Text id);
  // Get(id) with each "%s" replaced in turn by the next argument (CP932 bytes).
  static std::string Fill(Text id, std::initializer_list<std::string_view> args);
  static const std::vector<HostTextInfo>& All();
};

// Short name used all over the dialogue code.
inline const std::string& T(Text id) { return HostText::Get(id); }

}  // namespace nifsim
