// The inserts the forum and patio wizards end in: the new place with its
// handle name and reservations, told to the views by hint 31.
#include "store/KindMaps.h"
#include "store/NifDoc.h"
#include "store/Syntax.h"
#include "store/ViewHints.h"

// Returns the tree index of the new forum, or -1 with nothing added when the short name is not 1
// to 8 bytes of valid syntax. The views are told last, when handle name and reservations are in
// place.
int CNifDoc::InsertForum(int parent, const ForumChoice& choice) {
  if (choice.shortName.empty() || choice.shortName.size() > 8 || !IsForumShortNameSyntax(choice.shortName)) return -1;
  const int forum = InsertPlace(parent, choice.shortName, choice.name.c_str(), KIND_FORUM, "");
  if (forum < 0) return -1;
  SetPlaceHandleName(forum, choice.handleName.c_str());
  for (int i = 0; i < 4; ++i) {
    const int32_t reservation = choice.reservations[static_cast<size_t>(i)];
    // The sub-places are looked up by kind below the new forum. One that is not found is skipped,
    // and a reservation of 0 leaves the sub-place as it is.
    const int sub = m_placeTree.FindChildOfKind(forum, ForumSubPlaceKind(i));
    if (sub >= 0 && reservation != 0) m_placeTree.SetReservation(sub, reservation);
  }
  UpdateAllViews(HINT_PLACE_ADDED, HintTreeIndex{forum});
  return forum;
}

// Unlike a forum, the place carries its reservation itself and takes a password.
int CNifDoc::InsertPatioOrHomeParty(int parent, BOOL homeParty, const PatioChoice& choice) {
  if (!IsPatioIdSyntax(choice.id)) return -1;
  const int kind = homeParty ? KIND_HOME_PARTY : KIND_PATIO;
  const int place = InsertPlace(parent, choice.id, choice.name.c_str(), kind, choice.password.c_str());
  if (place < 0) return -1;
  SetPlaceHandleName(place, choice.handleName.c_str());
  if (choice.reservation != 0) m_placeTree.SetReservation(place, choice.reservation);
  UpdateAllViews(HINT_PLACE_ADDED, HintTreeIndex{place});
  return place;
}

// The view need not end in a zero byte, so it is copied before c_str is passed on.
BOOL CNifDoc::HasPlaceOfKind(std::string_view id, int kind) const {
  const std::string text(id);
  return m_placeTree.FindByIdAndKind(0, text.c_str(), kind) >= 0 ? TRUE : FALSE;
}
