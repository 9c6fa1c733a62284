// Hand-built index files, written from the byte layout of records and tails
// with ByteBuilder (never with the list's own writer). The files in
// tests/data are these bytes; a test checks that they still agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ByteBuilder.h"

namespace fixtures {

// One record in the current layout, field by field in file order.
struct Record {
  int32_t keyPart1 = 0, keyPart2 = 0;
  int32_t parent = -1, next = -1, prev = -1, firstChild = -1;
  int32_t number = 0, offset = 0, lines = 0, kind = 0, reserve = -1;
  uint32_t flags = 0;
  int32_t extra = 0, extra2 = 0, templ = 0, link = 0, patrol = 0, uniqueId = 0, placeTemplate = 0, spare = 0, size = 0;
  std::string id, title, name, userId, filePath, key;
  uint32_t timeLow = 0, timeHigh = 0, time2Low = 0, time2High = 0;
};

// The record's body in the current layout: marker 100, version 1, 21
// integers, 6 strings, 2 times (plus any extra values a newer writer adds).
void AppendCurrentRecord(qvtest::ByteBuilder& b, const Record& r, int extraInts = 0, int extraStrings = 0,
                         int extraTimes = 0);

// The object array: count, then each record with its object tag.
void AppendRecords(qvtest::ByteBuilder& b, const std::vector<Record>& records);

struct Tail4 {
  int32_t lastNumber = -1, hasUnread = 0, firstPending = -1, nextUniqueId = 256, marked = 0, outgoing = 0;
  uint32_t searchLow = 0, searchHigh = 0;
};
void AppendTail4(qvtest::ByteBuilder& b, const Tail4& t);

// The list of the current-layout fixture, its tail and its file bytes.
std::vector<Record> CurrentRecords();
Tail4 CurrentTail();
std::string CurrentLayoutFile();
// Older record layout: a count-13 message with an OLE date, a kind -27 send
// status with its second date, under a version-4 tail.
std::string OlderLayoutFile();
// Current records with the oldest tail (nothing but the last number 1234).
std::string OldestTailFile();
// Current records with a version-3 tail of three integers (no id counter,
// no marked or outgoing counts) and an OLE search date.
std::string Version3Count3File();

// Single record bodies in both layouts (seeds for the record fuzzer).
std::vector<std::string> RecordSeeds();

// The dates used in the older fixtures.
inline constexpr double kOlderDate = 36526.5;    // 2000-01-01 12:00:00
inline constexpr double kOlderDate2 = 36527.25;  // 2000-01-02 06:00:00
inline constexpr double kSearchDate = 36530.0;   // 2000-01-05 00:00:00

struct Named {
  const char* fileName;
  std::string (*build)();
};
inline const Named kFiles[] = {
    {"index-current.idx", &CurrentLayoutFile},
    {"index-older-records.idx", &OlderLayoutFile},
    {"index-oldest-tail.idx", &OldestTailFile},
    {"index-v3-count3.idx", &Version3Count3File},
};

}  // namespace fixtures
