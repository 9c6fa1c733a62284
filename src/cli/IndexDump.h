// Stable text forms of item lists for the command-line tool: one line per
// record with every field (and its body's size and first line when the body
// file lies beside the index file), texts shown as UTF-8, and the keys of
// home parties and patios masked.
#pragma once

#include <ostream>
#include <string>

class CItemArray;

// The list's own values and every record, in index order.
void DumpList(std::ostream& out, CItemArray& list);
// The records as an indented tree (titles and kinds only).
void PrintTree(std::ostream& out, CItemArray& list);
// A FILETIME as "yyyy-mm-dd hh:mm:ss", "-" for no date, "?" for a bad one.
std::string FormatTimeForDump(uint32_t low, uint32_t high);
