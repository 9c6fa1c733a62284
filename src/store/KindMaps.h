// Pure maps between place kinds, patrol-action table kinds, forum sub-places
// and image indexes.
#pragma once

#include "platform/Win32Types.h"

int PlaceKindToReserveKind(int placeKind);
int ReserveKindToPlaceKind(int reserveKind);
int ForumSubPlaceKind(int subPlaceIndex);
int PlaceKindImage(int placeKind);
int TemplateUseImage(int templatePurpose);
BOOL IsComposedKind(int kind);
BOOL IsOutgoingKind(int kind);
