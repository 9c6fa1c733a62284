#include "IndexFixtures.h"

#include "support/TempDir.h"

namespace fixtures {

using qvtest::ByteBuilder;
using qvtest::Sjis;

void AppendCurrentRecord(ByteBuilder& b, const Record& r, int extraInts, int extraStrings, int extraTimes) {
  b.I32(100).I32(1).I32(21 + extraInts);
  for (int32_t v : {r.keyPart1,      r.keyPart2, r.parent, r.next, r.prev,    r.firstChild,
                    r.number,        r.offset,   r.lines,  r.kind, r.reserve, static_cast<int32_t>(r.flags),
                    r.extra,         r.extra2,   r.templ,  r.link, r.patrol,  r.uniqueId,
                    r.placeTemplate, r.spare,    r.size})
    b.I32(v);
  for (int i = 0; i < extraInts; ++i) b.I32(0x5A5A0000 + i);
  b.I32(6 + extraStrings).Str(r.id).Str(r.title).Str(r.name).Str(r.userId).Str(r.filePath).Str(r.key);
  for (int i = 0; i < extraStrings; ++i) b.Str("newer writer's text");
  b.I32(2 + extraTimes).U32(r.timeLow).U32(r.timeHigh).U32(r.time2Low).U32(r.time2High);
  for (int i = 0; i < extraTimes; ++i) b.U32(0x11111111).U32(0x01D00000);
}

void AppendRecords(ByteBuilder& b, const std::vector<Record>& records) {
  b.Count(static_cast<uint32_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    if (i == 0) b.NewClass("CItem", 1);
    else b.ClassRef(1);
    AppendCurrentRecord(b, records[i]);
  }
}

void AppendTail4(ByteBuilder& b, const Tail4& t) {
  b.I32(-2).I32(4).I32(6);
  b.I32(t.lastNumber).I32(t.hasUnread).I32(t.firstPending).I32(t.nextUniqueId).I32(t.marked).I32(t.outgoing);
  b.I32(0);                                     // strings
  b.I32(1).U32(t.searchLow).U32(t.searchHigh);  // times
  b.I32(0);
}

std::vector<Record> CurrentRecords() {
  // 0 head (a conference room)
  // 1 message 1 -> 2 comment (marked) -> 4 comment (unread)
  //             -> 5 post reservation (outgoing)
  // 3 message 3 (reserved for reading, a mail-style key in the sixth string)
  std::vector<Record> r(6);
  r[0].kind = 6;
  r[0].firstChild = 1;
  r[0].reserve = 12;  // the place's patrol action
  r[0].number = 5;
  r[0].id = "FTEST";
  r[0].title = Sjis("会議室１　テスト");
  r[0].userId = "/";
  r[0].patrol = 3;
  r[0].uniqueId = 0;

  r[1].parent = 0;
  r[1].next = 3;
  r[1].firstChild = 2;
  r[1].number = 1;
  r[1].offset = 0;
  r[1].size = 420;
  r[1].lines = 10;
  r[1].kind = -3;
  r[1].flags = 0x2;
  r[1].patrol = 2;
  r[1].uniqueId = 257;
  r[1].id = "ABC01234";
  r[1].title = Sjis("ﾃｽﾄ発言の表示");
  r[1].name = Sjis("山田");
  r[1].userId = Sjis("ﾃｽﾄ発言の表示/山田");
  r[1].timeLow = 0x8A5E4000;
  r[1].timeHigh = 0x01BF53EB;

  r[2].parent = 1;
  r[2].next = 5;
  r[2].firstChild = 4;
  r[2].number = 2;
  r[2].offset = 420;
  r[2].size = 200;
  r[2].lines = 5;
  r[2].kind = -3;
  r[2].flags = 0x2 | 0x400;
  r[2].link = 1;
  r[2].patrol = 2;
  r[2].uniqueId = 258;
  r[2].id = "DEF05678";
  r[2].title = Sjis("RE:ﾃｽﾄ発言の表示");
  r[2].name = Sjis("ソフト係");
  r[2].timeLow = 0x12345678;
  r[2].timeHigh = 0x01BF53EC;

  r[3].parent = 0;
  r[3].prev = 1;
  r[3].number = 3;
  r[3].lines = 0;
  r[3].kind = -3;
  r[3].reserve = 2;
  r[3].patrol = 3;
  r[3].uniqueId = 259;
  r[3].id = "GHI09999";
  r[3].title = Sjis("案内");
  r[3].key = "K1234567";

  r[4].parent = 2;
  r[4].number = 4;
  r[4].offset = 620;
  r[4].size = 90;
  r[4].lines = 3;
  r[4].kind = -3;
  r[4].link = 2;
  r[4].patrol = 3;
  r[4].uniqueId = 260;
  r[4].id = "ABC01234";
  r[4].title = Sjis("RE^2:ﾃｽﾄ");
  r[4].filePath = "C:\\DATA\\A.TXT";

  r[5].parent = 1;
  r[5].prev = 2;
  r[5].number = 7;
  r[5].kind = -14;
  r[5].templ = 3;
  r[5].flags = 0x10;
  r[5].uniqueId = 261;
  r[5].id = "~C000007";
  r[5].title = Sjis("RE:ﾃｽﾄ発言の表示");
  r[5].userId = "ABC01234";
  r[5].time2Low = 1;
  return r;
}

Tail4 CurrentTail() {
  Tail4 t;
  t.lastNumber = 4;
  t.hasUnread = 1;
  t.firstPending = 3;
  t.nextUniqueId = 261;
  t.marked = 1;
  t.outgoing = 1;
  t.searchLow = 0xABCDEF00;
  t.searchHigh = 0x01BF5000;
  return t;
}

std::string CurrentLayoutFile() {
  ByteBuilder b;
  AppendRecords(b, CurrentRecords());
  AppendTail4(b, CurrentTail());
  return b.bytes();
}

namespace {

// An older-layout record body: count c, key parts, OLE date, the 13 fixed
// integers, positions 13 to c-1, strings, one ignored integer, and for a
// send status its second OLE date.
struct OlderRecord {
  int32_t count = 13;
  double date = 0;
  int32_t ints[13] = {};      // parent .. template
  std::vector<int32_t> more;  // positions 13 and up
  std::vector<std::string> strings;
  bool secondDate = false;
  double date2 = 0;
};

void AppendOlderRecord(ByteBuilder& b, const OlderRecord& r) {
  b.I32(r.count).U32(0).U32(0).I32(0).Double(r.date);
  for (int32_t v : r.ints) b.I32(v);
  for (int32_t v : r.more) b.I32(v);
  b.I32(static_cast<int32_t>(r.strings.size()));
  for (const auto& s : r.strings) b.Str(s);
  b.I32(0);
  if (r.secondDate) b.I32(0).Double(r.date2);
}

}  // namespace

std::string OlderLayoutFile() {
  ByteBuilder b;
  b.Count(3);
  // 0: the head, every position up to the size (count 19).
  b.NewClass("CItem", 1);
  OlderRecord head;
  head.count = 19;
  head.date = 0;  // no date
  // parent next prev first number offset lines kind reserve flags extra extra2 template
  const int32_t headInts[13] = {-1, -1, -1, 1, 9, 0, 0, 6, -1, 0, 0, 0, 0};
  std::copy(std::begin(headInts), std::end(headInts), head.ints);
  head.more = {0, 0, 0, 0, 0, 0};  // link patrol unique id place template spare size
  head.strings = {"FOLD", Sjis("旧形式"), "", ""};
  AppendOlderRecord(b, head);
  // 1: a message with only the 13 fixed integers and an OLE date.
  b.ClassRef(1);
  OlderRecord msg;
  msg.count = 13;
  msg.date = kOlderDate;
  const int32_t msgInts[13] = {0, -1, -1, 2, 17, 0, 4, -3, -1, 0x2, 0, 0, 0};
  std::copy(std::begin(msgInts), std::end(msgInts), msg.ints);
  msg.strings = {"ABC01234", Sjis("古い発言"), Sjis("山田"), Sjis("古い発言/山田")};
  AppendOlderRecord(b, msg);
  // 2: a send status with every position, a key string and a second date.
  b.ClassRef(1);
  OlderRecord status;
  status.count = 20;  // one position more than this reader knows
  status.date = kOlderDate;
  const int32_t statusInts[13] = {1, -1, -1, -1, 18, 0, 0, -27, -1, 0x4, 0, 0, 0};
  std::copy(std::begin(statusInts), std::end(statusInts), status.ints);
  status.more = {-1, 5, 300, 0, 0, 0, 77};  // link -1 (repaired on load), patrol 5, id 300, size 0, extra
  status.strings = {"DEF05678", Sjis("送信状況"), "", "DEF05678", "", "KEY00001", "seventh"};
  status.secondDate = true;
  status.date2 = kOlderDate2;
  AppendOlderRecord(b, status);
  Tail4 t;
  t.lastNumber = 18;
  t.nextUniqueId = 300;
  AppendTail4(b, t);
  return b.bytes();
}

std::string OldestTailFile() {
  ByteBuilder b;
  AppendRecords(b, CurrentRecords());
  b.I32(1234);
  return b.bytes();
}

std::string Version3Count3File() {
  ByteBuilder b;
  std::vector<Record> r = CurrentRecords();
  for (auto& rec : r) rec.uniqueId = 0;  // a writer of this form kept no ids
  AppendRecords(b, r);
  b.I32(-2).I32(3).I32(3);
  b.I32(4).I32(1).I32(0);  // last number, has unread, first pending (0: not known)
  b.I32(0);                // strings
  b.I32(1).I32(0).Double(kSearchDate);
  b.I32(0);
  return b.bytes();
}

std::vector<std::string> RecordSeeds() {
  std::vector<std::string> seeds;
  for (const Record& r : CurrentRecords()) {
    ByteBuilder b;
    AppendCurrentRecord(b, r);
    seeds.push_back(b.bytes());
  }
  ByteBuilder newer;
  AppendCurrentRecord(newer, CurrentRecords()[1], 2, 1, 1);
  seeds.push_back(newer.bytes());
  OlderRecord msg;
  msg.date = kOlderDate;
  msg.strings = {"ABC01234", "T", "N", "U"};
  ByteBuilder b13;
  AppendOlderRecord(b13, msg);
  seeds.push_back(b13.bytes());
  OlderRecord status;
  status.count = 19;
  status.date = kOlderDate;
  status.ints[7] = -27;
  status.more = {-1, 5, 300, 0, 0, 0};
  status.strings = {"ID", "T", "", "U", "F", "KEY"};
  status.secondDate = true;
  status.date2 = kOlderDate2;
  ByteBuilder b27;
  AppendOlderRecord(b27, status);
  seeds.push_back(b27.bytes());
  return seeds;
}

}  // namespace fixtures
