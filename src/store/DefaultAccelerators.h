// The program's default accelerator table: the keys every new user starts
// with and the keyboard page resets to. Only data; the key texts live in
// KeyNames.
#pragma once

#include <span>

#include "platform/Win32Types.h"

std::span<const ACCEL> DefaultAcceleratorTable();
