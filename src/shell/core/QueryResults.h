// The rows of the query results list: one per hit of the document, in hit
// order, each filled while its place's list is open, then sorted by one
// column (ascending only). Plain C++ so the list's order is tested headless.
#pragma once

#include <string>
#include <vector>

#include "platform/Win32Types.h"
#include "store/QueryHit.h"

class CNifDoc;
class CItemArray;

struct CQueryResultRow {
  FILETIME time{};     // the entry's time; the time of the fill when gone
  int number = 0;      // 0 when gone
  int image = 0;       // the subject-tree image; 0 when gone
  std::string title;   // CP932, at most 63 bytes; "-" when gone
  std::string handle;  // at most 39 bytes; "-" when gone
  std::string place;   // at most 63 bytes; "-" when the place is gone
};

// The hit's place (tree index) and its list opened, with the entry's index
// in it; the caller releases the list. False (nothing open) when the place
// is gone; *entry is -1 when only the entry is gone.
bool LocateQueryHit(CNifDoc& doc, const CQueryHit& hit, int* treeIndex, CItemArray** list, int* entry);

// One row per hit of the document, in hit order.
std::vector<CQueryResultRow> BuildQueryRows(CNifDoc& doc);

// Columns: -1 hit order, 0 title, 1 handle name, 2 date, 3 number, 4 place.
// Negative, zero or positive as a sorts before, with or after b; texts are
// compared as bytes with ASCII letters folded, ties kept in hit order.
int CompareQueryRows(const std::vector<CQueryResultRow>& rows, int a, int b, int column);
// The row indexes in the column's order.
std::vector<int> SortQueryRows(const std::vector<CQueryResultRow>& rows, int column);
// The text of a cell (CP932): the time in style 2, the number as "%d" or
// "-" when it is 0 or less.
std::string QueryRowText(const CQueryResultRow& row, int column);
// The window title: the text and count, with the limit note at 1,000 or more.
std::string QueryResultsTitle(const std::string& word, int count);
