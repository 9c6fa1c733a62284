// The reversible scramble of stored key and password fields. It is
// obfuscation of the file format, not encryption.
#pragma once

#include <cstdint>

#include "platform/Win32Types.h"

// key: up to 8 bytes (terminated). Every byte from 0x01 to 0xFC (all of CP932
// text) comes back from UnscrambleKey at every position, so a non-empty key
// of such bytes never gives two zero words. The offsets are byte values that
// never occur in CP932 text (0xFD-0xFF); a key byte equal to its position's
// offset cannot be stored.
void ScrambleKey(const char* key, DWORD* part1, DWORD* part2);
// out: 9 bytes (8 and a terminator).
void UnscrambleKey(DWORD part1, DWORD part2, char* out);

// out: a zeroed 97-byte buffer of 2-bit values, four per text byte, low bits first (24 bytes of text at most).
void SplitToTwoBitGroups(const char* text, uint8_t* out);
// groups: 96 values; out: a zeroed 25-byte buffer.
void JoinTwoBitGroups(const uint8_t* groups, char* out);
