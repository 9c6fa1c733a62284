// Small helpers the views and commands share: window placement in the
// settings, wheel lines, the patrol-running test, reservation-state stepping
// and the edit-command classes.
#pragma once

#include <string>

#include "platform/Win32Types.h"

BOOL LoadWindowPlacement(const std::string& section, const std::string& key, WINDOWPLACEMENT* placement);
void SaveWindowPlacement(const std::string& section, const std::string& key, const WINDOWPLACEMENT& placement);

// Lines per wheel notch; the GUI supplies its setting (default 3).
int GetWheelScrollLines();
void SetWheelScrollLines(int lines);

BOOL IsPatrolRunning();

int NextAllowedState(DWORD allowed, int current);
BOOL IsSelectionExtendCommand(UINT command);
BOOL IsModifyingEditCommand(UINT command);
