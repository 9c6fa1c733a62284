/*
 * Translates small integer codes through fixed switches and keeps no state, so calls may come in
 * any order. PlaceKindToReserveKind and ReserveKindToPlaceKind undo each other for the fifteen
 * kinds that have a table. A code without a counterpart gives -1 there and in ForumSubPlaceKind,
 * while the image maps fall back to 0.
 */
#include "store/KindMaps.h"

int PlaceKindToReserveKind(int placeKind) {
  if (placeKind >= 0 && placeKind <= 9) return placeKind;
  switch (placeKind) {
    case 12: return 10;
    case 13: return 11;
    case 15: return 12;
    case 16: return 13;
    case 17: return 14;
    default: return -1;  // 10, 11 and 14 have no patrol-action table
  }
}

// Keep in step with PlaceKindToReserveKind: 15 becomes 12 there, and 12 becomes 15 here. The two
// numberings overlap, so a mix-up goes unnoticed.
int ReserveKindToPlaceKind(int reserveKind) {
  if (reserveKind >= 0 && reserveKind <= 9) return reserveKind;
  switch (reserveKind) {
    case 10: return 12;
    case 11: return 13;
    case 12: return 15;
    case 13: return 16;
    case 14: return 17;
    default: return -1;
  }
}

int ForumSubPlaceKind(int subPlaceIndex) {
  switch (subPlaceIndex) {
    case 0: return 4;
    case 1: return 5;
    case 2: return 2;
    case 3: return 3;
    default: return -1;
  }
}

// No listed kind gives 0, so 0 marks an unknown kind.
int PlaceKindImage(int placeKind) {
  switch (placeKind) {
    case 0: return 13;
    case 1: return 12;
    case 2: return 15;
    case 3: return 16;
    case 4:
    case 13: return 8;
    case 5: return 14;
    case 6:
    case 8: return 17;
    case 7: return 18;
    case 9: return 2;
    case 10: return 3;
    case 11: return 9;
    case 12: return 7;
    case 14: return 4;
    case 15: return 5;
    case 16: return 10;
    case 17: return 21;
    case -24: return 6;
    case -4: return 11;
    default: return 0;
  }
}

int TemplateUseImage(int templatePurpose) {
  switch (templatePurpose) {
    case 0: return 3;
    case 1:
    case 2: return 2;
    case 3:
    case 4:
    case 5:
    case 6: return 17;
    case 7:
    case 8: return 13;
    case 9: return 18;
    case 10: return 0;
    default: return 0;
  }
}

// Differs from IsOutgoingKind in two kinds: -16 counts only here, -21 only there.
BOOL IsComposedKind(int kind) {
  switch (kind) {
    case -6:
    case -14:
    case -16:
    case -19:
    case -23: return TRUE;
    default: return FALSE;
  }
}

BOOL IsOutgoingKind(int kind) {
  switch (kind) {
    case -6:
    case -14:
    case -19:
    case -21:
    case -23: return TRUE;
    default: return FALSE;
  }
}
