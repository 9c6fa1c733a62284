// Random message sequences through the main frame's router over a small real
// store that changes between posting and handling (entries and places deleted
// and added, documents closed and opened). No crash, and every hint object
// names something that exists when the view receives it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "RouterDoubles.h"
#include "platform/FrameMessages.h"
#include "platform/HeadlessUiChannel.h"
#include "shell/core/MainFrameRouter.h"
#include "shell/core/MessageCatalogue.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return pos_ < size_; }
  // Past the end every byte reads as 0, so a step that runs out of input midway still finishes,
  // with the first choice of each remaining pick.
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // n must be above 0. One byte is used, so the result is at most 255 even for a larger n.
  int Small(int n) { return Byte() % n; }
  // The first byte is the highest: 00 00 01 02 gives 258.
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return static_cast<int32_t>(v);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "fuzz_router: %s\n", why.c_str());
  std::abort();
}

// Everything one run needs; the document is replaced when it is "reopened".
struct World {
  qvtest::SmallStore store;
  qvtest::RecordingFrame frame;
  qvtest::RecordingView view{store};
  std::unique_ptr<qvtest::RecordingDocument> doc;
  std::vector<uint32_t> oldSerials;
  MainFrameRouter router{frame};
  qv::HeadlessUiChannel channel{&router};

  World() { Open(); }
  void Open() {
    if (doc) oldSerials.push_back(doc->serial);
    doc = std::make_unique<qvtest::RecordingDocument>(store);
    doc->views.AddView(&view);
    // The assignment above has already destroyed the previous document, so the router must be
    // given the new one before it handles anything more.
    router.SetDocument(doc.get());
  }
};

int PickPlace(World& w, Input& in) { return w.store.tree.GetCount() ? in.Small(w.store.tree.GetCount()) : 0; }

// About half the picks name the current document. The others address any document or one already
// closed, with 12345 standing in until one has been closed.
uint32_t PickSerial(World& w, Input& in) {
  switch (in.Small(4)) {
    case 0: return qv::kAnyDocument;
    case 1: return w.oldSerials.empty() ? 12345 : w.oldSerials[in.Small(static_cast<int>(w.oldSerials.size()))];
    default: return w.doc ? w.doc->serial : 0;
  }
}

// The payload is picked without regard to the message code, so a handler can receive a type it
// does not expect.
qv::PostPayload PickPayload(World& w, Input& in) {
  switch (in.Small(7)) {
    case 0: return std::monostate{};
    case 1: return qv::IntArgs{in.Int(), in.Int()};
    case 2: return qv::TextArg{in.Int(), std::string(in.Small(8), 'x')};
    case 3: {
      const int place = PickPlace(w, in);
      return qv::PlaceRef{in.Small(8) ? w.store.PlaceUid(place) : in.Int()};
    }
    case 4: {
      const int place = PickPlace(w, in);
      CItemArray* list = w.store.ListOf(w.store.Place(place));
      // The index can be one past the end. With 3 entries it is 0 to 3, and 3 gets an arbitrary id
      // below because no entry there has one.
      const int index = list && list->GetCount() ? in.Small(list->GetCount() + 1) : in.Small(6);
      const int32_t uid = list && index < list->GetCount() && in.Small(8) ? list->GetUniqueId(index) : in.Int();
      return qv::EntryRef{in.Small(8) ? w.store.PlaceUid(place) : in.Int(), index, uid};
    }
    case 5: return qv::SocketEvent{in.Small(3) ? 7 : in.Int(), static_cast<uint32_t>(in.Int())};
    default: return qv::LineRequest{100 + in.Small(45), in.Int(), std::string(in.Small(4), 'y')};
  }
}

UINT PickCode(Input& in) {
  const auto messages = MessageCatalogue::Messages();
  // About one code in ten comes from a plain range above WM_USER, whether or not the catalogue
  // lists it.
  if (in.Small(10) == 0) return WM_USER + in.Small(0x40);
  return messages[in.Small(static_cast<int>(messages.size()))].code;
}

