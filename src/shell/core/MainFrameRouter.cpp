/*
 * Turns the main window's private messages into calls on the open document, the frame hooks, the
 * query sheet or the telephony line, and gives back the answer for the sender. OnMessage first
 * turns away messages stamped for another document, then serves the codes that need no document,
 * and passes the rest on, partly through the helpers below. Entry and place notices name their
 * target by uid, which is looked up again on arrival, so a notice whose target is gone ends
 * quietly. The payload type is checked before use, because a code alone does not prove what came
 * with it.
 */
#include "shell/core/MainFrameRouter.h"

#include <unistd.h>

#include <string>
#include <variant>

#include "line/TapiLine.h"
#include "platform/FrameMessages.h"
#include "platform/ServedRequest.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/core/MainFrameDocument.h"
#include "shell/core/MainFrameHooks.h"
#include "shell/core/MessageCatalogue.h"
#include "shell/core/PlaceResolver.h"
#include "shell/core/QuerySheetTarget.h"

namespace {

using qv::IntArgs;
using qv::Message;

// ACCESS_LINE of a modem on a serial port driven with AT commands: the only
// line whose carrier notices count.
constexpr int kSerialModemLine = 1;

// Zero means either a stored zero or a payload of another type. Code that must tell the two apart
// looks at the payload itself, as OnEventLog does.
intptr_t WParam(const Message& m) {
  const auto* args = std::get_if<IntArgs>(&m.payload);
  return args ? args->w : 0;
}

intptr_t LParam(const Message& m) {
  const auto* args = std::get_if<IntArgs>(&m.payload);
  return args ? args->l : 0;
}

// The ids the frame hook takes are not a continuous range (182, 183, 185), so they are compared
// one by one; a test of bounds would let 184 through.
bool IsPatrolState(intptr_t id) {
  return id == PATROL_STATE_CONNECTING || id == PATROL_STATE_LOGGING_IN || id == PATROL_STATE_PATROLLING;
}

}  // namespace

// The order matters: doc may already be destroyed, so its address is compared with the current
// document before anything is read through it. The serial then tells a new document at the same
// address from the old one.
bool MainFrameRouter::IsStillOpen(const MainFrameDocument* doc, uint32_t serial) const {
  return document_ == doc && doc && doc->GetDocumentSerial() == serial;
}

