// The shortcut that ties a reply or forward reservation to the entry it
// answers: found by the reservation's link (a place) and extra (an entry).
#include <gtest/gtest.h>

#include "DocFixture.h"

namespace {

TEST(ShortcutOf, FindsThePlaceAndEntryOrAnswersMinusOne) {
  qvtest::DocFixture f;
  f.BuildTree();
  CItemArray* room = f.doc.OpenOrCreatePlaceListAt(2);
  ASSERT_NE(room, nullptr);
  // AddItemDefaults answers with an index in the list. A reservation stores unique ids instead, so
  // both ids are fetched here, while the lookup gives its results as indexes.
  const int mail = room->AddItemDefaults(0, 5, 0, "", "answered", KIND_MESSAGE, 0);
  const int shortcut = room->AddItemDefaults(mail, 0, 0, "", "shortcut", KIND_MESSAGE_SHORTCUT, 0);
  const int shortcutId = room->GetUniqueId(shortcut);
  const int roomId = f.doc.GetPlaceUniqueId(2);

  struct Row {
    int link;
    int extra;
    int place;
    int entry;
    const char* fault;
  };
  // When either half fails, both results are -1, even if the place itself was found.
  const Row rows[] = {
      {roomId, shortcutId, 2, shortcut, "link and extra name the shortcut"},
      {0, shortcutId, -1, -1, "a link of 0 names no place"},
      {roomId, 0, -1, -1, "an extra of 0 names no entry"},
      {roomId + 1000, shortcutId, -1, -1, "a place that is gone"},
      {roomId, shortcutId + 1000, -1, -1, "an entry that is gone"},
      {roomId, room->GetUniqueId(0), -1, -1, "the list's head is no shortcut"},
  };
  for (const Row& r : rows) {
    CItem reply;
    reply.m_nKind = KIND_MAIL_TO_SEND;
    reply.m_nLink = r.link;
    reply.m_nExtra = r.extra;
    // Starting at 7 shows that a failed lookup writes -1 itself.
    int place = 7, entry = 7;
    // Index 0 is the list's head, so a found entry has an index above 0.
    EXPECT_EQ(f.doc.FindShortcutOf(&place, &entry, &reply), r.entry > 0 ? TRUE : FALSE) << r.fault;
    EXPECT_EQ(place, r.place) << r.fault;
    EXPECT_EQ(entry, r.entry) << r.fault;
  }
  // The one use left is this test's own, from OpenOrCreatePlaceListAt.
  EXPECT_EQ(room->m_nUseCount.load(), 1) << "every list the lookup opened is released again";
  // The place still exists, so the lookup now fails on the entry alone.
  room->DeleteItem(shortcut);
  CItem reply;
  reply.m_nLink = roomId;
  reply.m_nExtra = shortcutId;
  int place = 0, entry = 0;
  EXPECT_FALSE(f.doc.FindShortcutOf(&place, &entry, &reply)) << "a deleted shortcut";
  EXPECT_FALSE(f.doc.FindShortcutOf(nullptr, nullptr, nullptr)) << "no item";
  f.doc.ReleasePlaceList(room);
}

}  // namespace
