// The outgoing side of the mail area: the mails reserved in the outgoing
// place sent ("COM", "FOR", binary mail by "UPL" over B Plus) with the host's
// destination, subject and confirmation questions answered and its absence
// notices kept; the host's sent-mail log read into the send-log place, and
// the unread sent mails reserved there cancelled. A mail counts as sent only
// once the host had a destination and the confirmation.
#pragma once

#include <string>
#include <vector>

#include "platform/Win32Types.h"

class CItemArray;
class CPatrolSession;
class PatrolDocument;
struct CItemRecord;

class CMailSender {
 public:
  CMailSender(CPatrolSession& session, PatrolDocument& document);

  int SendReservedMail(CItemRecord* record);
  int ReadSentLog(CItemRecord* record);
  int CancelSentMail(CItemRecord* record);

 private:
  // How the questions after a mail went.
  struct Answers {
    size_t next = 0;  // the first destination not given
    int given = 0;    // destinations given in all rounds
    bool confirmed = false;
    bool stopped = false;  // a question without an answer, or the body file failed
  };
  void SendText(CItemRecord* record, CItemArray* list, int index, const std::vector<std::string>& to);
  void SendBinary(CItemArray* list, int index, const std::vector<std::string>& to);
  // Answers questions until "MAIL>", a code or an unknown question.
  void Answer(CItemArray* list, int index, const std::vector<std::string>& to, Answers* a);
  // Another round of destinations through "EDI" while some are left.
  void EditRounds(CItemArray* list, int index, const std::vector<std::string>& to, Answers* a);
  bool StoreNotice(CItemArray* list, int index, const std::string& text);
  void CancelOne(CItemRecord* record, CItemArray* list, int index, int* firstPending, bool* stop);
  int GoTo(CItemRecord* record);

  CPatrolSession& s_;
  PatrolDocument& doc_;
};