intptr_t MainFrameRouter::OnMessage(const Message& message) {
  // Worked out ahead because two exits use it: the stale message and the missing document. The
  // answer depends on the code.
  const intptr_t noDocument = MessageCatalogue::NoDocumentAnswer(message.code);
  MainFrameDocument* doc = document_;
  // Queued for a document that has been closed since (maybe another is open now).
  if (message.document != qv::kAnyDocument && (!doc || doc->GetDocumentSerial() != message.document)) {
    // With document 8 open, a message stamped 7 ends here, even if its code needs no document. One
    // stamped kAnyDocument goes on.
    return noDocument;
  }

  // Messages that do not need the user document.
  switch (message.code) {
    case WM_COMMAND: {
      // Only the low 16 bits are the command id: 0x00018003 gives 0x8003.
      const UINT id = static_cast<UINT>(WParam(message) & 0xFFFF);
      // The end of a patrol goes to the document and not to the frame; with no document open it is
      // dropped and still answered with 0.
      if (id == ID_PATROL_FINISHED) {
        if (doc) doc->OnSessionEnded();
      } else {
        frame_.OnCommand(id);
      }
      return 0;
    }
    case WM_QUERY_DONE:
      // The sheet may be gone when the result arrives; the notice is then dropped.
      if (querySheet_) querySheet_->OnQueryDone(WParam(message));
      return 0;
    case WM_TAPI_QUESTION:
      return qv::Ui().MessageBox(qv::LoadString(static_cast<UINT>(WParam(message))),
                                 static_cast<UINT>(LParam(message)));
    default: break;
  }

  if (!doc) {
    // Nobody takes the call's handle: it is closed and the call hung up.
    if (message.code == WM_TAPI_CONNECTED) {
      // A negative value means that no handle came along; the hang-up is started either way.
      if (LParam(message) >= 0) ::close(static_cast<int>(LParam(message)));
      if (tapi_) tapi_->StartHangUp();
    }
    return noDocument;
  }

  switch (message.code) {
    case WM_TRANSFER_STATUS:
      if (const auto* data = std::get_if<qv::TransferBytes>(&message.payload)) {
        // The address points into the message itself, so it is good only during this call. A
        // document that wants to keep the bytes must copy them.
        return doc->OnTransferStatus(data->status, reinterpret_cast<intptr_t>(&data->bytes));
      }
      return doc->OnTransferStatus(static_cast<int>(WParam(message)), LParam(message));

    case WM_PORT_EVENT:
      switch (LParam(message)) {
        case PORT_EVENT_DATA: doc->ReadAndDispatch(); break;
        case PORT_EVENT_CARRIER_ON:
        case PORT_EVENT_CARRIER_OFF:
          if (doc->GetLineType() == kSerialModemLine) {
            doc->OnConnectionState(LParam(message) == PORT_EVENT_CARRIER_ON);
          }
          break;
        default: break;
      }
      return 1;

    case WM_LINE_REQUEST: {
      // The store treats what this request does as the waiting sender's own.
      qv::ServingRequestScope serving(message.senderThread);
      // The serving scope ends only after this call has returned, so it covers the whole request.
      return OnLineRequest(*doc, message);
    }

    case WM_TAPI_CONNECTED: doc->OnTapiConnected(LParam(message)); return 1;

    case WM_TAPI_CALLSTATE: doc->OnTapiDropped(LParam(message) == 1); return 1;

    case WM_TAPI_DEVICES_CHANGED: return 1;

    case WM_ENTRY_CHANGED:
    case WM_ENTRY_RENAMED:
    case WM_ENTRY_STATE_CHANGED:
    case WM_ENTRY_EDITED:
    case WM_ENTRY_STATE_EDITED:
    case WM_ENTRY_CONTENT_EDITED:
    case WM_ENTRY_ADDED:
    case WM_ENTRY_DOWNLOADED: return OnEntryNotice(*doc, message);

    case WM_PLACE_LIST_RESET:
    case WM_PLACE_REBUILD_BEGIN:
    case WM_PLACE_NEW_CHANGED:
    case WM_REFRESH_NEW_MARKS:
    case WM_PLACE_REBUILD_END:
    case WM_PLACE_ADDED:
    case WM_PLACE_CHANGED: return OnPlaceNotice(*doc, message);

    case WM_SOCKET_EVENT: OnSocketEvent(*doc, message); return 1;

    case WM_REOPEN_BROWSER: ReopenBrowser(); return 0;

    case WM_EVENT_LOG: OnEventLog(*doc, message); return 0;

    case WM_STAY_ONLINE: doc->ActivateTerminal(); return 0;

    case WM_RESOLVE_DESTINATIONS: {
      const auto* request = std::get_if<qv::DestinationsRequest>(&message.payload);
      if (!request || !request->out) return 0;
      qv::ServingRequestScope serving(message.senderThread);
      // The expanded list is written straight into the sender's string, which must stay alive
      // until the answer is back.
      return doc->ResolveDestinations(request->list, request->out);
    }

    case WM_NEW_MAIL_FETCHED: doc->SortReceivedMail(true); return 0;

    case WM_PATROL_STATE:
      if (IsPatrolState(WParam(message))) frame_.SetPatrolState(static_cast<int>(WParam(message)));
      return 0;

    case WM_GOTO_ENTRY: {
      const auto* ref = std::get_if<qv::EntryRef>(&message.payload);
      if (!ref) return 0;
      auto place = doc->Places().FindPlace(ref->placeUid);
      if (!place) return 0;
      // A jump may load the place's list, while OnEntryNotice looks only in open ones. From here
      // on the returned index counts, not the one in the message.
      const int index = doc->Places().FindEntry(*place, ref->index, ref->entryUid, PlaceResolver::Lists::mayLoad);
      if (index < 0) return 0;
      doc->GoToEntry(place->treeIndex, index);
      return 0;
    }

    case WM_TAPI_REINIT: frame_.RestartTelephony(); return 0;

    default: return 0;
  }
}

