// The received mail on the host: the mail list turned into header-only
// entries of the received-mail place (with the mails the host no longer
// lists marked gone there and in the mail folders), and the reservations of
// a received-mail place or a mail folder carried out: reading a mail,
// receiving its attachment by B Plus, deleting it on the host.
#pragma once

#include <string>
#include <vector>

#include "platform/Win32Types.h"

class CItemArray;
class CPatrolSession;
class PatrolDocument;
struct CItemRecord;

class CMailReader {
 public:
  CMailReader(CPatrolSession& session, PatrolDocument& document);

  // "LIS": 1 when a new entry was added. A malformed list line sets
  // PATROL_UNEXPECTED; what was listed before it is still added, but no
  // mail is marked gone then.
  int ReadMailList(CItemRecord* record, BOOL readAll);
  // The place's reservations from its first pending entry; action bit 0x40
  // reserves each mail read for deletion. 1 when a mail was read or an
  // attachment received.
  int ReadReservedMail(CItemRecord* record, DWORD actions);

 private:
  // Each returns whether it read or received something; *stop ends the walk.
  bool ReadOne(CItemRecord* record, CItemArray* list, int index, DWORD actions, int* firstPending, bool* stop);
  bool ReceiveAttachment(CItemRecord* record, CItemArray* list, int index, int* firstPending, bool* stop);
  void DeleteOnHost(CItemRecord* record, CItemArray* list, int index, int* firstPending, bool* stop);
  int GoTo(CItemRecord* record);

  CPatrolSession& s_;
  PatrolDocument& doc_;
};
