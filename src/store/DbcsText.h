// Shift-JIS text helpers: byte classes, pair-safe copies and trims, line
// tokenizing, tab expansion, display wrapping, splitting and subject parsing.
// A byte's role (single, lead, trail) is always decided by its position, never
// by its value alone: trail bytes share values with '\', '@', 'R', 'E' and with
// lead bytes. Every function that reads a text stops at a NUL in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Cp932.h"

// The text as the terminated functions see it: up to its first NUL.
std::string_view UpToNul(std::string_view text);

// 0 at or past the end (or past a NUL); 1 lead byte; 2 trail byte; 0 single-byte character.
int GetDbcsByteClass(size_t position, std::string_view text);

// lstrcpyn into size bytes (terminator included) without cutting a pair.
void CopyTextDbcsSafe(char* dest, const char* src, size_t size);
// The same as a string: at most size - 1 bytes of src, stopping at a NUL.
std::string CopyTextDbcsSafe(std::string_view src, size_t size);
// The first into a fixed field from a text that need not end in a NUL, in
// one pass over at most size bytes of it (size > 0).
void CopyTextDbcsSafe(char* dest, std::string_view src, size_t size);
// The same for a src known to hold no NUL, inline: the bytes kept must not
// end in the first half of a pair. Bytes that could be lead bytes pair up
// from the last byte before them that cannot be one: an odd run at the end
// leaves a lead byte last.
inline void CopyNulFreeTextDbcsSafe(char* dest, std::string_view src, size_t size) {
  size_t end = src.size() < size ? src.size() : size - 1;
  size_t run = 0;
  while (run < end && qv::IsDBCSLeadByte(src[end - 1 - run])) ++run;
  if (run % 2 == 1) --end;
  std::memcpy(dest, src.data(), end);
  dest[end] = '\0';
}

std::string TrimRightSpaces(std::string_view text);
std::string TrimSpaces(std::string_view text);
// The same, as views of the text.
std::string_view TrimRightSpacesView(std::string_view text);
std::string_view TrimSpacesView(std::string_view text);

size_t BoundedStrLen(const char* text, size_t max);
size_t StringLength(const char* text);
// First CR, or nullptr when the text ends first.
const char* FindCR(const char* text);

// In-place tokenizer: returns the current line (its CR overwritten by the
// terminator; one following LF skipped) and its length, or nullptr when the
// cursor is null or at the terminator.
char* NextLine(char** cursor, int* length);

// The tab width in effect (the open document's TabSpace, 8 without one).
int GetTabSpace();

std::string ExpandTabs(int startColumn, std::string_view text);

// Where a display line of at most columns columns ends: a pointer into text,
// or nullptr when the rest fits. Field spans 0x01...0x02 are kept whole.
const char* FindWrapPosition(const char* text, int columns);
// Appends 0 and the offset of every further display line at 80 columns.
void CollectWrapOffsets(const char* text, std::vector<uint32_t>& offsets);

void SplitString(std::vector<std::string>& out, std::string_view text, std::string_view separator);
std::string JoinStrings(const std::vector<std::string>& items, std::string_view separator);

// Splits a listed subject into title, handle name and the number it answers.
void ParseSubject(std::string_view subject, std::string_view separators, std::string* title, std::string* handleName,
                  int* numberAnswered);