void ChangeStore(World& w, Input& in) {
  switch (in.Small(8)) {
    case 0: {
      const int place = PickPlace(w, in);
      if (CItemArray* list = w.store.ListOf(w.store.Place(place)); list && list->GetCount() > 1)
        list->DeleteItem(1 + in.Small(list->GetCount() - 1));
      break;
    }
    case 1: {
      const int place = PickPlace(w, in);
      if (w.store.ListOf(w.store.Place(place))) w.store.AddEntry(place, "added");
      break;
    }
    case 2:
      if (w.store.tree.GetCount() > 1) w.store.DeletePlace(1 + in.Small(w.store.tree.GetCount() - 1));
      break;
    case 3:
      if (w.store.tree.GetCount() < 40) w.store.AddPlace(PickPlace(w, in), in.Small(6), in.Small(2));
      break;
    case 4: {
      CItemArray* list = w.store.ListOf(w.store.Place(PickPlace(w, in)));
      // This toggles the hold: erase returns 0 when the list was not held, and only then is it
      // inserted.
      if (list && !w.store.held.erase(list)) w.store.held.insert(list);
      break;
    }
    case 5:
      w.Open();  // open another ID: messages queued for the old one must do nothing
      break;
    // Setting nullptr detaches the router while w.doc keeps the document alive, so messages can
    // still carry its serial and a later pick can attach it again.
    case 6: w.router.SetDocument(in.Small(2) ? nullptr : w.doc.get()); break;
    default:
      w.frame.connected = !w.frame.connected;
      w.doc->lineType = in.Small(3);
      break;
  }
}

// Clearing the records here lets the next step be judged on its own hints. The send case relies on
// it, since it compares every recorded entry with the one message just sent.
void Check(World& w) {
  if (!w.view.invalid.empty()) Fail(w.view.invalid.front());
  if (w.store.uses != 0) Fail("a list use was not given back");
  w.view.hints.clear();
  w.view.objects.clear();
  w.view.entries.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  World w;
  CItemRecord record;
  record.m_nIndex = 1;
  // Each pass takes at least one byte, so the loop ends with the input.
  while (in.More()) {
    switch (in.Small(4)) {
      case 0: {  // queued now, handled later, after whatever changes come first
        w.channel.post(qv::PostedMessage{PickCode(in), PickSerial(w, in), PickPayload(w, in)});
        break;
      }
      case 1: {  // a send handled at once, pointers into this frame allowed
        std::string out;
        qv::Payload payload;
        switch (in.Small(3)) {
          case 0: payload = qv::DestinationsRequest{"LIST", in.Small(4) ? &out : nullptr}; break;
          case 1: payload = qv::LineRecordRequest{100 + in.Small(45), in.Small(4) ? &record : nullptr}; break;
          // The temporary message only turns a posted payload into the type a send takes; its zero
          // code and serial are dropped, and m gets picked ones.
          default: payload = qv::Message(qv::PostedMessage{0, 0, PickPayload(w, in)}).payload; break;
        }
        const qv::Message m(PickCode(in), PickSerial(w, in), payload);
        // This stays null when the payload is not an EntryRef, and then any entry hint counts as a
        // failure.
        const auto* ref = std::get_if<qv::EntryRef>(&m.payload);
        w.channel.send(m);
        // The router never changes the store, so a delivered entry must still be the one named.
        for (const CEntryHint& hint : w.view.entries) {
          CItemArray* list = w.store.ListOf(hint.place);
          if (!ref || !list || list->GetUniqueId(hint.index) != ref->entryUid) Fail("entry hint for another entry");
        }
        Check(w);
        break;
      }
      case 2: ChangeStore(w, in); break;
      default:
        w.channel.ProcessPending();
        Check(w);
        break;
    }
  }
  // Messages still queued when the input ran out are handled here, against the store as the last
  // change left it.
  w.channel.ProcessPending();
  Check(w);
  return 0;
}
