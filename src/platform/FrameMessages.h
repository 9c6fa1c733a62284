// Numbers of the private messages that worker threads, dialogs and views send
// or post to the main frame, the line-request sub-codes and the codes carried
// inside them. Numbers only: routing lives in the shell, transport in UiChannel.
#pragma once

#include <cstdint>

#include "platform/Win32Types.h"

inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;  // id in w
inline constexpr UINT WM_USER = 0x0400;
// The framework's pass that brings menus and bars up to date with the state.
inline constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;

// To the main frame.
inline constexpr UINT WM_TRANSFER_STATUS = WM_USER + 0x02;
inline constexpr UINT WM_PORT_EVENT = WM_USER + 0x04;
inline constexpr UINT WM_LINE_REQUEST = WM_USER + 0x05;
inline constexpr UINT WM_TAPI_CONNECTED = WM_USER + 0x06;
inline constexpr UINT WM_TAPI_CALLSTATE = WM_USER + 0x07;
inline constexpr UINT WM_TAPI_DEVICES_CHANGED = WM_USER + 0x08;
inline constexpr UINT WM_ENTRY_CHANGED = WM_USER + 0x09;
inline constexpr UINT WM_ENTRY_RENAMED = WM_USER + 0x0A;
inline constexpr UINT WM_ENTRY_STATE_CHANGED = WM_USER + 0x0B;
inline constexpr UINT WM_ENTRY_EDITED = WM_USER + 0x0C;
inline constexpr UINT WM_ENTRY_STATE_EDITED = WM_USER + 0x0D;
inline constexpr UINT WM_ENTRY_CONTENT_EDITED = WM_USER + 0x0E;
inline constexpr UINT WM_ENTRY_ADDED = WM_USER + 0x0F;
inline constexpr UINT WM_PLACE_LIST_RESET = WM_USER + 0x10;
inline constexpr UINT WM_SOCKET_EVENT = WM_USER + 0x11;
inline constexpr UINT WM_REOPEN_BROWSER = WM_USER + 0x12;
inline constexpr UINT WM_EVENT_LOG = WM_USER + 0x13;
inline constexpr UINT WM_PLACE_REBUILD_BEGIN = WM_USER + 0x15;
inline constexpr UINT WM_STAY_ONLINE = WM_USER + 0x16;
inline constexpr UINT WM_RESOLVE_DESTINATIONS = WM_USER + 0x17;
inline constexpr UINT WM_PLACE_NEW_CHANGED = WM_USER + 0x19;
inline constexpr UINT WM_REFRESH_NEW_MARKS = WM_USER + 0x1A;
inline constexpr UINT WM_PLACE_REBUILD_END = WM_USER + 0x1C;
inline constexpr UINT WM_NEW_MAIL_FETCHED = WM_USER + 0x1D;
inline constexpr UINT WM_PATROL_STATE = WM_USER + 0x20;
inline constexpr UINT WM_PLACE_ADDED = WM_USER + 0x21;
inline constexpr UINT WM_PLACE_CHANGED = WM_USER + 0x22;
inline constexpr UINT WM_GOTO_ENTRY = WM_USER + 0x23;
inline constexpr UINT WM_TAPI_REINIT = WM_USER + 0x25;
inline constexpr UINT WM_ENTRY_DOWNLOADED = WM_USER + 0x26;
// The telephony line's questions and messages from its own threads: a
// message box on the UI thread (string id in w, MB_ style in l); the answer.
inline constexpr UINT WM_TAPI_QUESTION = WM_USER + 0x27;

// Not to the main frame: the query thread to the query sheet, and two that
// never leave the GUI.
inline constexpr UINT WM_IME_RESULT = WM_USER + 0x18;
inline constexpr UINT WM_QUERY_DONE = WM_USER + 0x1F;
inline constexpr UINT WM_SHEET_HELP_ACTIVE = WM_USER + 0x24;

// The main frame's timers: 2 ends a break signal (600 ms, once), 3 is the
// line's one-second timer.
inline constexpr UINT ID_TIMER_BREAK = 2;
inline constexpr UINT ID_TIMER_LINE = 3;

// WM_COMMAND posted by the patrol thread as its last act.
inline constexpr UINT ID_PATROL_FINISHED = 115;

// WM_LINE_REQUEST sub-codes.
inline constexpr int LINE_SEND_TEXT = 100;
inline constexpr int LINE_OPEN_MODEM = 101;
inline constexpr int LINE_TAPI_DIAL = 102;
inline constexpr int LINE_TELNET_CONNECT = 103;
inline constexpr int LINE_NEXT_REDIAL = 104;
inline constexpr int LINE_HANG_UP = 107;
inline constexpr int LINE_OPEN_SENT_LOG = 134;
inline constexpr int LINE_POSTED = 135;
inline constexpr int LINE_DELETE_ITEM = 138;
inline constexpr int LINE_BEGIN_BODY = 139;
inline constexpr int LINE_NEXT_BODY_LINE = 140;
// A changed service password, stored by the document on the UI thread (the
// archive is saved at once); answers non-zero when it was saved.
inline constexpr int LINE_PASSWORD_CHANGED = 160;

// WM_PORT_EVENT codes.
inline constexpr int PORT_EVENT_DATA = 101;
inline constexpr int PORT_EVENT_CARRIER_ON = 102;
inline constexpr int PORT_EVENT_CARRIER_OFF = 103;

// WM_PATROL_STATE animation ids.
inline constexpr int PATROL_STATE_CONNECTING = 182;
inline constexpr int PATROL_STATE_LOGGING_IN = 183;
inline constexpr int PATROL_STATE_PATROLLING = 185;

// Socket notices carried by WM_SOCKET_EVENT (the event is the low word).
inline constexpr uint32_t FD_READ = 0x01;
inline constexpr uint32_t FD_WRITE = 0x02;
inline constexpr uint32_t FD_OOB = 0x04;
inline constexpr uint32_t FD_ACCEPT = 0x08;
inline constexpr uint32_t FD_CONNECT = 0x10;
inline constexpr uint32_t FD_CLOSE = 0x20;
