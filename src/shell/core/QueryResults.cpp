/*
 * Turns the document's query hits into display rows, then orders and formats them. A hit holds
 * only unique ids, so LocateQueryHit looks up the place and entry afresh and a deleted one still
 * gets a row, with dashes. The rows own copies of their texts, so sorting and drawing need no open
 * list. Sorting yields row indexes and leaves the rows in hit order.
 */
#include "shell/core/QueryResults.h"

#include <algorithm>
#include <cstdio>

#include "platform/StringTable.h"
#include "store/Dates.h"
#include "store/DbcsText.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"

namespace {

constexpr UINT kIdsQueryTitle = 69400;  // "ｸｴﾘｰ結果 - \"%s\" (%d個見つかりました)"
constexpr UINT kIdsQueryLimit = 69401;  // " 個数の限度を超えたので中止しました"
constexpr int kLimitShown = 1000;

int CompareFolded(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII.
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter text comes first: "ab" sorts before "ABC".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

uint64_t Ticks(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

}  // namespace

bool LocateQueryHit(CNifDoc& doc, const CQueryHit& hit, int* treeIndex, CItemArray** list, int* entry) {
  *treeIndex = doc.FindPlaceByUniqueId(hit.m_nPlaceUniqueId);
  *list = nullptr;
  *entry = -1;
  if (*treeIndex < 0) return false;
  *list = doc.OpenPlaceListAt(*treeIndex);
  // The list may be null although the place exists; the result is still true, and the row then
  // shows the place title only.
  if (*list) {
    // Index 0 is treated as not found, so a valid entry index is at least 1.
    const int found = (*list)->FindByUniqueId(hit.m_nEntryUniqueId);
    *entry = found > 0 ? found : -1;
  }
  return true;
}

std::vector<CQueryResultRow> BuildQueryRows(CNifDoc& doc) {
  std::vector<CQueryResultRow> rows;
  rows.reserve(doc.m_queryResults.size());
  // Taken once, so all rows without an entry share the same time and tie in the date column.
  const FILETIME now = GetLocalFileTimeNow();
  for (const CQueryHit& hit : doc.m_queryResults) {
    CQueryResultRow row;
    row.time = now;
    row.title = row.handle = row.place = "-";
    int treeIndex = -1;
    int entry = -1;
    CItemArray* list = nullptr;
    if (LocateQueryHit(doc, hit, &treeIndex, &list, &entry)) {
      row.place = CopyTextDbcsSafe(doc.GetPlaceTitle(treeIndex), ITEM_TITLE_SIZE);
      if (list && entry > 0) {
        const CItem* item = list->GetAt(entry);
        row.time = item->m_time;
        row.number = item->m_nNumber;
        row.image = list->GetIconIndex(entry, FALSE, FALSE);
        row.title = CopyTextDbcsSafe(std::string_view(item->m_szTitle), ITEM_TITLE_SIZE);
        row.handle = CopyTextDbcsSafe(std::string_view(item->m_szName), ITEM_NAME_SIZE);
      }
      // Released only after the texts were copied, because item points into the list. This also
      // covers a list whose entry is gone.
      if (list) doc.ReleasePlaceList(list);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

int CompareQueryRows(const std::vector<CQueryResultRow>& rows, int a, int b, int column) {
  const CQueryResultRow& x = rows[static_cast<size_t>(a)];
  const CQueryResultRow& y = rows[static_cast<size_t>(b)];
  int result = 0;
  switch (column) {
    case 0: result = CompareFolded(x.title, y.title); break;
    case 1: result = CompareFolded(x.handle, y.handle); break;
    case 4: result = CompareFolded(x.place, y.place); break;
    case 2: result = Ticks(x.time) == Ticks(y.time) ? 0 : (Ticks(x.time) < Ticks(y.time) ? -1 : 1); break;
    case 3: result = x.number == y.number ? 0 : (x.number < y.number ? -1 : 1); break;
    default: break;
  }
  // Ties fall back to the row index, so different rows never compare equal. Column -1 leaves the
  // result at 0 and therefore gives plain hit order.
  return result != 0 ? result : (a < b ? -1 : (a > b ? 1 : 0));
}

std::vector<int> SortQueryRows(const std::vector<CQueryResultRow>& rows, int column) {
  std::vector<int> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // std::sort is not stable; the index tie-break in the comparison is what keeps equal rows in hit
  // order.
  std::sort(order.begin(), order.end(), [&](int a, int b) { return CompareQueryRows(rows, a, b, column) < 0; });
  return order;
}

std::string QueryRowText(const CQueryResultRow& row, int column) {
  switch (column) {
    case 0: return row.title;
    case 1: return row.handle;
    case 2: return FormatFileTime(row.time, 2);
    case 3: return row.number > 0 ? std::to_string(row.number) : std::string("-");
    case 4: return row.place;
    default: return {};
  }
}

std::string QueryResultsTitle(const std::string& word, int count) {
  std::string format = qv::LoadString(kIdsQueryTitle);
  std::string out;
  // Expands the format in one pass without rescanning what it inserts, so a search word containing
  // "%d" appears as typed. A percent sign before any other character is copied unchanged.
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      out += word;
      ++i;
    } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
      out += std::to_string(count);
      ++i;
    } else {
      out += format[i];
    }
  }
  // A count of 999 gets no note, 1000 does.
  if (count >= kLimitShown) out += qv::LoadString(kIdsQueryLimit);
  return out;
}