// The payload type picks the set of sub-codes. A sub-code that arrives with the wrong type, such
// as LINE_BEGIN_BODY without a record request, falls to a default and is answered with 0.
intptr_t MainFrameRouter::OnLineRequest(MainFrameDocument& doc, const Message& message) {
  if (const auto* req = std::get_if<qv::LineRecordRequest>(&message.payload)) {
    if (!req->record) return 0;
    switch (req->subCode) {
      case LINE_POSTED: doc.OnItemPosted(req->record); return 0;
      case LINE_DELETE_ITEM: doc.OnDeleteItemRequest(req->record); return 0;
      case LINE_BEGIN_BODY: return doc.BeginSendItem(req->record);
      default: return 0;
    }
  }
  const auto* req = std::get_if<qv::LineRequest>(&message.payload);
  if (!req) return 0;
  switch (req->subCode) {
    case LINE_SEND_TEXT: doc.SendString(req->text); return 0;
    case LINE_OPEN_MODEM: return doc.OpenComLine();
    case LINE_TAPI_DIAL: return doc.DialTapi();
    case LINE_TELNET_CONNECT: return doc.OpenTelnetLine();
    case LINE_NEXT_REDIAL: return doc.NextAccessPoint();
    case LINE_HANG_UP: doc.HangUp(false); return 0;
    case LINE_OPEN_SENT_LOG: return doc.OpenMailTextFile(static_cast<int>(req->argument));
    case LINE_NEXT_BODY_LINE: return doc.NextSendLine();
    case LINE_PASSWORD_CHANGED: return doc.TakeChangedPassword(req->text);
    default: return 0;  // unknown, or a request that needs a request record
  }
}

intptr_t MainFrameRouter::OnEntryNotice(MainFrameDocument& doc, const Message& message) {
  const auto* ref = std::get_if<qv::EntryRef>(&message.payload);
  if (!ref) return 0;
  PlaceResolver& places = doc.Places();
  auto place = places.FindPlace(ref->placeUid);
  if (!place) return 0;
  const int index = places.FindEntry(*place, ref->index, ref->entryUid, PlaceResolver::Lists::openOnly);
  if (index < 0) return 0;

  uint32_t hint = HINT_ENTRY_CHANGED;
  // Tells apart codes that share a hint: WM_ENTRY_RENAMED and WM_ENTRY_EDITED both give
  // HINT_ENTRY_TITLE, the first with FALSE, the second with TRUE.
  BOOL keep = FALSE;
  switch (message.code) {
    case WM_ENTRY_CHANGED: hint = HINT_ENTRY_CHANGED; break;
    case WM_ENTRY_RENAMED: hint = HINT_ENTRY_TITLE; break;
    case WM_ENTRY_STATE_CHANGED: hint = HINT_ENTRY_STATE; break;
    case WM_ENTRY_EDITED:
      hint = HINT_ENTRY_TITLE;
      keep = TRUE;
      break;
    case WM_ENTRY_STATE_EDITED:
      hint = HINT_ENTRY_STATE;
      keep = TRUE;
      break;
    case WM_ENTRY_CONTENT_EDITED:
      hint = HINT_ENTRY_CONTENT;
      keep = TRUE;
      break;
    case WM_ENTRY_ADDED: hint = HINT_ENTRY_ADDED; break;
    case WM_ENTRY_DOWNLOADED: hint = HINT_ENTRY_DOWNLOADED; break;
    default: return 0;
  }
  // One object for the whole notice; it lives on this frame only.
  const HintObject object = CEntryHint{place->record, index, keep};
  // Taken before the update, since a view's reaction may close the document and doc could not be
  // read afterwards. A download sends two hints, and the second goes out only if the same document
  // is still open.
  const uint32_t serial = doc.GetDocumentSerial();
  doc.UpdateAllViews(hint, object);
  if (message.code == WM_ENTRY_DOWNLOADED && IsStillOpen(&doc, serial)) {
    doc.UpdateAllViews(HINT_ENTRY_IMAGES, object);
  }
  return 0;
}

