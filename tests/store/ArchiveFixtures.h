// Hand-built user archives, written group by group from the archive's byte
// list with ByteBuilder (never with the document's writer), for versions 32
// to 35 and for the odd counts and values older or newer writers leave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ByteBuilder.h"

namespace archivefx {

struct Window {
  uint32_t type = 1;
  uint32_t length = 44;
  int32_t left = 10, top = 20, right = 610, bottom = 420;
  std::vector<uint32_t> values;  // the counted DWORDs after the placement
};

struct Event {
  std::string text;
  uint32_t low = 0, high = 0;
  int32_t image = 14;
};

struct Spec {
  int32_t version = 35;
  uint32_t saveLow = 0, saveHigh = 0;  // the save time
  uint32_t timeCount = 5;
  uint32_t slotCount = 56;
  // Slot values over the defaults (index, value).
  std::vector<std::pair<int, uint32_t>> slots;
  std::string password = "Pass-w0rd";
  uint32_t stringCount = 7;
  std::vector<std::string> terminal;  // each line padded with zeros to 80 bytes
  uint32_t pairCount = 11;
  uint32_t browserDefaultCount = 20;
  uint32_t patrolTimeCount = 8;
  std::vector<Window> windows;
  std::vector<uint32_t> keys;  // three per entry
  std::vector<Event> events;   // written for version 33 and later
  std::vector<std::string> faceMarks, highlightWords, history;
  bool withAddress = true;  // one CIDInfo entry
  bool withRule = true;     // one CAssist rule
  bool withPattern = true;  // one CRsrvPat with one CRsrvInfo
  // The place tree: the five fixed places unless told otherwise.
  int fixedPlaceKinds[5] = {-15, -1, 9, 10, 11};
  bool cyclicTree = false;
};

// The 56 default slot values in slot order.
std::vector<uint32_t> DefaultSlots();
// The whole archive.
std::string Build(const Spec& spec);
// A store with something in every group: counters, a terminal of three
// lines, a browser and a terminal window, two keys, two events, face marks,
// highlight words and a search history.
Spec RichSpec(int version);

// Leaves an archive a test wrote in the build tree's archive-fixtures folder,
// for outside checkers and as a seed of the archive fuzzer.
void KeepInBuildTree(const std::string& name, const std::string& bytes);

}  // namespace archivefx
