/*
 * Builds a first-run store holding a received mail, number 1234, and an outgoing reply to it. The
 * constructor opens both lists, appends the mail and the reply, then adds the shortcut, which
 * needs the mail's index as its parent and the reply's unique ID. The reply in turn stores the
 * shortcut's ID, so the way back to the answered mail runs from reply to shortcut to parent. The
 * lists stay open until the destructor releases them.
 */
#include "textview/ComposeStore.h"

#include <cstdio>
#include <cstring>

#include "platform/FileTime.h"
#include "store/NifDoc.h"
#include "textview/core/ComDoc.h"

namespace qvtest {

// Weekday and milliseconds stay zero from the initialiser, so two calls with the same arguments
// give equal times.
FILETIME LocalTime(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  FILETIME ft{};
  qv::SystemTimeToFileTime(st, &ft);
  return ft;
}

ComposeStore::ComposeStore() {
  UseCompositionDocuments(f.doc);
  f.doc.DeleteContents();
  f.doc.SetFirstRunDefaults("pw");
  f.doc.m_strUserID = "XYZ98765";
  received = f.doc.OpenOrCreatePlaceListAt(kReceivedPlace);
  outgoing = f.doc.OpenOrCreatePlaceListAt(kOutgoingPlace);

  CItem answered(0, -1, 1234, 0, "", "hello", KIND_RECEIVED_MAIL, 0, LocalTime(1996, 12, 31, 23, 59, 58), "",
                 Sjis("山田").c_str(), 0, 0, 0);
  answered.m_strUserID = "ABC01234";
  CItemRecord rec;
  rec.m_nIndex = 0;
  rec.m_pItem = &answered;
  rec.m_dwMask =
      ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_TIME | ITEM_FIELD_TITLE | ITEM_FIELD_NAME | ITEM_FIELD_USER_ID;
  mail = received->AppendItem(&rec);

  CItem out(0, -1, f.doc.NewComposedNumber(), 0, "", "Re: hello", KIND_MAIL_TO_SEND, 0, LocalTime(1997, 3, 4, 5, 6, 7),
            "", outgoing->GetName(0).c_str(), 0, 0, 0);
  out.m_nTemplate = kReplyTemplate;
  out.m_dwFlags = 0x02;
  out.m_strUserID = "DEST0001";
  CItemRecord outRec;
  outRec.m_nIndex = 0;
  outRec.m_pItem = &out;
  outRec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_TEMPLATE | ITEM_FIELD_FLAGS | ITEM_FIELD_TIME |
                    ITEM_FIELD_TITLE | ITEM_FIELD_USER_ID | ITEM_FIELD_NAME;
  reply = outgoing->AppendItem(&outRec);

  shortcut = received->AddItemDefaults(mail, f.doc.GetPlaceUniqueId(kOutgoingPlace), outgoing->GetUniqueId(reply), "",
                                       Sjis("返信ﾒｰﾙへのｼｮｰﾄｶｯﾄ").c_str(), KIND_MESSAGE_SHORTCUT, 0);
  // The extra value is the shortcut's ID, not the mail's: the mail is found as the parent of the
  // shortcut.
  outgoing->SetExtra(reply, received->GetUniqueId(shortcut));
  outgoing->SetLink(reply, f.doc.GetPlaceUniqueId(kReceivedPlace));
}

// The body runs before the members are destroyed, so f.doc is still alive to take the lists back.
ComposeStore::~ComposeStore() {
  f.doc.ReleasePlaceList(outgoing);
  f.doc.ReleasePlaceList(received);
}

CItemRecord ComposeStore::Request(CItemArray* list, int index, const char* handleName) const {
  CItemRecord r;
  r.m_nIndex = index;
  r.m_pItem = list->GetAt(index);
  r.m_pList = list;
  std::snprintf(r.m_szText, sizeof r.m_szText, "%s", handleName);
  return r;
}

// The cast relies on the constructor's UseCompositionDocuments call; a null result passes through,
// so tests check for it.
CComDoc* ComposeStore::Composition(CItemArray* list, int index) {
  return static_cast<CComDoc*>(f.doc.OpenComposedDoc(list->GetNumber(index), list->GetAt(index)->m_nKind));
}

// Number 12 gives ~C000012.MSG; a number above six digits widens the name instead of being cut.
std::string ComposeStore::CompositionPath(int number) const {
  char name[32];
  std::snprintf(name, sizeof name, "~C%06d.MSG", number);
  return f.UserFile(name);
}

}  // namespace qvtest
