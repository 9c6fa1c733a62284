// 300 reserved reads ("#n") of 40-line messages from the simulated host over
// the pseudo-terminal line with a settle time of 1 ms. The work is bound by
// round trips: the floor printed beside it is the same exchanges (the
// command lines the host took, its bytes per answer) between two bare
// threads on a raw pair, plus 1 ms for each wait that must see its prompt
// at the end. Catches per-read costs of the client's own (re-reading the
// list, re-opening the body file, scanning the queue more than once).
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "BenchPatrolDocument.h"
#include "BenchTiming.h"
#include "HostSession.h"
#include "PtyRoundTrips.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/ConferenceRooms.h"
#include "patrol/areas/Navigator.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

namespace {

constexpr int kReads = 300;
constexpr int kLines = 40;
constexpr double kTarget = 3.0;

using ListDocument = BenchPatrolDocument;

nifsim::World Room() {
  nifsim::World w = linetest::StandardWorld();
  nifsim::Forum& pc = *w.findForum("FPCUG");
  pc.rooms.clear();
  nifsim::Room& room = pc.room(1, "雑談");
  for (int n = 1; n <= kReads; ++n) {
    nifsim::Post& p = room.post(n, "題名 " + std::to_string(n));
    for (int l = 0; l < kLines; ++l) p.line("本文の行です。0123456789ABCDEFGHIJ " + std::to_string(l));
  }
  return w;
}

}  // namespace

int main() {
  double measured = 0;
  size_t exchanges = 0;
  size_t bodyBytes = 0;
  int stored = 0;
  {
    linetest::HostSession t(Room(), 1, 60000);
    t.Forum("pc", "FPCUG", "パソコン通信フォーラム");
    t.Place("pc/1", "pc/mes", KIND_CONFERENCE, 1, "FPCUG", "雑談");
    CItemArray list;
    list.SetIndexPath(t.dir.path() + "/ROOM.IDX");
    list.AddItemDefaults(-1, 0, 0, "", "room", KIND_SUBFOLDER, 0);
    for (int n = 1; n <= kReads; ++n) {
      CItem item;
      item.m_nKind = KIND_MESSAGE;
      item.m_nNumber = n;
      item.m_nReserve = ENTRY_RSV_READ;
      CItemRecord rec;
      rec.m_pItem = &item;
      rec.m_nIndex = 0;
      rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_NUMBER | ITEM_FIELD_RESERVE;
      list.AppendItem(&rec);
    }
    list.SetFirstPending(1);
    t.h.doc.tree.SetFlagBits(t.Index("pc/1"), PLACE_HAS_PENDING, PLACE_HAS_PENDING);
    ListDocument doc;
    doc.list = &list;
    t.h.line().SetPatrolDocument(&doc);
    t.Run(
        [&](CPatrolSession& s) {
          CItemRecord room = t.Record("pc/1");
          CNavigator(s, doc).GoToPlace(&room);
          t.Mark();
          measured = benchtiming::Best(1, [&] { CConferenceRooms(s, doc).DoRoomReservations(&room); });
        },
        600000);
    exchanges = t.CommandsSinceMark().size();
    for (int i = 1; i < list.GetCount(); ++i) {
      if (list.GetSize(i) > 0) ++stored;
      bodyBytes += static_cast<size_t>(list.GetSize(i));
    }
  }
  if (stored != kReads) {
    std::fprintf(stderr, "room_reads: %d of %d messages stored\n", stored, kReads);
    return 2;
  }
  const size_t answerBytes = exchanges ? bodyBytes / exchanges : 1;
  const double floor = benchtiming::Best(2, [&] { benchtiming::PtyRoundTrips(exchanges, 5, answerBytes); }) +
                       static_cast<double>(kReads) * 1e-3;
  std::printf("room_reads: %zu reads, %zu bytes of messages\n", exchanges, bodyBytes);
  return benchtiming::Report("room_reads (300 reserved reads over the pty line)", measured, floor, kTarget);
}
