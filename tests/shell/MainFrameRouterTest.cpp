/*
 * Sends messages to a MainFrameRouter and compares the calls it makes on a recording document,
 * frame and view, and the value it answers. A table of rows drives one test, which runs each row
 * with the document open, with none, and for a document that has since been replaced. A coverage
 * test holds the table against MessageCatalogue, so a new message there needs a row here. The
 * later tests change conditions that the table keeps fixed, or change the store between the making
 * of a notice and its handling.
 */
#include "shell/core/MainFrameRouter.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "RouterDoubles.h"
#include "platform/FrameMessages.h"
#include "platform/StringTable.h"
#include "shell/core/MessageCatalogue.h"

namespace {

using qv::EntryRef;
using qv::IntArgs;
using qv::Message;
using qv::PlaceRef;
using Strings = std::vector<std::string>;

// One router over a small real store, a recording document with one view,
// and a recording frame.
struct Fixture {
  // The members depend on this order: the document and the view are built on the store, and the
  // router on the frame, so each has to follow what it uses.
  qvtest::SmallStore store;
  qvtest::RecordingDocument doc{store};
  qvtest::RecordingFrame frame;
  qvtest::RecordingView view{store};
  MainFrameRouter router{frame};

  // The frame also stands in as the query sheet, so OnQueryDone is recorded among the frame's
  // calls.
  Fixture() {
    doc.views.AddView(&view);
    router.SetDocument(&doc);
    router.SetQuerySheet(&frame);
  }
  // Names an entry by the uid of its place, its index at this moment and its own uid. The uid is
  // what identifies the entry; the index can be out of date by the time the message is handled.
  EntryRef Entry(int place, int index) { return EntryRef{store.PlaceUid(place), index, store.EntryUid(place, index)}; }
  // Carries the uid alone, so the router has to look up the tree index when it handles the notice.
  PlaceRef Place(int place) { return PlaceRef{store.PlaceUid(place)}; }
};

// Rows pass a pointer to this record, so it has to outlive the payload that carries it. Its index
// 3 is what shows up in expected calls such as "OnItemPosted(3)".
CItemRecord g_request = [] {
  CItemRecord r;
  r.m_nIndex = 3;
  return r;
}();
// Receives the output of the table's destinations row, which checks the call and the answer. The
// text written back has a test of its own further down.
std::string g_destinations;

// One message together with what it must cause. The rows are filled in by position, so the order
// of the fields matters, and a new field belongs at the end with a default, like the last one.
struct Row {
  // Serves as the trace text on a failure and is also turned into the test's name.
  const char* what;
  UINT code;
  const char* name;  // of the message, or of the sub-code for WM_LINE_REQUEST
  Delivery delivery;
  // A function and not a value, because entry and place references hold uids of one particular
  // store, and each run of a row builds a fresh Fixture.
  std::function<qv::Payload(Fixture&)> payload;
  Strings docCalls;
  Strings frameCalls;
  Strings hints;
  intptr_t answer;
  // Expected both when no document is open and when the message belongs to a document that has
  // been replaced.
  intptr_t noDocumentAnswer;
  // Applies to untied messages sent while no document is open. A message tied to a replaced
  // document must not reach the frame, whatever stands here.
  Strings frameCallsWithoutDocument = {};
};

// Like the helpers below, it captures its arguments by copy, because the returned function is
// called long after they have gone.
std::function<qv::Payload(Fixture&)> Ints(intptr_t w, intptr_t l) {
  return [=](Fixture&) { return IntArgs{w, l}; };
}
// The reference is taken from the fixture when the function is called, so it carries the uids of
// the store under test.
std::function<qv::Payload(Fixture&)> EntryAt(int place, int index) {
  return [=](Fixture& f) { return f.Entry(place, index); };
}
std::function<qv::Payload(Fixture&)> PlaceAt(int place) {
  return [=](Fixture& f) { return f.Place(place); };
}
// For sub-codes that need a number, a text or nothing. Using it for a sub-code that needs a record
// gives a request without one, which a row near the end of the table does on purpose.
std::function<qv::Payload(Fixture&)> Line(int subCode, intptr_t argument = 0, std::string text = {}) {
  return [=](Fixture&) { return qv::LineRequest{subCode, argument, text}; };
}
std::function<qv::Payload(Fixture&)> LineRecord(int subCode) {
  return [=](Fixture&) { return qv::LineRecordRequest{subCode, &g_request}; };
}
// The low 16 bits of event are the event and the high 16 bits an error word: (111u << 16) |
// FD_CONNECT reaches the document as a connect on socket 7 with error 111. A row with generation 5
// is ignored although its socket number matches, so number and generation must both agree.
std::function<qv::Payload(Fixture&)> Socket(intptr_t socket, uint32_t event, uint32_t generation = 0) {
  return [=](Fixture&) { return qv::SocketEvent{socket, event, generation}; };
}
std::function<qv::Payload(Fixture&)> Nothing() {
  return [](Fixture&) { return std::monostate{}; };
}

// A string id the table has (any will do) and one it lacks.
constexpr UINT kKnownString = 17623;
constexpr UINT kMissingString = 0xFFFFFF;

// Short names for the delivery column. The catalogue check compares the column for whole messages;
// for line requests it compares the sub-code's name instead.
const Delivery S = Delivery::send, P = Delivery::post, SP = Delivery::sendOrPost;

// The table is a local static, so it is built on the first call. That matters because the suite
// below is registered during static initialisation and already needs the number of rows then.
const std::vector<Row>& Rows() {
  // A hint string gives the hint's number and its object: "21 entry(p=2,i=4,keep=0)" is hint 21
  // for entry 4 of the place at tree index 2, with keep 0. "place(3)" and "tree(3)" are different
  // objects for one index, so a hint that carries the wrong one fails. The order of strings in a
  // list is checked too, as for a download, where 56 has to come before 54.
  static const std::vector<Row> rows = {
      {"transfer status goes to the document, its result answers",
       WM_TRANSFER_STATUS,
       "WM_TRANSFER_STATUS",
       S,
       Ints(3, 77),
       {"OnTransferStatus(3,77)"},
       {},
       {},
       5,
       0},
      {"port data is read and dispatched",
       WM_PORT_EVENT,
       "WM_PORT_EVENT",
       SP,
       Ints(0, 101),
       {"ReadAndDispatch"},
       {},
       {},
       1,
       1},
      {"carrier on counts on a serial modem line",
       WM_PORT_EVENT,
       "WM_PORT_EVENT",
       SP,
       Ints(0, 102),
       {"OnConnectionState(1)"},
       {},
       {},
       1,
       1},
      {"carrier off counts on a serial modem line",
       WM_PORT_EVENT,
       "WM_PORT_EVENT",
       SP,
       Ints(0, 103),
       {"OnConnectionState(0)"},
       {},
       {},
       1,
       1},
      {"port event codes other than 101-103 do nothing",
       WM_PORT_EVENT,
       "WM_PORT_EVENT",
       SP,
       Ints(0, 104),
       {},
       {},
       {},
       1,
       1},
      {"telephony connection gives the comm handle",
       WM_TAPI_CONNECTED,
       "WM_TAPI_CONNECTED",
       P,
       Ints(0, 55),
       {"OnTapiConnected(55)"},
       {},
       {},
       1,
       1},
      {"call state 1 is busy",
       WM_TAPI_CALLSTATE,
       "WM_TAPI_CALLSTATE",
       S,
       Ints(0, 1),
       {"OnTapiDropped(1)"},
       {},
       {},
       1,
       1},
      {"call state 0 is a call ended otherwise",
       WM_TAPI_CALLSTATE,
       "WM_TAPI_CALLSTATE",
       S,
       Ints(0, 0),
       {"OnTapiDropped(0)"},
       {},
       {},
       1,
       1},
      {"telephony device changes do nothing",
       WM_TAPI_DEVICES_CHANGED,
       "WM_TAPI_DEVICES_CHANGED",
       P,
       Ints(0, 0),
       {},
       {},
       {},
       1,
       1},
      {"a telephony question is a message box, asked with or without a document",
       WM_TAPI_QUESTION,
       "WM_TAPI_QUESTION",
       S,
       Ints(kKnownString, MB_OK),
       {},
       {},
       {},
       IDOK,
       IDOK},
      {"entry changed is hint 20, keep 0",
       WM_ENTRY_CHANGED,
       "WM_ENTRY_CHANGED",
       P,
       EntryAt(2, 3),
       {},
       {},
       {"20 entry(p=2,i=3,keep=0)"},
       0,
       0},
      {"in-place rename re-sorts: hint 24, keep 0",
       WM_ENTRY_RENAMED,
       "WM_ENTRY_RENAMED",
       P,
       EntryAt(2, 3),
       {},
       {},
       {"24 entry(p=2,i=3,keep=0)"},
       0,
       0},
      {"state change is hint 25, keep 0",
       WM_ENTRY_STATE_CHANGED,
       "WM_ENTRY_STATE_CHANGED",
       P,
       EntryAt(2, 1),
       {},
       {},
       {"25 entry(p=2,i=1,keep=0)"},
       0,
       0},
      {"properties edit keeps the selection: hint 24, keep 1",
       WM_ENTRY_EDITED,
       "WM_ENTRY_EDITED",
       P,
       EntryAt(4, 2),
       {},
       {},
       {"24 entry(p=4,i=2,keep=1)"},
       0,
       0},
      {"properties state edit: hint 25, keep 1",
       WM_ENTRY_STATE_EDITED,
       "WM_ENTRY_STATE_EDITED",
       P,
       EntryAt(4, 2),
       {},
       {},
       {"25 entry(p=4,i=2,keep=1)"},
       0,
       0},
      {"properties content edit: hint 26, keep 1",
       WM_ENTRY_CONTENT_EDITED,
       "WM_ENTRY_CONTENT_EDITED",
       P,
       EntryAt(4, 4),
       {},
       {},
       {"26 entry(p=4,i=4,keep=1)"},
       0,
       0},
      {"entry added is hint 21, keep 0",
       WM_ENTRY_ADDED,
       "WM_ENTRY_ADDED",
       SP,
       EntryAt(2, 4),
       {},
       {},
       {"21 entry(p=2,i=4,keep=0)"},
       0,
       0},
      {"download is hint 56 then 54 for the same entry",
       WM_ENTRY_DOWNLOADED,
       "WM_ENTRY_DOWNLOADED",
       P,
       EntryAt(2, 2),
       {},
       {},
       {"56 entry(p=2,i=2,keep=0)", "54 entry(p=2,i=2,keep=0)"},
       0,
       0},
      {"list reset is hint 33 with the place record",
       WM_PLACE_LIST_RESET,
       "WM_PLACE_LIST_RESET",
       S,
       PlaceAt(3),
       {},
       {},
       {"33 place(3)"},
       0,
       0},
      {"socket read while connected is read",
       WM_SOCKET_EVENT,
       "WM_SOCKET_EVENT",
       P,
       Socket(7, FD_READ),
       {"ReadAndDispatch"},
       {},
       {},
       1,
       1},
      {"socket connect goes to the document",
       WM_SOCKET_EVENT,
       "WM_SOCKET_EVENT",
       P,
       Socket(7, FD_CONNECT),
       {"OnTelnetConnected(7)"},
       {},
       {},
       1,
       1},
      {"socket close is a lost line; the error word is not the event",
       WM_SOCKET_EVENT,
       "WM_SOCKET_EVENT",
       P,
       Socket(7, 0x2735'0000 | FD_CLOSE),
       {"OnLineLost"},
       {},
       {},
       1,
       1},
      {"a notice for another socket is ignored",
       WM_SOCKET_EVENT,
       "WM_SOCKET_EVENT",
       P,
       Socket(8, FD_CLOSE),
       {},
       {},
       {},
       1,
       1},
      {"a failed connect's error word reaches the document",
       WM_SOCKET_EVENT,
       "WM_SOCKET_EVENT",
       P,
       Socket(7, (111u << 16) | FD_CONNECT),
       {"OnTelnetConnected(7,111)"},
       {},
       {},
       1,
       1},
      {"a stale close of an earlier socket on the same descriptor is ignored",
       WM_SOCKET_EVENT,
       "WM_SOCKET_EVENT",
       P,
       Socket(7, FD_CLOSE, 5),
       {},
       {},
       {},
       1,
       1},
      {"socket events other than read, connect and close do nothing",
       WM_SOCKET_EVENT,
       "WM_SOCKET_EVENT",
       P,
       Socket(7, FD_WRITE),
       {},
       {},
       {},
       1,
       1},
      {"browser re-creation keeps placement and zoom",
       WM_REOPEN_BROWSER,
       "WM_REOPEN_BROWSER",
       P,
       Ints(0, 0),
       {},
       {"GetActiveChildPlacement", "CloseActiveChild", "SetChildRestoring(1)", "SetNextChildPlacement(10,400)",
        "SetBrowserZoom(1)", "OnCommand(32923)", "SetChildRestoring(0)"},
       {},
       0,
       0},
      {"event without argument",
       WM_EVENT_LOG,
       "WM_EVENT_LOG",
       SP,
       Ints(kKnownString, 0),
       {"AddEvent(" + std::to_string(kKnownString) + ")"},
       {},
       {},
       0,
       0},
      {"event with its own copy of the %1 text",
       WM_EVENT_LOG,
       "WM_EVENT_LOG",
       SP,
       [](Fixture&) {
         // The same message code as in the row before, with another payload type. Plain integers
         // lead to AddEvent, and a text argument to AddEventFormatted with that text.
         return qv::TextArg{kKnownString, "FABC.MD0"};
       },
       {"AddEventFormatted(" + std::to_string(kKnownString) + ",FABC.MD0)"},
       {},
       {},
       0,
       0},
      {"unknown event string id gives a text naming the id",
       WM_EVENT_LOG,
       "WM_EVENT_LOG",
       SP,
       Ints(kMissingString, 0),
       {"AddEventFormatted(61000," + std::to_string(kMissingString) + ")"},
       {},
       {},
       0,
       0},
      {"rebuild begin is hint 40 with the place record",
       WM_PLACE_REBUILD_BEGIN,
       "WM_PLACE_REBUILD_BEGIN",
       P,
       PlaceAt(2),
       {},
       {},
       {"40 place(2)"},
       0,
       0},
      {"staying online activates the terminal",
       WM_STAY_ONLINE,
       "WM_STAY_ONLINE",
       P,
       Nothing(),
       {"ActivateTerminal"},
       {},
       {},
       0,
       0},
      {"destinations: the document's result answers",
       WM_RESOLVE_DESTINATIONS,
       "WM_RESOLVE_DESTINATIONS",
       S,
       [](Fixture&) {
         // The request holds a pointer to the caller's string, so the result is written there
         // while the answer carries the number 2.
         return qv::DestinationsRequest{"ABC01234", &g_destinations};
       },
       {"ResolveDestinations(ABC01234)"},
       {},
       {},
       2,
       0},
      {"has-unread change is hint 41 with the tree index",
       WM_PLACE_NEW_CHANGED,
       "WM_PLACE_NEW_CHANGED",
       P,
       PlaceAt(4),
       {},
       {},
       {"41 tree(4)"},
       0,
       0},
      {"new marks refresh is hint 52",
       WM_REFRESH_NEW_MARKS,
       "WM_REFRESH_NEW_MARKS",
       S,
       Nothing(),
       {},
       {},
       {"52"},
       0,
       0},
      {"rebuild end is hint 44 without object",
       WM_PLACE_REBUILD_END,
       "WM_PLACE_REBUILD_END",
       P,
       PlaceAt(2),
       {},
       {},
       {"44"},
       0,
       0},
      {"new mail sorts this patrol's mail",
       WM_NEW_MAIL_FETCHED,
       "WM_NEW_MAIL_FETCHED",
       S,
       Nothing(),
       {"SortReceivedMail(1)"},
       {},
       {},
       0,
       0},
      {"patrol state 182 connecting",
       WM_PATROL_STATE,
       "WM_PATROL_STATE",
       P,
       Ints(182, 0),
       {},
       {"SetPatrolState(182)"},
       {},
       0,
       0},
      {"patrol state 183 logging in",
       WM_PATROL_STATE,
       "WM_PATROL_STATE",
       P,
       Ints(183, 0),
       {},
       {"SetPatrolState(183)"},
       {},
       0,
       0},
      {"patrol state 185 patrolling",
       WM_PATROL_STATE,
       "WM_PATROL_STATE",
       P,
       Ints(185, 0),
       {},
       {"SetPatrolState(185)"},
       {},
       0,
       0},
      {"other patrol-state ids are ignored", WM_PATROL_STATE, "WM_PATROL_STATE", P, Ints(184, 0), {}, {}, {}, 0, 0},
      {"place added is hint 31 with the tree index",
       WM_PLACE_ADDED,
       "WM_PLACE_ADDED",
       P,
       PlaceAt(3),
       {},
       {},
       {"31 tree(3)"},
       0,
       0},
      {"place changed is hint 45 with the tree index",
       WM_PLACE_CHANGED,
       "WM_PLACE_CHANGED",
       P,
       PlaceAt(2),
       {},
       {},
       {"45 tree(2)"},
       0,
       0},
      {"go to entry gives tree and entry index",
       WM_GOTO_ENTRY,
       "WM_GOTO_ENTRY",
       P,
       EntryAt(3, 2),
       {"GoToEntry(3,2)"},
       {},
       {},
       0,
       0},
      {"telephony restart", WM_TAPI_REINIT, "WM_TAPI_REINIT", P, Nothing(), {}, {"RestartTelephony"}, {}, 0, 0},
      {"patrol finished ends the session",
       WM_COMMAND,
       "WM_COMMAND",
       P,
       Ints(ID_PATROL_FINISHED, 0),
       {"OnSessionEnded"},
       {},
       {},
       0,
       0},
      {"another posted command goes to the frame",
       WM_COMMAND,
       "WM_COMMAND",
       P,
       Ints(32829, 0),
       {},
       {"OnCommand(32829)"},
       {},
       0,
       0,
       {"OnCommand(32829)"}},
      {"query done goes to the query sheet",
       WM_QUERY_DONE,
       "WM_QUERY_DONE",
       P,
       Ints(12, 0),
       {},
       {"OnQueryDone(12)"},
       {},
       0,
       0,
       {"OnQueryDone(12)"}},
      {"an unknown number does nothing", WM_USER + 0x14, nullptr, P, Ints(1, 1), {}, {}, {}, 0, 0},
      {"a message of the GUI's own does nothing here",
       WM_IME_RESULT,
       "WM_IME_RESULT",
       SP,
       Ints(1, 1),
       {},
       {},
       {},
       0,
       0},

      // WM_LINE_REQUEST by sub-code.
      {"send text",
       WM_LINE_REQUEST,
       "LINE_SEND_TEXT",
       S,
       Line(LINE_SEND_TEXT, 0, "GO FABC\r"),
       {"SendString(GO FABC\r)"},
       {},
       {},
       0,
       0},
      {"open modem", WM_LINE_REQUEST, "LINE_OPEN_MODEM", S, Line(LINE_OPEN_MODEM), {"OpenComLine"}, {}, {}, 11, 0},
      {"telephony dial", WM_LINE_REQUEST, "LINE_TAPI_DIAL", S, Line(LINE_TAPI_DIAL), {"DialTapi"}, {}, {}, 12, 0},
      {"telnet connect",
       WM_LINE_REQUEST,
       "LINE_TELNET_CONNECT",
       S,
       Line(LINE_TELNET_CONNECT),
       {"OpenTelnetLine"},
       {},
       {},
       13,
       0},
      {"next redial answers the seconds to wait",
       WM_LINE_REQUEST,
       "LINE_NEXT_REDIAL",
       S,
       Line(LINE_NEXT_REDIAL),
       {"NextAccessPoint"},
       {},
       {},
       30,
       0},
      {"hang up without declaring",
       WM_LINE_REQUEST,
       "LINE_HANG_UP",
       SP,
       Line(LINE_HANG_UP),
       {"HangUp(0)"},
       {},
       {},
       0,
       0},
      {"open sent log with the place kind",
       WM_LINE_REQUEST,
       "LINE_OPEN_SENT_LOG",
       S,
       Line(LINE_OPEN_SENT_LOG, 10),
       {"OpenMailTextFile(10)"},
       {},
       {},
       4096,
       0},
      {"posted takes the request record",
       WM_LINE_REQUEST,
       "LINE_POSTED",
       S,
       LineRecord(LINE_POSTED),
       {"OnItemPosted(3)"},
       {},
       {},
       0,
       0},
      {"delete takes the request record",
       WM_LINE_REQUEST,
       "LINE_DELETE_ITEM",
       S,
       LineRecord(LINE_DELETE_ITEM),
       {"OnDeleteItemRequest(3)"},
       {},
       {},
       0,
       0},
      {"begin body takes the request record",
       WM_LINE_REQUEST,
       "LINE_BEGIN_BODY",
       S,
       LineRecord(LINE_BEGIN_BODY),
       {"BeginSendItem(3)"},
       {},
       {},
       1,
       0},
      {"next body line",
       WM_LINE_REQUEST,
       "LINE_NEXT_BODY_LINE",
       S,
       Line(LINE_NEXT_BODY_LINE),
       {"NextSendLine"},
       {},
       {},
       17,
       0},
      {"a changed password is stored by the document",
       WM_LINE_REQUEST,
       "LINE_PASSWORD_CHANGED",
       S,
       Line(LINE_PASSWORD_CHANGED, 0, "new-2"),
       {"TakeChangedPassword(new-2)"},
       {},
       {},
       1,
       0},
      {"an unknown sub-code answers 0", WM_LINE_REQUEST, nullptr, S, Line(105), {}, {}, {}, 0, 0},
      {"a record request without its record does nothing",
       WM_LINE_REQUEST,
       "LINE_POSTED",
       S,
       Line(LINE_POSTED),
       {},
       {},
       {},
       0,
       0},
  };
  return rows;
}

// The parameter is an index into Rows(), so the order of the rows decides the number at the end of
// each test name.
class RouterTable : public testing::TestWithParam<size_t> {};

TEST_P(RouterTable, WithDocumentWithoutAndForAClosedOne) {
  const Row& row = Rows()[GetParam()];
  SCOPED_TRACE(row.what);

  // The catalogue agrees with the row.
  const FrameMessageInfo* info = MessageCatalogue::FindMessage(row.code);
  // All line requests share one message code, so the row's name belongs to the sub-code, which has
  // to be read out of the payload.
  if (row.code == WM_LINE_REQUEST) {
    ASSERT_NE(info, nullptr);
    // This fixture exists just to build the payload; nothing is sent through it.
    Fixture probe;
    const qv::Payload payload = row.payload(probe);
    // A variant holds one alternative at a time, so at most one of the two pointers is set. A
    // payload that is neither kind of line request fails here.
    const auto* sub = std::get_if<qv::LineRequest>(&payload);
    const auto* rec = std::get_if<qv::LineRecordRequest>(&payload);
    ASSERT_TRUE(sub || rec);
    const int code = sub ? sub->subCode : rec->subCode;
    const LineRequestInfo* line = MessageCatalogue::FindLineRequest(code);
    if (row.name) {
      ASSERT_NE(line, nullptr);
      EXPECT_STREQ(line->name, row.name);
    } else {
      // A row without a name stands for a sub-code that the catalogue must not know, such as 105.
      EXPECT_EQ(line, nullptr);
    }
  } else if (row.name) {
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, row.name);
    EXPECT_EQ(info->delivery, row.delivery);
  } else {
    // Without a name the code has to be unknown to the catalogue as well. A message that is known
    // but handled elsewhere, such as WM_IME_RESULT, keeps its name in the row and simply expects
    // no calls.
    EXPECT_EQ(info, nullptr);
  }

  {  // The open document's own message.
    Fixture f;
    // Needed by the two carrier rows, which expect OnConnectionState. Carrier changes do nothing
    // on the other line kinds, as a later test shows.
    f.doc.lineType = 1;
    const intptr_t answer = f.router.OnMessage(Message(row.code, f.doc.serial, row.payload(f)));
    EXPECT_EQ(answer, row.answer);
    EXPECT_EQ(f.doc.calls, row.docCalls);
    EXPECT_EQ(f.frame.calls, row.frameCalls);
    // The view's hints are compared in full, so an extra hint fails the row just as a missing one
    // does.
    EXPECT_EQ(f.view.hints, row.hints);
    EXPECT_EQ(f.view.invalid, Strings{});
    EXPECT_EQ(f.store.uses, 0) << "every list use is given back";
  }
  {  // No user document open.
    Fixture f;
    // The document still exists but the router no longer has it, so a call that reached it by
    // mistake would show up in its list.
    f.router.SetDocument(nullptr);
    // The message is tied to no document. That lets a plain command or a finished query still
    // reach the frame here.
    const intptr_t answer = f.router.OnMessage(Message(row.code, qv::kAnyDocument, row.payload(f)));
    EXPECT_EQ(answer, row.noDocumentAnswer);
    EXPECT_EQ(f.doc.calls, Strings{});
    EXPECT_EQ(f.frame.calls, row.frameCallsWithoutDocument);
    EXPECT_EQ(f.view.hints, Strings{});
  }
  {  // Queued for a document that was closed; another one is open now.
    Fixture f;
    const uint32_t closed = f.doc.serial;
    // Giving the same document a new serial has the effect of closing it and opening another: the
    // message below still carries the old number.
    f.doc.serial = qv::NewDocumentSerial();
    const intptr_t answer = f.router.OnMessage(Message(row.code, closed, row.payload(f)));
    EXPECT_EQ(answer, row.noDocumentAnswer);
    EXPECT_EQ(f.doc.calls, Strings{});
    // Empty for each row, including those that reach the frame without a document. A command
    // queued for the old document must not act on the one that is open now.
    EXPECT_EQ(f.frame.calls, Strings{});
    EXPECT_EQ(f.view.hints, Strings{});
  }
}

// Range excludes its end, so the indexes run from 0 to the number of rows less one.
INSTANTIATE_TEST_SUITE_P(Rows, RouterTable, testing::Range<size_t>(0, Rows().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                           std::string name;
                           // Test names may hold letters, digits and underscores, so other
                           // characters become underscores: "send text" turns into "send_text".
                           // The cast is needed because isalnum is undefined for negative char
                           // values.
                           for (const char* c = Rows()[info.param].what; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           // The index keeps names apart even if two descriptions become equal
                           // after the replacement.
                           return name + "_" + std::to_string(info.param);
                         });

// Guards the table itself: a message or sub-code that enters the catalogue without a row fails
// here, by name.
TEST(RouterTable, CoversEveryMainFrameMessageAndSubCode) {
  std::set<UINT> codes;
  std::set<std::string> names;
  for (const Row& row : Rows()) {
    codes.insert(row.code);
    // Holds message names and sub-code names together; rows for unknown numbers have none to add.
    if (row.name) names.insert(row.name);
  }
  for (const FrameMessageInfo& m : MessageCatalogue::Messages()) {
    // Messages marked as staying inside the GUI are not the router's to handle, so they need no
    // row.
    if (m.route == Route::insideGui) continue;
    EXPECT_TRUE(codes.count(m.code)) << m.name << " has no row";
  }
  for (const LineRequestInfo& r : MessageCatalogue::LineRequests()) EXPECT_TRUE(names.count(r.name)) << r.name;
  // The loops above notice additions to the catalogue. The fixed counts also notice removals,
  // which would otherwise pass, so a deliberate change to the catalogue has to update them.
  EXPECT_EQ(MessageCatalogue::Messages().size(), 35u);
  EXPECT_EQ(MessageCatalogue::LineRequests().size(), 12u);
  // The event rows depend on these ids. If the missing one gained a text, or the known one lost
  // its own, those rows would test the other branch.
  EXPECT_TRUE(qv::HasString(kIdsUnknownEvent));
  EXPECT_TRUE(qv::HasString(kKnownString));
  EXPECT_FALSE(qv::HasString(kMissingString));
}

// The counterpart of the two carrier rows in the table: the answer is 1 as there, but the document
// is not told.
TEST(MainFrameRouter, PortCarrierOnOtherLinesChangesNothing) {
  for (int line : {0, 2, -1}) {  // telephony modem, Telnet, no access point
    Fixture f;
    f.doc.lineType = line;
    EXPECT_EQ(f.router.OnMessage(Message(WM_PORT_EVENT, f.doc.serial, IntArgs{0, 102})), 1);
    EXPECT_EQ(f.router.OnMessage(Message(WM_PORT_EVENT, f.doc.serial, IntArgs{0, 103})), 1);
    EXPECT_EQ(f.doc.calls, Strings{}) << "line kind " << line;
  }
}

TEST(MainFrameRouter, SocketReadBeforeTheConnectedFlagIsIgnoredAndReadAtTheNextNotice) {
  Fixture f;
  // A read notice that comes this early is dropped, not kept for later.
  f.frame.connected = false;
  f.router.OnMessage(Message(WM_SOCKET_EVENT, f.doc.serial, qv::SocketEvent{7, FD_READ}));
  EXPECT_EQ(f.doc.calls, Strings{});
  f.frame.connected = true;
  f.router.OnMessage(Message(WM_SOCKET_EVENT, f.doc.serial, qv::SocketEvent{7, FD_READ}));
  // Exactly one read is expected, so the early notice must not be made up for with a second one.
  EXPECT_EQ(f.doc.calls, Strings{"ReadAndDispatch"});
}

TEST(MainFrameRouter, NoSocketMatchesNoNotice) {
  Fixture f;
  // Both numbers are -1, so comparing them alone would report a match and a lost line. The router
  // has to rule out the missing socket first.
  f.doc.socket = -1;
  f.router.OnMessage(Message(WM_SOCKET_EVENT, f.doc.serial, qv::SocketEvent{-1, FD_CLOSE}));
  EXPECT_EQ(f.doc.calls, Strings{});
}

TEST(MainFrameRouter, BrowserReopenWithoutActiveChildDoesNothingMore) {
  Fixture f;
  f.frame.hasChild = false;
  EXPECT_EQ(f.router.OnMessage(Message(WM_REOPEN_BROWSER, f.doc.serial)), 0);
  // The placement is asked for first, and without a child the sequence ends there. Had it gone on,
  // the frame would have been given a placement and told to open a browser with nothing to
  // restore.
  EXPECT_EQ(f.frame.calls, Strings{"GetActiveChildPlacement"});
}

TEST(MainFrameRouter, DestinationsComeBackInTheSendersString) {
  Fixture f;
  std::string out;
  EXPECT_EQ(f.router.OnMessage(Message(WM_RESOLVE_DESTINATIONS, f.doc.serial, qv::DestinationsRequest{"X", &out})), 2);
  // The answer is the document's number, while the text travels through the pointer in the
  // request. That works because the sender's string is still alive during the call.
  EXPECT_EQ(out, "expanded:X");
}

TEST(MainFrameRouter, UntiedCommandsReachTheFrameWithoutDocument) {
  Fixture f;
  f.router.SetDocument(nullptr);
  // With a document open this command ends the session there, unlike other commands, which go to
  // the frame.
  EXPECT_EQ(f.router.OnMessage(Message(WM_COMMAND, qv::kAnyDocument, IntArgs{ID_PATROL_FINISHED, 0})), 0);
  EXPECT_EQ(f.doc.calls, Strings{}) << "no session to end without a document";
}

// Entries and places named by a notice are looked up again when it is handled.
struct ResolutionCase {
  // Becomes the whole test name, with no index added, so the texts must still differ once
  // punctuation is replaced.
  const char* what;
  std::function<void(Fixture&)> meanwhile;  // what happens between posting and handling
  UINT code;
  int place;  // tree index named by the notice (2 and 4 are held open, 3 is not)
  Strings hints;
  Strings docCalls = {};
  // How many lists the store may read in for the case. It stays 0 for notices about what is on
  // display, and is 1 for going to an entry, which has to check a list that is not open.
  int loads = 0;
};

class Resolution : public testing::TestWithParam<ResolutionCase> {};

TEST_P(Resolution, NoticeIsResolvedAtHandlingTime) {
  const ResolutionCase& c = GetParam();
  Fixture f;
  // Decides which payload the code takes: a place reference for these four, an entry reference for
  // the rest. A new case with another place notice has to be added here as well.
  const bool placeNotice = c.code == WM_PLACE_REBUILD_BEGIN || c.code == WM_PLACE_REBUILD_END ||
                           c.code == WM_PLACE_NEW_CHANGED || c.code == WM_PLACE_LIST_RESET;
  // The message has to be built before the store changes, because the references take their uids
  // and index at this point. Entry cases name entry 3 of the place.
  const Message message = placeNotice ? Message(c.code, f.doc.serial, f.Place(c.place))
                                      : Message(c.code, f.doc.serial, f.Entry(c.place, 3));
  c.meanwhile(f);
  f.router.OnMessage(message);
  EXPECT_EQ(f.view.hints, c.hints);
  EXPECT_EQ(f.view.invalid, Strings{});
  EXPECT_EQ(f.doc.calls, c.docCalls);
  // Shows that a dropped notice was dropped without reading a list from the store.
  EXPECT_EQ(f.store.loads, c.loads);
  EXPECT_EQ(f.store.uses, 0);
}

// In the first case entry 1 is deleted, so the entry named with index 3 now stands at 2, and the
// hint has to say i=2. When the entry or its place is gone, there must be no hint at all, rather
// than one for a neighbour.
INSTANTIATE_TEST_SUITE_P(
    Cases, Resolution,
    testing::Values(ResolutionCase{"an earlier entry deleted meanwhile shifts the index down",
                                   [](Fixture& f) { f.store.List(2).DeleteItem(1); },
                                   WM_ENTRY_CHANGED,
                                   2,
                                   {"20 entry(p=2,i=2,keep=0)"}},
                    ResolutionCase{"the entry itself deleted meanwhile drops the notice",
                                   [](Fixture& f) { f.store.List(2).DeleteItem(3); },
                                   WM_ENTRY_CHANGED,
                                   2,
                                   {}},
                    ResolutionCase{"the index now naming another entry is not mistaken for it",
                                   [](Fixture& f) {
                                     // After this deletion index 3 belongs to another entry, so
                                     // the index alone would still seem valid. The uid no longer
                                     // matches, and the notice has to be dropped.
                                     f.store.List(2).DeleteItem(3);
                                     f.store.AddEntry(2, "new");
                                   },
                                   WM_ENTRY_DOWNLOADED,
                                   2,
                                   {}},
                    ResolutionCase{"the place deleted meanwhile drops the entry notice",
                                   [](Fixture& f) { f.store.DeletePlace(2); },
                                   WM_ENTRY_ADDED,
                                   2,
                                   {}},
                    ResolutionCase{"an entry notice for a list nobody holds open is dropped without reading it",
                                   [](Fixture&) {},
                                   WM_ENTRY_CHANGED,
                                   3,
                                   {}},
                    ResolutionCase{"a place notice after an earlier place was deleted gets the new tree index",
                                   [](Fixture& f) { f.store.DeletePlace(3); },
                                   WM_PLACE_NEW_CHANGED,
                                   4,
                                   {"41 tree(3)"}},
                    ResolutionCase{"a place deleted meanwhile drops its rebuild begin",
                                   [](Fixture& f) { f.store.DeletePlace(2); },
                                   WM_PLACE_REBUILD_BEGIN,
                                   2,
                                   {}},
                    ResolutionCase{"a place deleted meanwhile drops its rebuild end",
                                   [](Fixture& f) { f.store.DeletePlace(2); },
                                   WM_PLACE_REBUILD_END,
                                   2,
                                   {}},
                    ResolutionCase{"a place deleted meanwhile drops its list reset",
                                   [](Fixture& f) { f.store.DeletePlace(2); },
                                   WM_PLACE_LIST_RESET,
                                   2,
                                   {}},
                    ResolutionCase{"go to entry may read the target list to check it",
                                   [](Fixture&) {},
                                   WM_GOTO_ENTRY,
                                   3,
                                   {},
                                   {"GoToEntry(3,3)"},
                                   1},
                    ResolutionCase{"go to an entry deleted meanwhile is dropped",
                                   [](Fixture& f) { f.store.List(3).DeleteItem(3); },
                                   WM_GOTO_ENTRY,
                                   3,
                                   {},
                                   {},
                                   1}),
    [](const testing::TestParamInfo<ResolutionCase>& info) {
      std::string name;
      for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST(MainFrameRouter, DownloadSendsBothHintsWithOneObject) {
  Fixture f;
  f.router.OnMessage(Message(WM_ENTRY_DOWNLOADED, f.doc.serial, f.Entry(2, 2)));
  // The table compares the hints as text, which would look the same for two separately made
  // objects. Here the recorded objects themselves are compared.
  ASSERT_EQ(f.view.objects.size(), 2u);
  EXPECT_EQ(f.view.objects[0], f.view.objects[1]);
}

// Closes the document from inside a hint, as a view reacting to it could.
class ClosingView : public DocumentView {
 public:
  // Keeps a reference to the router, which therefore has to outlive the view.
  explicit ClosingView(MainFrameRouter& router) : router_(router) {}
  void OnHint(uint32_t hint, const HintObject&) override {
    // Recorded before the document is taken away, so the hint that triggered the closing is
    // counted as well.
    seen.push_back(hint);
    // This runs while the router is still handling the message, so after sending a hint the router
    // cannot assume that its document is still set.
    router_.SetDocument(nullptr);
  }
  std::vector<uint32_t> seen;

 private:
  MainFrameRouter& router_;
};

TEST(MainFrameRouter, DocumentClosedByTheFirstDownloadHintGetsNoSecond) {
  Fixture f;
  ClosingView closer(f.router);
  // Replaces the recording view, which leaves the closing view as the one that receives the hints.
  f.doc.views.RemoveView(&f.view);
  f.doc.views.AddView(&closer);
  f.router.OnMessage(Message(WM_ENTRY_DOWNLOADED, f.doc.serial, f.Entry(2, 2)));
  // A download normally sends two hints. The first one closes the document here, so the router has
  // to check for it again before sending the second.
  EXPECT_EQ(closer.seen, std::vector<uint32_t>{HINT_ENTRY_DOWNLOADED});
}

}  // namespace
