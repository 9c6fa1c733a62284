// Key-combination texts of accelerator entries and the default accelerator table.
#pragma once

#include <string>
#include <vector>

#include "platform/Win32Types.h"

std::string KeyComboText(const ACCEL& accel);
// Replaces table by a copy of the program's default accelerator table; returns its count.
int LoadDefaultAccelerators(std::vector<ACCEL>& table);
