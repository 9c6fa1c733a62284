// The user archive's password block: 112 words that hold the service password
// (24 bytes at most) as 96 two-bit groups mixed with noise, and 16 values
// derived from the password. It is a reversible scramble of the file format,
// not encryption: the block alone gives the password back.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/Win32Types.h"

inline constexpr size_t kPasswordBlockWords = 112;
inline constexpr size_t kPasswordDerivedValues = 16;
inline constexpr size_t kMaxPasswordBytes = 24;

using PasswordBlock = std::array<DWORD, kPasswordBlockWords>;
using PasswordDerived = std::array<DWORD, kPasswordDerivedValues>;

// The 16 values made from a password (its first 24 bytes, up to a 0 byte).
PasswordDerived DerivePasswordValues(std::string_view password);
PasswordBlock ScramblePassword(std::string_view password);
// The password and the derived values the block holds.
std::string UnscramblePassword(const PasswordBlock& block, PasswordDerived* derived);