intptr_t MainFrameRouter::OnPlaceNotice(MainFrameDocument& doc, const Message& message) {
  if (message.code == WM_REFRESH_NEW_MARKS) {
    // The patrol record changes here, on the UI thread that reads it.
    doc.BeginPatrolRecord();
    return 0;
  }
  const auto* ref = std::get_if<qv::PlaceRef>(&message.payload);
  // Must stay ahead of the general test for a missing reference: an end notice without one is
  // still announced.
  if (message.code == WM_PLACE_REBUILD_END) {
    // No hint object, but a rebuild of a place deleted meanwhile has no end to announce.
    if (ref && !doc.Places().FindPlace(ref->placeUid)) return 0;
    doc.UpdateAllViews(HINT_PLACE_REBUILD_END, HintObject{});
    return 0;
  }
  if (!ref) return 0;
  auto place = doc.Places().FindPlace(ref->placeUid);
  if (!place) return 0;
  // The hint decides the object: a list reset and a rebuild's begin carry the place's record, the
  // others its tree index.
  switch (message.code) {
    case WM_PLACE_LIST_RESET: doc.UpdateAllViews(HINT_PLACE_LIST_RESET, HintPlace{place->record}); break;
    case WM_PLACE_REBUILD_BEGIN: doc.UpdateAllViews(HINT_PLACE_REBUILD_BEGIN, HintPlace{place->record}); break;
    case WM_PLACE_NEW_CHANGED: doc.UpdateAllViews(HINT_PLACE_NEW_MARK, HintTreeIndex{place->treeIndex}); break;
    case WM_PLACE_ADDED: doc.UpdateAllViews(HINT_PLACE_ADDED, HintTreeIndex{place->treeIndex}); break;
    case WM_PLACE_CHANGED: doc.UpdateAllViews(HINT_PLACE_CHANGED, HintTreeIndex{place->treeIndex}); break;
    default: break;
  }
  return 0;
}

void MainFrameRouter::OnEventLog(MainFrameDocument& doc, const Message& message) {
  UINT id = 0;
  const std::string* argument = nullptr;
  if (const auto* text = std::get_if<qv::TextArg>(&message.payload)) {
    id = static_cast<UINT>(text->value);
    argument = &text->text;
  } else if (const auto* args = std::get_if<IntArgs>(&message.payload)) {
    id = static_cast<UINT>(args->w);
  } else {
    return;
  }
  // An id without a string is logged as an unknown event with its number as the text: 9999 gives
  // "9999", and an argument sent with it is dropped.
  if (!qv::HasString(id)) {
    doc.AddEventFormatted(kIdsUnknownEvent, std::to_string(id));
  } else if (argument) {
    doc.AddEventFormatted(id, *argument);
  } else {
    doc.AddEvent(id);
  }
}

void MainFrameRouter::OnSocketEvent(MainFrameDocument& doc, const Message& message) {
  const auto* event = std::get_if<qv::SocketEvent>(&message.payload);
  // The test for -1 is needed because GetSocket also gives -1 when there is no socket, so the two
  // would match.
  if (!event || event->socket != doc.GetSocket() || event->socket == -1) return;
  // A descriptor is reused at once after a close: a notice of the earlier
  // socket must not reach the new one.
  if (event->generation != doc.GetSocketGeneration()) return;
  // The low half is the event, the high half the error: (111 << 16) | FD_CONNECT reports a connect
  // that failed with 111.
  switch (event->event & 0xFFFF) {
    case FD_READ:
      // Data ignored now is announced again by the line.
      if (frame_.IsConnected()) doc.ReadAndDispatch();
      break;
    case FD_CONNECT: doc.OnTelnetConnected(event->socket, static_cast<int>(event->event >> 16)); break;
    case FD_CLOSE: doc.OnLineLost(); break;
    default: break;
  }
}

// The placement must be read before the child is closed. The restoring flag is set only around the
// new-browser command, so the frame has to be created within that call to take the stored
// placement. Without an active child nothing happens, and no browser is opened.
void MainFrameRouter::ReopenBrowser() {
  WINDOWPLACEMENT placement;
  bool zoomed = false;
  if (!frame_.GetActiveChildPlacement(&placement, &zoomed)) return;
  frame_.CloseActiveChild();
  frame_.SetChildRestoring(true);
  frame_.SetNextChildPlacement(placement);
  frame_.SetBrowserZoom(zoomed);
  frame_.OnCommand(kCmdNewBrowser);
  frame_.SetChildRestoring(false);
}
