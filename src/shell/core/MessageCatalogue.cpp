/*
 * Keeps three constant tables, for frame messages, line requests and view hints, and answers
 * look-ups in them. Each Find function scans its table from the top and returns a pointer to the
 * first matching row, or null, so callers read rows that live as long as the program.
 * NoDocumentAnswer builds on FindMessage, while KindOf takes the kind from the hint object itself
 * and not from the table. Nothing changes at run time, so the calls need no set order. The
 * compile-time checks tie the variant's alternatives to the kinds that KindOf returns.
 */
#include "shell/core/MessageCatalogue.h"

#include <algorithm>

#include "platform/FrameMessages.h"

namespace {

// Short names for the table rows below. Fixed and Result serve both the message table and the
// line-request table, so a change to either touches both.
constexpr Delivery S = Delivery::send;
constexpr Delivery P = Delivery::post;
constexpr Delivery SP = Delivery::sendOrPost;
constexpr Route Frame = Route::mainFrame;
constexpr Answer Fixed = Answer::fixed;
constexpr Answer Result = Answer::handlerResult;

// The last two numbers of a row are the fixed answer and the no-document answer. They differ in
// one row only: WM_TAPI_QUESTION takes its handler's result, yet answers IDOK when there is no
// document. In an Answer::fixed row both numbers are equal, so WM_PORT_EVENT gives 1 either way.
// The fixed number of a handlerResult or bySubCode row is a filler 0. Codes must be unique, since
// a second row with the same code would never be found.
const FrameMessageInfo kMessages[] = {
    {WM_COMMAND, "WM_COMMAND", P, Frame, Fixed, 0, 0},  // ID_PATROL_FINISHED and posted commands
    {WM_TRANSFER_STATUS, "WM_TRANSFER_STATUS", S, Frame, Result, 0, 0},
    {WM_PORT_EVENT, "WM_PORT_EVENT", SP, Frame, Fixed, 1, 1},
    {WM_LINE_REQUEST, "WM_LINE_REQUEST", SP, Frame, Answer::bySubCode, 0, 0},  // 107 is also posted
    {WM_TAPI_CONNECTED, "WM_TAPI_CONNECTED", P, Frame, Fixed, 1, 1},
    {WM_TAPI_CALLSTATE, "WM_TAPI_CALLSTATE", S, Frame, Fixed, 1, 1},
    {WM_TAPI_DEVICES_CHANGED, "WM_TAPI_DEVICES_CHANGED", P, Frame, Fixed, 1, 1},
    {WM_ENTRY_CHANGED, "WM_ENTRY_CHANGED", P, Frame, Fixed, 0, 0},
    {WM_ENTRY_RENAMED, "WM_ENTRY_RENAMED", P, Frame, Fixed, 0, 0},
    {WM_ENTRY_STATE_CHANGED, "WM_ENTRY_STATE_CHANGED", P, Frame, Fixed, 0, 0},
    {WM_ENTRY_EDITED, "WM_ENTRY_EDITED", P, Frame, Fixed, 0, 0},
    {WM_ENTRY_STATE_EDITED, "WM_ENTRY_STATE_EDITED", P, Frame, Fixed, 0, 0},
    {WM_ENTRY_CONTENT_EDITED, "WM_ENTRY_CONTENT_EDITED", P, Frame, Fixed, 0, 0},
    {WM_ENTRY_ADDED, "WM_ENTRY_ADDED", SP, Frame, Fixed, 0, 0},  // the browser frame sends
    {WM_PLACE_LIST_RESET, "WM_PLACE_LIST_RESET", S, Frame, Fixed, 0, 0},
    {WM_SOCKET_EVENT, "WM_SOCKET_EVENT", P, Frame, Fixed, 1, 1},
    {WM_REOPEN_BROWSER, "WM_REOPEN_BROWSER", P, Frame, Fixed, 0, 0},
    {WM_EVENT_LOG, "WM_EVENT_LOG", SP, Frame, Fixed, 0, 0},  // posted from the hang-up thread
    {WM_PLACE_REBUILD_BEGIN, "WM_PLACE_REBUILD_BEGIN", P, Frame, Fixed, 0, 0},
    {WM_STAY_ONLINE, "WM_STAY_ONLINE", P, Frame, Fixed, 0, 0},
    {WM_RESOLVE_DESTINATIONS, "WM_RESOLVE_DESTINATIONS", S, Frame, Result, 0, 0},
    {WM_PLACE_NEW_CHANGED, "WM_PLACE_NEW_CHANGED", P, Frame, Fixed, 0, 0},
    {WM_REFRESH_NEW_MARKS, "WM_REFRESH_NEW_MARKS", S, Frame, Fixed, 0, 0},
    {WM_PLACE_REBUILD_END, "WM_PLACE_REBUILD_END", P, Frame, Fixed, 0, 0},
    {WM_NEW_MAIL_FETCHED, "WM_NEW_MAIL_FETCHED", S, Frame, Fixed, 0, 0},
    {WM_PATROL_STATE, "WM_PATROL_STATE", P, Frame, Fixed, 0, 0},
    {WM_PLACE_ADDED, "WM_PLACE_ADDED", P, Frame, Fixed, 0, 0},
    {WM_PLACE_CHANGED, "WM_PLACE_CHANGED", P, Frame, Fixed, 0, 0},
    {WM_GOTO_ENTRY, "WM_GOTO_ENTRY", P, Frame, Fixed, 0, 0},
    {WM_TAPI_REINIT, "WM_TAPI_REINIT", P, Frame, Fixed, 0, 0},
    {WM_ENTRY_DOWNLOADED, "WM_ENTRY_DOWNLOADED", P, Frame, Fixed, 0, 0},
    {WM_TAPI_QUESTION, "WM_TAPI_QUESTION", S, Frame, Result, 0, IDOK},  // asked without a document too
    {WM_QUERY_DONE, "WM_QUERY_DONE", P, Route::querySheet, Fixed, 0, 0},
    {WM_IME_RESULT, "WM_IME_RESULT", SP, Route::insideGui, Fixed, 0, 0},
    {WM_SHEET_HELP_ACTIVE, "WM_SHEET_HELP_ACTIVE", SP, Route::insideGui, Fixed, 0, 0},
};

// Refines the one message marked Answer::bySubCode, WM_LINE_REQUEST: its sub-code decides whether
// the sender gets 0 or what the handler returned. A new sub-code needs a row here, or
// FindLineRequest gives null for it.
const LineRequestInfo kLineRequests[] = {
    {LINE_SEND_TEXT, "LINE_SEND_TEXT", Fixed},
    {LINE_OPEN_MODEM, "LINE_OPEN_MODEM", Result},
    {LINE_TAPI_DIAL, "LINE_TAPI_DIAL", Result},
    {LINE_TELNET_CONNECT, "LINE_TELNET_CONNECT", Result},
    {LINE_NEXT_REDIAL, "LINE_NEXT_REDIAL", Result},
    {LINE_HANG_UP, "LINE_HANG_UP", Fixed},
    {LINE_OPEN_SENT_LOG, "LINE_OPEN_SENT_LOG", Result},
    {LINE_POSTED, "LINE_POSTED", Fixed},
    {LINE_DELETE_ITEM, "LINE_DELETE_ITEM", Fixed},
    {LINE_BEGIN_BODY, "LINE_BEGIN_BODY", Result},
    {LINE_NEXT_BODY_LINE, "LINE_NEXT_BODY_LINE", Result},
    {LINE_PASSWORD_CHANGED, "LINE_PASSWORD_CHANGED", Result},
};

using K = HintObjectKind;
// The third column must name the variant alternative that travels with the hint, because a
// receiver can compare it with KindOf of the object it was given. HINT_PLACE_TITLE, for instance,
// carries a tree index while HINT_PLACE_RENAMED carries a place, though both concern places. A row
// whose last column is false must turn true once something sends that hint.
const ViewHintInfo kHints[] = {
    {HINT_REDRAW_ALL, "HINT_REDRAW_ALL", K::none, true},
    {HINT_ENTRY_CHANGED, "HINT_ENTRY_CHANGED", K::entry, true},
    {HINT_ENTRY_ADDED, "HINT_ENTRY_ADDED", K::entry, true},
    {HINT_ENTRY_DELETED, "HINT_ENTRY_DELETED", K::entry, true},
    {HINT_ENTRY_REMOVING, "HINT_ENTRY_REMOVING", K::entry, true},
    {HINT_ENTRY_TITLE, "HINT_ENTRY_TITLE", K::entry, true},
    {HINT_ENTRY_STATE, "HINT_ENTRY_STATE", K::entry, true},
    {HINT_ENTRY_CONTENT, "HINT_ENTRY_CONTENT", K::entry, true},
    {HINT_ENTRY_CHILDREN, "HINT_ENTRY_CHILDREN", K::entry, true},
    {HINT_ENTRY_DROP, "HINT_ENTRY_DROP", K::entry, false},
    {HINT_LIST_ALL_READ, "HINT_LIST_ALL_READ", K::none, true},
    {HINT_PLACE_STATE, "HINT_PLACE_STATE", K::treeIndex, false},
    {HINT_PLACE_ADDED, "HINT_PLACE_ADDED", K::treeIndex, true},
    {HINT_PLACE_DELETED, "HINT_PLACE_DELETED", K::treeIndex, true},
    {HINT_PLACE_LIST_RESET, "HINT_PLACE_LIST_RESET", K::place, true},
    {HINT_PLACE_TITLE, "HINT_PLACE_TITLE", K::treeIndex, true},
    {HINT_PLACE_RENUMBERED, "HINT_PLACE_RENUMBERED", K::treeIndex, true},
    {HINT_PLACE_PRIORITY, "HINT_PLACE_PRIORITY", K::treeIndex, true},
    {HINT_PLACE_RENAMED, "HINT_PLACE_RENAMED", K::place, true},
    {HINT_TREE_RELEASE, "HINT_TREE_RELEASE", K::none, true},
    {HINT_TREE_REBUILD, "HINT_TREE_REBUILD", K::none, true},
    {HINT_PLACE_REBUILD_BEGIN, "HINT_PLACE_REBUILD_BEGIN", K::place, true},
    {HINT_PLACE_NEW_MARK, "HINT_PLACE_NEW_MARK", K::treeIndex, true},
    {HINT_PRIORITIES_CHANGED, "HINT_PRIORITIES_CHANGED", K::none, true},
    {HINT_PLACE_COLLAPSE, "HINT_PLACE_COLLAPSE", K::treeIndex, true},
    {HINT_PLACE_REBUILD_END, "HINT_PLACE_REBUILD_END", K::none, true},
    {HINT_PLACE_CHANGED, "HINT_PLACE_CHANGED", K::treeIndex, true},
    {HINT_LIST_REFILL, "HINT_LIST_REFILL", K::none, false},
    {HINT_NEW_MARKS, "HINT_NEW_MARKS", K::none, true},
    {HINT_HANDLE_NAMES, "HINT_HANDLE_NAMES", K::list, true},
    {HINT_ENTRY_IMAGES, "HINT_ENTRY_IMAGES", K::entry, true},
    {HINT_ENCLOSURES, "HINT_ENCLOSURES", K::none, false},
    {HINT_ENTRY_DOWNLOADED, "HINT_ENTRY_DOWNLOADED", K::entry, true},
    {HINT_QUERY_HIGHLIGHT, "HINT_QUERY_HIGHLIGHT", K::none, true},
    {HINT_COMMIT_EDITS, "HINT_COMMIT_EDITS", K::none, true},
    {HINT_ENTRY_REPAINT, "HINT_ENTRY_REPAINT", K::entry, false},
    {HINT_REPAINT_VIEW, "HINT_REPAINT_VIEW", K::viewTag, true},
    {HINT_ENTRY_REDISPLAY, "HINT_ENTRY_REDISPLAY", K::entry, true},
    {HINT_TEXT_CHANGED, "HINT_TEXT_CHANGED", K::composition, true},
    {HINT_EVENT_APPENDED, "HINT_EVENT_APPENDED", K::eventIndex, true},
    {HINT_EVENT_LOG_CLEARED, "HINT_EVENT_LOG_CLEARED", K::none, true},
    {HINT_EVENT_LOG_TRIMMED, "HINT_EVENT_LOG_TRIMMED", K::none, true},
    {HINT_EVENT_APPENDED_DROPPED, "HINT_EVENT_APPENDED_DROPPED", K::eventIndex, true},
    {HINT_INIT_DROP_TARGET, "HINT_INIT_DROP_TARGET", K::none, true},
};

// KindOf casts the variant's index straight to HintObjectKind, so both lists must run in the same
// order. Adding, removing or swapping an alternative stops the build here; then change the enum,
// these checks and the affected hint rows together.
static_assert(std::variant_size_v<HintObject> == 8);
static_assert(std::is_same_v<std::variant_alternative_t<1, HintObject>, CEntryHint>);
static_assert(std::is_same_v<std::variant_alternative_t<2, HintObject>, HintTreeIndex>);
static_assert(std::is_same_v<std::variant_alternative_t<3, HintObject>, HintPlace>);
static_assert(std::is_same_v<std::variant_alternative_t<4, HintObject>, HintList>);
static_assert(std::is_same_v<std::variant_alternative_t<5, HintObject>, HintEventIndex>);
static_assert(std::is_same_v<std::variant_alternative_t<6, HintObject>, HintViewTag>);
static_assert(std::is_same_v<std::variant_alternative_t<7, HintObject>, HintComposition>);

}  // namespace

