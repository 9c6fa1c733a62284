/*
 * Pins the lookup tables that translate between place kinds and reserve kinds, choose image
 * numbers and class item kinds as composed or outgoing. The ranges tried reach beyond the mapped
 * values, so the fallback for an unknown kind, -1 in the maps and 0 for images, is tested too.
 */
#include <gtest/gtest.h>

#include "store/KindMaps.h"

TEST(KindMaps, PlaceAndReserveKindsMapBothWays) {
  for (int place = -30; place <= 20; ++place) {
    int reserve = PlaceKindToReserveKind(place);
    // Some places have no reserve kind, so the way back is checked only where the first map gave
    // one; for example 17 gives 14, and 14 must give 17.
    if (reserve >= 0) {
      EXPECT_EQ(ReserveKindToPlaceKind(reserve), place) << place;
    }
  }
  for (int place : {10, 11, 14, -1, 18}) EXPECT_EQ(PlaceKindToReserveKind(place), -1) << place;
  for (int reserve = 0; reserve <= 14; ++reserve) EXPECT_GE(ReserveKindToPlaceKind(reserve), 0) << reserve;
  EXPECT_EQ(ReserveKindToPlaceKind(15), -1);
  EXPECT_EQ(PlaceKindToReserveKind(17), 14);
  EXPECT_EQ(ReserveKindToPlaceKind(10), 12);
}

TEST(KindMaps, ImagesAndKindClasses) {
  const int placeImages[][2] = {{0, 13},  {1, 12},  {2, 15},  {3, 16},  {4, 8},  {5, 14}, {6, 17}, {7, 18},
                                {8, 17},  {9, 2},   {10, 3},  {11, 9},  {12, 7}, {13, 8}, {14, 4}, {15, 5},
                                {16, 10}, {17, 21}, {-24, 6}, {-4, 11}, {-1, 0}, {18, 0}};
  for (auto& p : placeImages) EXPECT_EQ(PlaceKindImage(p[0]), p[1]) << p[0];
  const int useImages[] = {3, 2, 2, 17, 17, 17, 17, 13, 13, 18, 0};
  for (int use = 0; use <= 10; ++use) EXPECT_EQ(TemplateUseImage(use), useImages[use]) << use;
  for (int kind = -27; kind <= 17; ++kind) {
    // The two classes overlap but differ: -16 is composed without being outgoing, and -21 is
    // outgoing without being composed.
    bool composed = kind == -6 || kind == -14 || kind == -16 || kind == -19 || kind == -23;
    bool outgoing = kind == -6 || kind == -14 || kind == -19 || kind == -21 || kind == -23;
    EXPECT_EQ(IsComposedKind(kind) != FALSE, composed) << kind;
    EXPECT_EQ(IsOutgoingKind(kind) != FALSE, outgoing) << kind;
  }
  const int subPlaces[] = {4, 5, 2, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ForumSubPlaceKind(i), subPlaces[i]);
  EXPECT_EQ(ForumSubPlaceKind(4), -1);
}
