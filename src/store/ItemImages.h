// The image bits of an entry in the subject list, worked out from the record,
// the place it lives in and the logged-in user. Drawing is the views' job.
#pragma once

#include "platform/Win32Types.h"

class CItem;

// Bit 0x80 (the own or waiting mark) is given only when ownMark is TRUE.
int GetSubItemImage(const CItem& item, BOOL ownMark, const CItem* place);