// The span refers to the static table itself, so it stays valid and nobody frees it.
std::span<const FrameMessageInfo> MessageCatalogue::Messages() { return kMessages; }

// Gives null for a number outside the table, so callers must test the result before they read it.
const FrameMessageInfo* MessageCatalogue::FindMessage(UINT code) {
  auto it = std::find_if(std::begin(kMessages), std::end(kMessages), [code](const auto& m) { return m.code == code; });
  return it == std::end(kMessages) ? nullptr : &*it;
}

// An unknown code and a row whose answer is 0 look the same here; use FindMessage to tell them
// apart. WM_SOCKET_EVENT, for example, yields 1, and an unlisted number yields 0.
intptr_t MessageCatalogue::NoDocumentAnswer(UINT code) {
  const FrameMessageInfo* info = FindMessage(code);
  return info ? info->noDocumentAnswer : 0;
}

std::span<const LineRequestInfo> MessageCatalogue::LineRequests() { return kLineRequests; }

// Expects the sub-code of a WM_LINE_REQUEST, not a message number. Null means the sub-code has no
// row.
const LineRequestInfo* MessageCatalogue::FindLineRequest(int subCode) {
  auto it = std::find_if(std::begin(kLineRequests), std::end(kLineRequests),
                         [subCode](const auto& r) { return r.subCode == subCode; });
  return it == std::end(kLineRequests) ? nullptr : &*it;
}

std::span<const ViewHintInfo> MessageCatalogue::Hints() { return kHints; }

// Compares the whole value, so hints are plain numbers here and not bits to be combined: two hints
// joined with OR would find no row, or a wrong one.
const ViewHintInfo* MessageCatalogue::FindHint(uint32_t hint) {
  auto it = std::find_if(std::begin(kHints), std::end(kHints), [hint](const auto& h) { return h.hint == hint; });
  return it == std::end(kHints) ? nullptr : &*it;
}

// The variant's position is the kind: an object holding a HintTreeIndex has index 2, and the third
// enumerator is treeIndex. The static_asserts above keep this cast correct.
HintObjectKind MessageCatalogue::KindOf(const HintObject& object) {
  return static_cast<HintObjectKind>(object.index());
}
