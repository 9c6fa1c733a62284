/*
 * Checks how a property key is turned into the pages, caption and title of the property window,
 * without opening one. PropertyKeyOf reduces a request to a key, SelectPropertyPages turns the key
 * and the facts about its place into a page set, and PropertyFrameTitle makes the title from the
 * set's caption word. Keys from 0 to 17 stand for places, negative keys for items and folders, and
 * keys from 256 for window modes. The query also says what the window shows now, which decides
 * whether the pages must be rebuilt.
 */
#include "dialogs/core/PropertyPages.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/StringTable.h"
#include "store/Item.h"
#include "store/ItemRecord.h"

namespace {

using P = PropPage;

// One query with the full result expected for it. The pages are compared as a vector, so their
// order counts as well as their presence.
struct Row {
  const char* what;
  PropertyQuery query;
  P main;
  UINT word;
  // 0 means no reservation page, 1 goes with ReservePlace and 2 with ReserveSub in the page list.
  int reservation;
  std::vector<P> pages;
};

// The defaults describe a message-room place with number 1 and text content. What the window shows
// now is left as constructed, which stands for a window with nothing in it.
PropertyQuery Q(int key, int number = 1, int placeKind = 6, DWORD content = 0, bool advanced = false) {
  PropertyQuery q;
  q.key = key;
  q.placeNumber = number;
  q.placeKind = placeKind;
  q.contentBits = content;
  q.advanced = advanced;
  return q;
}

// Most keys give a fixed set; the others also depend on the query. Place numbers matter for rooms
// and clipping folders: 20 still has a reservation page and 21 has none. A message loses
// ReadEnclosure in a library, and a received mail with binary or JPEG content gets FileDown in
// place of ReadEnclosure and the detail page. Advanced adds a last page to some items and to no
// place tested here. A key without a row gives P::None, caption word 0 and no reservation.
TEST(PropertyPagesTest, EveryKeyGivesItsPageSet) {
  const Row rows[] = {
      {"home party", Q(0), P::HP, 65100, 1, {P::HP, P::ReservePlace, P::ReserveForumMes, P::HpSep, P::TemplateMes}},
      {"patio", Q(1), P::HP, 65101, 1, {P::HP, P::ReservePlace}},
      {"conference folder", Q(2), P::ForumMesMain, 65102, 1, {P::ForumMesMain, P::ReservePlace}},
      {"library folder", Q(3), P::ForumLibMain, 65103, 1, {P::ForumLibMain, P::ReservePlace}},
      {"announcements", Q(4), P::ForumAnn, 65104, 1, {P::ForumAnn, P::ReservePlace}},
      {"board", Q(5), P::ForumBbs, 65105, 1, {P::ForumBbs, P::ReservePlace}},
      {"room 20", Q(6, 20), P::ForumMes, 65106, 1, {P::ForumMes, P::ReservePlace, P::ReserveForumMes, P::TemplateMes}},
      {"closed room 21", Q(6, 21), P::ForumMes, 65106, 0, {P::ForumMes, P::TemplateMes}},
      {"patio room 3",
       Q(8, 3),
       P::ForumMes,
       65106,
       1,
       {P::ForumMes, P::ReservePlace, P::ReserveForumMes, P::TemplateMes}},
      {"patio room 25", Q(8, 25), P::ForumMes, 65106, 0, {P::ForumMes, P::TemplateMes}},
      {"library", Q(7, 40), P::ForumLib, 65107, 1, {P::ForumLib, P::ReservePlace, P::TemplateMes}},
      {"received-mail place", Q(9), P::MailRead, 65108, 1, {P::MailRead, P::ReservePlace, P::TemplateMes}},
      {"outgoing-mail place", Q(10), P::MailWrite, 65109, 0, {P::MailWrite, P::TemplateMes}},
      {"template place", Q(11), P::PlaceTemplate, 65110, 0, {P::PlaceTemplate}},
      {"usage statement", Q(12), P::PlaceBill3M, 65111, 1, {P::PlaceBill3M, P::ReservePlace}},
      {"service notices", Q(13), P::PlaceAnNew, 65104, 1, {P::PlaceAnNew, P::ReservePlace}},
      {"mail folder", Q(14), P::MailFolder, 65112, 0, {P::MailFolder, P::TemplateMes}},
      {"send log", Q(15), P::MailSDL, 65113, 1, {P::MailSDL, P::ReservePlace}},
      {"clipping service", Q(16), P::PlaceClipMain, 65114, 1, {P::PlaceClipMain, P::ReservePlace}},
      {"clipping folder 20", Q(17, 20), P::PlaceClip, 65115, 1, {P::PlaceClip, P::ReservePlace}},
      {"clipping folder 21", Q(17, 21), P::PlaceClip, 65115, 0, {P::PlaceClip}},
      {"nothing", Q(256), P::None, 0, 0, {P::None}},
      {"terminal", Q(258), P::Term, 65116, 0, {P::Term}},
      {"event log", Q(259), P::EventLog, 65117, 0, {P::EventLog}},
      {"mode 5 has no row", Q(261), P::None, 0, 0, {P::None}},
      {"folder", Q(-1), P::Folder, 65118, 0, {P::Folder}},
      {"sub-folder", Q(-2), P::FolderSub, 65118, 0, {P::FolderSub}},
      {"message of room 3", Q(-3, 3, 6), P::Mes, 65119, 2, {P::Mes, P::ReserveSub, P::ReadEnclosure}},
      {"message of room 25", Q(-3, 25, 6), P::Mes, 65119, 0, {P::Mes, P::ReadEnclosure}},
      {"message of a library", Q(-3, 3, 7), P::Mes, 65119, 2, {P::Mes, P::ReserveSub}},
      {"forum", Q(-4), P::Forum, 65120, 0, {P::Forum}},
      {"-5 has no row", Q(-5), P::None, 0, 0, {P::None}},
      {"mail to send", Q(-6), P::Write, 65121, 2, {P::Write, P::ReserveSub, P::WriteEnclosure}},
      {"library file -7", Q(-7), P::File, 65122, 2, {P::File, P::ReserveSub, P::FileDown}},
      {"library file -10", Q(-10), P::File, 65122, 2, {P::File, P::ReserveSub, P::FileDown}},
      {"-11 has no row", Q(-11), P::None, 0, 0, {P::None}},
      {"-12 has no row", Q(-12), P::None, 0, 0, {P::None}},
      {"sent mail", Q(-13), P::Sent, 65123, 0, {P::Sent, P::ReadEnclosure}},
      {"post to send", Q(-14), P::WriteMes, 65124, 2, {P::WriteMes, P::ReserveSub, P::WriteEnclosure}},
      {"root", Q(-15), P::Root, 65125, 0, {P::Root}},
      {"template", Q(-16), P::Template, 65126, 0, {P::Template}},
      {"received text mail",
       Q(-17, 1, 9),
       P::MailReceived,
       65127,
       2,
       {P::MailReceived, P::ReserveSub, P::ReadEnclosure, P::MailReceivedDetail}},
      {"received binary mail",
       Q(-17, 1, 9, CONTENT_BINARY),
       P::MailReceived,
       65127,
       2,
       {P::MailReceived, P::ReserveSub, P::FileDown}},
      {"received JPEG mail",
       Q(-17, 1, 9, CONTENT_JPEG),
       P::MailReceived,
       65127,
       2,
       {P::MailReceived, P::ReserveSub, P::FileDown}},
      {"absence notice", Q(-18), P::MailFuzai, 65128, 0, {P::MailFuzai}},
      {"mail to forward", Q(-19), P::ForwardMail, 65129, 2, {P::ForwardMail, P::ReserveSub, P::WriteEnclosure}},
      {"forwarded mail", Q(-20), P::Sent, 65130, 0, {P::Sent, P::ReadEnclosure}},
      {"binary mail to send", Q(-21), P::SendBinMail, 65131, 2, {P::SendBinMail, P::ReserveSub}},
      {"binary mail sent", Q(-22), P::BinMailSent, 65132, 0, {P::BinMailSent}},
      {"upload", Q(-23), P::UploadFile, 65133, 2, {P::UploadFile, P::ReserveSub}},
      {"favourites", Q(-24), P::FavorRoot, 65134, 0, {P::FavorRoot}},
      {"shortcut", Q(-25), P::Shortcut, 65135, 0, {P::Shortcut}},
      {"message shortcut", Q(-26), P::SubjectShortcut, 65136, 0, {P::SubjectShortcut}},
      {"send status", Q(-27), P::SubjectSDL, 65137, 2, {P::SubjectSDL, P::ReserveSub}},
      {"advanced message",
       Q(-3, 3, 6, 0, true),
       P::Mes,
       65119,
       2,
       {P::Mes, P::ReserveSub, P::ReadEnclosure, P::Advanced}},
      {"advanced absence notice", Q(-18, 1, 9, 0, true), P::MailFuzai, 65128, 0, {P::MailFuzai, P::Advanced}},
      {"no advanced page for a place",
       Q(6, 3, 6, 0, true),
       P::ForumMes,
       65106,
       1,
       {P::ForumMes, P::ReservePlace, P::ReserveForumMes, P::TemplateMes}},
      {"no advanced page for a mail to send",
       Q(-6, 1, 10, 0, true),
       P::Write,
       65121,
       2,
       {P::Write, P::ReserveSub, P::WriteEnclosure}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const PropertyPageSet set = SelectPropertyPages(row.query);
    EXPECT_EQ(set.main, row.main);
    EXPECT_EQ(set.captionWord, row.word);
    EXPECT_EQ(set.reservation, row.reservation);
    EXPECT_EQ(set.pages, row.pages);
  }
}

// Rebuilding depends on two things only, the main page and whether a reservation page is present.
// The tests set shownMain and shownReservePage to what the window has now and ask for the next
// item.
TEST(PropertyPagesTest, RebuildOnlyWhenTheMainPageOrTheReservationChanges) {
  PropertyQuery room3 = Q(-3, 3, 6);
  room3.shownMain = P::Mes;
  room3.shownReservePage = true;
  EXPECT_FALSE(SelectPropertyPages(room3).rebuild) << "two messages of room 3";
  // Only the number differs from the query before it, so the rebuild can come from nothing but the
  // lost reservation page: the main page is still P::Mes.
  PropertyQuery room25 = room3;
  room25.placeNumber = 25;
  EXPECT_TRUE(SelectPropertyPages(room25).rebuild) << "room 25 drops the reservation page";
  PropertyQuery patio = Q(1);
  patio.shownMain = P::HP;
  patio.shownReservePage = true;
  const PropertyPageSet set = SelectPropertyPages(patio);
  // The home party has five pages and the patio two, yet this is no rebuild, because both have
  // P::HP and a reservation page. The caption word still changes from 65100 to 65101, so a caller
  // must apply it even when rebuild is false.
  EXPECT_FALSE(set.rebuild) << "a patio after a home party keeps the main page";
  EXPECT_EQ(set.captionWord, 65101u);
  // This query says nothing is shown yet, so the new main page differs and the pages are built.
  EXPECT_TRUE(SelectPropertyPages(Q(-13)).rebuild) << "from nothing to a sent mail";
}

// In mode 1 the key is the kind of the item; in another mode it is 256 plus the mode, so mode 3
// gives 259. Keeping the modes from 256 up leaves them clear of the place keys and of the negative
// item kinds.
TEST(PropertyPagesTest, KeysTitlesAndMarkedLists) {
  CItem item;
  item.m_nKind = -17;
  CItemRecord request;
  request.m_pItem = &item;
  request.m_nMode = 1;
  EXPECT_EQ(PropertyKeyOf(request), -17);
  request.m_nMode = 3;
  EXPECT_EQ(PropertyKeyOf(request), 259);
  request.m_nMode = 1;
  request.m_pItem = nullptr;
  // With no item to ask for its kind, the key becomes the one for an empty window, which the table
  // above maps to P::None.
  EXPECT_EQ(PropertyKeyOf(request), 256) << "an item request without its item shows nothing";

  // The first two bytes of string 65150 are dropped before it is joined to the caption word.
  // Caption word 0 has no text of its own and gives a separate whole title.
  EXPECT_EQ(PropertyFrameTitle(65119u), qv::LoadString(65119) + qv::LoadString(65150).substr(2));
  EXPECT_EQ(PropertyFrameTitle(0u), qv::LoadString(61031));

  // The keys that mark a list are those of entries inside a place, such as a message or a mail.
  // Folders, forums, the root, shortcuts, places and window modes do not.
  for (int key : {-3, -6, -17, -27}) EXPECT_TRUE(PropertyKeyMarksList(key)) << key;
  for (int key : {-1, -4, -15, -24, -25, 0, 6, 259}) EXPECT_FALSE(PropertyKeyMarksList(key)) << key;
}

}  // namespace
