// A first-run user store whose compositions are CComDoc, with a received
// mail and a reply reservation to it tied by its shortcut, as the reply
// command leaves them. The received-mail and outgoing-mail lists stay open.
#pragma once

#include <string>

#include "store/DocFixture.h"
#include "store/ItemRecord.h"
#include "textview/TextviewTestSupport.h"

namespace qvtest {

FILETIME LocalTime(int year, int month, int day, int hour, int minute, int second);

class ComposeStore {
 public:
  static constexpr int kReceivedPlace = 2;
  static constexpr int kOutgoingPlace = 3;
  static constexpr int kReplyTemplate = 2;  // the first run's reply template

  ComposeStore();
  ~ComposeStore();

  // The request of an outgoing entry as the browser makes it.
  CItemRecord Request(CItemArray* list, int index, const char* handleName = "Taro") const;
  CItemRecord ReplyRequest() const { return Request(outgoing, reply); }
  CComDoc* Composition(CItemArray* list, int index);
  std::string CompositionPath(int number) const;

  ScopedEditorSettings settings;
  DocFixture f;
  CItemArray* received = nullptr;
  CItemArray* outgoing = nullptr;
  int mail = -1;      // in received: number 1234 from "ABC01234", name 山田, title "hello"
  int shortcut = -1;  // in received, below mail
  int reply = -1;     // in outgoing: to "DEST0001", template 2
};

}  // namespace qvtest
