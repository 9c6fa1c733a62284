// Reading 200 reserved mails of three pages each from the simulated host over
// a pseudo-terminal (settle time 1 ms) into a received-mail place of 20,000
// entries. Bound by the host's round trips: the floor printed beside it is
// the same number of request/answer exchanges between two bare threads on a
// raw pseudo-terminal pair, plus 1 ms for each must-end wait of the dialogue
// (the page prompts and "action:"). Catches per-mail costs of the client's
// own (saving or reloading the list, reopening the body file).
#include <cstdio>
#include <string>
#include <vector>

#include "BenchPatrolDocument.h"
#include "BenchTiming.h"
#include "HostSession.h"
#include "PtyRoundTrips.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/MailReader.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

namespace {

constexpr int kEntries = 20000;
constexpr int kMails = 200;
constexpr int kPageLines = 10;
constexpr int kBodyLines = 29;      // three pages
constexpr int kMustEndPerMail = 3;  // two page prompts and "action:"
constexpr double kTarget = 3.0;
const char* const kLine = "0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789";

std::string Key(int n) {
  char key[16];
  std::snprintf(key, sizeof key, "R%07d", n);
  return key;
}

using BenchDocument = BenchPatrolDocument;

nifsim::World Box() {
  nifsim::World w = linetest::StandardWorld();
  nifsim::User& u = *w.findUser(linetest::kUserId);
  u.mailPagerForced = true;
  u.mailPageLines = kPageLines;
  for (int m = 0; m < kMails; ++m) {
    u.mail("sender", "subject").lastMail().setKey(Key(kEntries - kMails + m));
    for (int l = 0; l < kBodyLines; ++l) u.lastMail().line(kLine);
  }
  return w;
}

}  // namespace

int main() {
  double read = 0;
  size_t exchanges = 0;
  size_t bodyBytes = 0;
  int done = 0;
  {
    linetest::HostSession t(Box(), 1, 60000);
    const int place = t.Place("mail", "", KIND_RECEIVED_MAIL_PLACE, 0, "MAIL.SA0", "mail");
    CItemArray list;
    list.SetIndexPath(t.dir.file("MAIL.SA0"));
    list.m_pPlace = t.Item("mail");
    list.AddItemDefaults(-1, 0, 0, "", "head", -2, 0);
    for (int i = 0; i < kEntries; ++i) {
      CItem item;
      item.m_nKind = KIND_RECEIVED_MAIL;
      std::snprintf(item.m_szKey, sizeof item.m_szKey, "%s", Key(i).c_str());
      std::snprintf(item.m_szTitle, sizeof item.m_szTitle, "subject");
      item.m_nReserve = i >= kEntries - kMails ? ENTRY_RSV_READ : -1;
      CItemRecord rec;
      rec.m_nIndex = 0;
      rec.m_pItem = &item;
      rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_KEY | ITEM_FIELD_TITLE | ITEM_FIELD_RESERVE;
      list.AppendItem(&rec);
    }
    t.h.doc.tree.SetFlagBits(place, PLACE_HAS_PENDING, PLACE_HAS_PENDING);
    BenchDocument doc;
    doc.list = &list;
    t.Run(
        [&](CPatrolSession& s) {
          CItemRecord record = t.Record("mail");
          // Into the mail area first, outside the timing.
          s.SendCommand("MAIL\r", TRUE);
          s.WaitFor("\nMAIL>");
          s.m_pCurrent = t.Item("mail");
          t.Mark();
          read = benchtiming::Best(1, [&] { CMailReader(s, doc).ReadReservedMail(&record, 0); });
        },
        600000);
    exchanges = t.CommandsSinceMark().size();
    for (int i = kEntries - kMails + 1; i <= kEntries; ++i) {
      done += list.GetReservation(i) == -1 && list.GetLineCount(i) == kBodyLines + 2;  // the header and subject lines
      bodyBytes += static_cast<size_t>(list.GetSize(i));
    }
  }
  if (done != kMails) {
    std::printf("mail_read: %d of %d mails read\n", done, kMails);
    return 1;
  }
  const size_t answerBytes = exchanges ? bodyBytes / exchanges : 1;
  const double floor = benchtiming::Best(2, [&] { benchtiming::PtyRoundTrips(exchanges, 8, answerBytes); }) +
                       kMails * kMustEndPerMail * 1e-3;
  std::printf("%d mails of %d lines, %zu exchanges\n", kMails, kBodyLines + 2, exchanges);
  return benchtiming::Report("mail_read against the round-trip floor", read, floor, kTarget);
}
