// What one search of the query holds: its criteria, fixed on the UI thread
// when it starts (the compositions as a snapshot), and the thread with the
// hits it collects, which reach the document only on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Thread.h"
#include "platform/UiChannel.h"
#include "store/NifDoc.h"
#include "store/QueryHit.h"
#include "store/WordSearch.h"

struct CNifDoc::QueryCriteria {
  QueryCriteria(std::string_view w, bool matchCase) : word(w, matchCase) {}
  qvstore::WordSearch word;
  bool titlesOnly = false;
  bool subPlaces = true;
  int kindFilter = 0;  // 0-14
  int dateMode = 0;    // 0-3
  FILETIME dateFrom{};
  FILETIME dateTo{};
  int months = 1;
  int days = 7;
  int startPlace = 0;
  // Bodies can be searched as stored: the word holds no line break.
  bool plainBodies = true;
  // The cached compositions' paragraphs by number (templates apart), taken
  // when the search began; the others are read from their files.
  std::unordered_map<int32_t, std::vector<std::string>> compositions;
  std::unordered_map<int32_t, std::vector<std::string>> templates;
  std::string userFolder;
};

struct CNifDoc::QueryState {
  std::unique_ptr<QueryCriteria> criteria;
  std::vector<CQueryHit> hits;  // the thread's own until EndQuery
  qv::Thread thread;
  qv::UiChannel* listener = nullptr;
};
